/*
 * Turns JSON permission catalogues and capability files into a table of grants, then answers from
 * it which window may call which command. Resolution takes two passes: catalogues are stored while
 * capability documents wait, then each permission a document asks for is expanded into plugin and
 * command pairs that become grants. The first error ends the run, so a partly filled table is not
 * handed out. The table's queries only look up a command key and match window patterns against the
 * caller's label. The built-in table is resolved once and shared by the authorizer's calls.
 */
#include "plugins/capabilities.h"

#include <algorithm>
#include <set>

#include "capability_files.h"

namespace app_lib::capabilities {
namespace {

using vt::fw::Json;

// One catalogue as read, before anything is granted. Permission ids and set ids live in separate
// maps, and expand() searches the sets first, so a set hides a permission of the same id.
struct Catalogue {
    std::string plugin;
    std::set<std::string> commands;
    std::map<std::string, std::vector<std::string>> permissions;  // id -> commands
    std::map<std::string, std::vector<std::string>> sets;         // id -> permission ids
    std::map<std::string, Scope> set_scopes;                      // set id -> the plugin's scope
};

// Lenient on purpose of its callers' checks: a value that is no list gives an empty result, and
// elements that are not texts are dropped. A capability whose "windows" is a bare text therefore
// ends up with no windows and is refused by grant().
std::vector<std::string> strings_of(const Json& j) {
    std::vector<std::string> out;
    if (!j.is_array()) return out;
    for (const auto& s : j) {
        if (s.is_string()) out.push_back(s.get<std::string>());
    }
    return out;
}

// Reads both the scopes of a catalogue and the permission objects of a capability file. Without
// "allow" the result is an empty scope, which is still a scope: the grant then carries an id that
// leads to an empty list.
vt::Result<Scope> scope_of(const Json& entry, const std::string& where) {
    if (entry.contains("deny")) return vt::err(where + ": denials are not supported");
    Scope scope;
    // The conditional yields a temporary, not a reference into `entry`; binding it to a const
    // reference keeps it alive to the end of the function.
    const Json& allow = entry.contains("allow") ? entry["allow"] : Json::array();
    if (!allow.is_array()) return vt::err(where + ": allow must be a list");
    for (const auto& a : allow) {
        // Exactly one text field per entry is what lets scope_text() read the first field without
        // checking it again.
        if (!a.is_object() || a.size() != 1 || !a.begin()->is_string()) {
            return vt::err(where + ": a scope entry is one field with a text");
        }
        scope.allow.push_back(a);
    }
    return scope;
}

std::string kebab_to_snake(std::string s) {
    std::replace(s.begin(), s.end(), '-', '_');
    return s;
}

std::string scope_text(const Scope& s) {
    std::string out;
    for (const auto& a : s.allow) {
        if (!out.empty()) out += ", ";
        out += a.begin()->get<std::string>();
    }
    return out;
}

}  // namespace

// Fills the private maps of Table as its friend. Good for one run, because run() moves the
// finished table out.
class Resolver {
public:
    vt::Result<Table> run(std::span<const SourceFile> files) {
        // Capability documents are set aside here until every catalogue is read, since grant()
        // looks permissions up in `catalogues_`. That is why the files may come in any order.
        std::vector<std::pair<std::string, Json>> capabilities;
        for (const auto& [name, text] : files) {
            // With exceptions switched off, malformed text comes back as a discarded value, which
            // the check below turns into an ordinary error.
            Json doc = Json::parse(text, nullptr, false);
            std::string file(name);
            if (doc.is_discarded() || !doc.is_object()) return vt::err(file + " is not a JSON object");
            if (doc.contains("catalogues")) {
                VT_TRY(read_catalogues(file, doc["catalogues"]));
            } else if (doc.contains("windows")) {
                capabilities.emplace_back(file, std::move(doc));
            } else {
                return vt::err(file + " is neither a catalogue nor a capability file");
            }
        }
        // Grants are made in the order the capability files came in, so that order also decides
        // the numbers the scopes get.
        for (const auto& [file, doc] : capabilities) VT_TRY(grant(file, doc));
        return std::move(table_);
    }

private:
    vt::Result<void> read_catalogues(const std::string& file, const Json& all) {
        if (!all.is_object()) return vt::err(file + ": catalogues must be an object");
        for (auto it = all.begin(); it != all.end(); ++it) {
            const Json& c = it.value();
            Catalogue cat;
            // A missing plugin name is stored as empty; expand() refuses any command that would be
            // granted from such a catalogue.
            cat.plugin = c.value("plugin", "");
            for (auto& cmd : strings_of(c.value("commands", Json::array()))) cat.commands.insert(cmd);
            if (c.contains("permissions")) {
                for (const auto& [id, cmds] : c["permissions"].items()) cat.permissions[id] = strings_of(cmds);
            }
            if (c.contains("sets")) {
                for (const auto& [id, members] : c["sets"].items()) cat.sets[id] = strings_of(members);
            }
            if (c.contains("scopes")) {
                for (const auto& [id, s] : c["scopes"].items()) {
                    auto scope = scope_of(s, file + " " + it.key() + ":" + id);
                    if (!scope) return std::move(scope).take_error();
                    cat.set_scopes[id] = std::move(*scope);
                }
            }
            // Assigning by name means a later catalogue with the same name replaces the earlier
            // one whole; the two are not merged.
            catalogues_[it.key()] = std::move(cat);
        }
        return {};
    }

    // What one permission entry comes to. The scope pointers lead into `catalogues_`, which no
    // longer changes once granting starts.
    struct Expansion {
        std::vector<std::pair<std::string, std::string>> commands;  // plugin, command
        std::vector<std::pair<std::string, const Scope*>> global_scopes;
    };

    // Appends everything a permission stands for to `out`, calling itself for the members of a
    // set. On an error `out` may be half filled, so the caller must drop it.
    vt::Result<void> expand(const std::string& qualified, Expansion& out, int depth) {
        // The entry itself has depth 0, so members down to depth 8 are accepted. The limit also
        // ends the recursion when a set contains itself, directly or through others.
        if (depth > 8) return vt::err("permission sets nest too deeply at " + qualified);
        // The last colon splits the name because catalogue names may hold colons themselves:
        // "core:window:allow-close" gives catalogue "core:window" and id "allow-close".
        auto colon = qualified.rfind(':');
        if (colon == std::string::npos) return vt::err("unknown permission " + qualified);
        std::string cat_name = qualified.substr(0, colon);
        std::string id = qualified.substr(colon + 1);
        auto cit = catalogues_.find(cat_name);
        if (cit == catalogues_.end()) return vt::err("unknown permission catalogue " + cat_name);
        const Catalogue& cat = cit->second;
        if (auto s = cat.sets.find(id); s != cat.sets.end()) {
            for (const auto& member : s->second) {
                // A member without a colon belongs to the set's own catalogue: "allow-close"
                // inside "core:window" is looked up as "core:window:allow-close". One with a colon
                // is already a full name.
                VT_TRY(
                    expand(member.find(':') == std::string::npos ? cat_name + ":" + member : member, out, depth + 1));
            }
            if (auto sc = cat.set_scopes.find(id); sc != cat.set_scopes.end()) {
                out.global_scopes.emplace_back(cat.plugin, &sc->second);
            }
            return {};
        }
        // A permission listed in the catalogue wins. Otherwise an "allow-" id implies a single
        // command: "allow-get-current" loses its first 6 characters and becomes "get_current".
        std::vector<std::string> cmds;
        if (auto p = cat.permissions.find(id); p != cat.permissions.end()) {
            cmds = p->second;
        } else if (id.rfind("allow-", 0) == 0) {
            cmds.push_back(kebab_to_snake(id.substr(6)));
        } else {
            return vt::err("unknown permission " + qualified);
        }
        for (const auto& cmd : cmds) {
            // Listed and implied permissions both pass through here, so a misspelt command fails
            // the resolution instead of leaving a grant that matches nothing.
            if (!cat.commands.count(cmd) || cat.plugin.empty()) return vt::err("unknown permission " + qualified);
            out.commands.emplace_back(cat.plugin, cmd);
        }
        return {};
    }

    // Records what one capability file gives its windows. `doc` is constant, so reading "windows"
    // by key needs the key to exist; run() has checked that.
    vt::Result<void> grant(const std::string& file, const Json& doc) {
        std::vector<std::string> windows = strings_of(doc["windows"]);
        if (windows.empty()) return vt::err(file + ": a capability names at least one window");
        const Json perms = doc.value("permissions", Json::array());
        if (!perms.is_array()) return vt::err(file + ": permissions must be a list");
        for (const auto& entry : perms) {
            std::string id;
            std::optional<int> scope_id;
            if (entry.is_string()) {
                id = entry.get<std::string>();
            } else if (entry.is_object() && entry.contains("identifier") && entry["identifier"].is_string()) {
                id = entry["identifier"].get<std::string>();
                auto scope = scope_of(entry, file + " " + id);
                if (!scope) return std::move(scope).take_error();
                // Ids count up from 1, as the map holds one scope per id used so far. An object
                // entry takes a new id even if its scope equals an earlier one.
                scope_id = static_cast<int>(table_.scopes_.size()) + 1;
                table_.scopes_[*scope_id] = std::move(*scope);
            } else {
                return vt::err(file + ": a permission is a name or an object with an identifier");
            }
            Expansion ex;
            if (auto r = expand(id, ex, 0); !r) return vt::err(file + ": " + r.error());
            for (const auto& [plugin, cmd] : ex.commands) {
                auto& grants = table_.commands_[command_key(plugin, cmd)];
                // Overlapping sets can reach the same command twice for the same windows, and the
                // repeat is dropped. Equal windows with different scope ids remain separate
                // grants, so each scope stays reachable.
                bool same = std::any_of(grants.begin(), grants.end(),
                                        [&](const Grant& g) { return g.windows == windows && g.scope_id == scope_id; });
                if (!same) grants.push_back(Grant{windows, scope_id});
            }
            // The scopes of sets are merged per plugin and are not tied to the windows of the
            // capability. Entries that compare equal as JSON are kept once.
            for (const auto& [plugin, scope] : ex.global_scopes) {
                auto& global = table_.global_scopes_[plugin];
                for (const auto& a : scope->allow) {
                    if (std::find(global.allow.begin(), global.allow.end(), a) == global.allow.end()) {
                        global.allow.push_back(a);
                    }
                }
            }
        }
        return {};
    }

    std::map<std::string, Catalogue> catalogues_;
    Table table_;
};

std::string command_key(std::string_view plugin, std::string_view command) {
    std::string key = "plugin:";
    key.append(plugin).append("|").append(command);
    return key;
}

// Pattern "a*c" against "abcc": the star first stands for nothing, "c" fails on "b", so the star
// takes "b" and "c" matches. Text is left over, so the star takes that "c" too and the last "c"
// completes the match.
bool glob_matches(std::string_view pattern, std::string_view label) {
    // Iterative glob with backtracking to the last '*'.
    std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            // Only the latest star needs another try: it takes one more character, and the pattern
            // resumes right behind it.
            p = star + 1;
            l = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The label is used up here, so pattern text still left other than stars means the label was
    // too short.
    return p == pattern.size();
}

vt::Result<Table> Table::resolve(std::span<const SourceFile> files) { return Resolver().run(files); }

namespace {
bool grant_matches(const Grant& g, std::string_view label) {
    return std::any_of(g.windows.begin(), g.windows.end(),
                       [&](const std::string& w) { return glob_matches(w, label); });
}
}  // namespace

// Grants are alternatives: one with a matching window pattern is enough. An unknown command and a
// window without a grant get the same refusal.
vt::Result<void> Table::check(std::string_view label, std::string_view plugin, std::string_view command) const {
    std::string key = command_key(plugin, command);
    if (auto it = commands_.find(key); it != commands_.end()) {
        for (const auto& g : it->second) {
            if (grant_matches(g, label)) return {};
        }
    }
    return vt::err(key + " not allowed by ACL");
}

// Matching grants without a scope add nothing, so an empty result does not tell an unscoped grant
// from a refused command; check() does. The pointers lead into the table and must not outlive it.
std::vector<const Scope*> Table::scopes_for(std::string_view label, std::string_view plugin,
                                            std::string_view command) const {
    std::vector<const Scope*> out;
    auto it = commands_.find(command_key(plugin, command));
    if (it == commands_.end()) return out;
    for (const auto& g : it->second) {
        // The lookup by id cannot miss, because grant() stores a scope before any grant that
        // carries its id.
        if (g.scope_id && grant_matches(g, label)) out.push_back(&scopes_.at(*g.scope_id));
    }
    return out;
}

const Scope* Table::global_scope(std::string_view plugin) const {
    auto it = global_scopes_.find(plugin);
    return it == global_scopes_.end() ? nullptr : &it->second;
}

// Patterns and keys come out sorted, since they are gathered from a set and from maps. A grant
// with two patterns is printed under both headings.
std::string Table::listing() const {
    std::set<std::string> patterns;
    for (const auto& [key, grants] : commands_) {
        for (const auto& g : grants) patterns.insert(g.windows.begin(), g.windows.end());
    }
    std::string out;
    for (const auto& pattern : patterns) {
        out += "[" + pattern + "]\n";
        for (const auto& [key, grants] : commands_) {
            for (const auto& g : grants) {
                if (std::find(g.windows.begin(), g.windows.end(), pattern) == g.windows.end()) continue;
                out += key;
                if (g.scope_id) out += "  scope " + std::to_string(*g.scope_id);
                out += "\n";
            }
        }
    }
    out += "[scopes]\n";
    for (const auto& [id, scope] : scopes_) out += std::to_string(id) + ": " + scope_text(scope) + "\n";
    for (const auto& [plugin, scope] : global_scopes_) out += plugin + ": " + scope_text(scope) + "\n";
    return out;
}

// Initialisation of a local static runs once even when threads race for it. A failed result is
// kept as well and is not tried again.
const vt::Result<Table>& embedded() {
    static const vt::Result<Table> table = Table::resolve(kEmbeddedFiles);
    return table;
}

// The table is fetched when a command is checked, not when the authorizer is made. If resolution
// failed, the caller sees the usual refusal text and not the cause.
vt::fw::Authorizer make_authorizer() {
    return [](const std::string& label, const std::string& plugin, const std::string& command) -> vt::Result<void> {
        const auto& table = embedded();
        if (!table) return vt::err(command_key(plugin, command) + " not allowed by ACL");
        return table->check(label, plugin, command);
    };
}

}  // namespace app_lib::capabilities
