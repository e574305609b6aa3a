#pragma once
// The capability tables: which framework and plugin commands each window may call. The permission
// catalogues and the capability files (desktop/config/capabilities) are compiled into the host and
// resolved once into a map from command key ("plugin:<plugin>|<command>") to its grants.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vt/fw/app.h"

namespace app_lib::capabilities {

// What a grant or a plugin admits, as the plugin reads it: {"path": ...} or {"url": ...} entries.
struct Scope {
    std::vector<vt::fw::Json> allow;
};

struct Grant {
    std::vector<std::string> windows;  // label patterns; "*" matches any run of characters
    std::optional<int> scope_id;
};

using SourceFile = std::pair<std::string_view, std::string_view>;  // file name, JSON text

class Table {
public:
    // Catalogues (files with "catalogues") and capability files (with "windows") may come in any
    // order. Any unknown permission or malformed entry fails the whole table.
    static vt::Result<Table> resolve(std::span<const SourceFile> files);

    // Refusal text: "plugin:<plugin>|<command> not allowed by ACL".
    vt::Result<void> check(std::string_view label, std::string_view plugin, std::string_view command) const;
    // The scopes of the grants of this command that match the label.
    std::vector<const Scope*> scopes_for(std::string_view label, std::string_view plugin,
                                         std::string_view command) const;
    // A plugin's own scope from its granted permission sets (the opener's URLs), or null.
    const Scope* global_scope(std::string_view plugin) const;

    const std::map<std::string, std::vector<Grant>>& commands() const { return commands_; }
    // Every window pattern with the command keys it may call, then the scopes: the checked-in
    // listing compares against this text.
    std::string listing() const;

private:
    std::map<std::string, std::vector<Grant>> commands_;
    std::map<int, Scope> scopes_;
    std::map<std::string, Scope, std::less<>> global_scopes_;
    friend class Resolver;
};

std::string command_key(std::string_view plugin, std::string_view command);
// "*" matches any run of characters; everything else matches itself.
bool glob_matches(std::string_view pattern, std::string_view text);

// The table compiled into the host, resolved on first use.
const vt::Result<Table>& embedded();

// Checks every framework and plugin command against the built-in table. A table that failed to
// resolve refuses everything (a test keeps that from shipping).
vt::fw::Authorizer make_authorizer();

}  // namespace app_lib::capabilities
