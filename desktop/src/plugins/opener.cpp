/*
 * Checks requests to open a link or reveal a file before passing them to the Launcher. A URL must
 * be short enough, free of control characters and matched by a scope entry; a path must be
 * absolute, free of ".." and name something that exists. The first failed check or launcher error
 * ends the command and becomes its answer; otherwise the answer is null.
 */
#include "plugins/opener.h"

#include <sys/stat.h>

#include "vt/fw/args.h"

namespace app_lib::plugins {
namespace {

using vt::fw::Answer;
using vt::fw::Invocation;

// In bytes; a URL of exactly this length is still accepted.
constexpr std::size_t kMaxUrl = 8192;

bool has_control_characters(std::string_view s) {
    // Unsigned matters here: where char is signed, the bytes of UTF-8 letters would be negative
    // and count as below 0x20.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// An existing item named by an absolute path without "..".
vt::Result<std::filesystem::path> existing_item(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.is_absolute() || has_control_characters(path))
        return vt::err("Cannot reveal " + path + ": not an absolute path");
    for (const auto& part : p) {
        // Compares whole components, so a name like "a..b" passes. It has to run before
        // lexically_normal, which would turn "/a/../b" into "/b" and hide the "..".
        if (part == "..") return vt::err("Cannot reveal " + path + ": the path must not contain '..'");
    }
    struct stat st {};
    // lstat does not follow a final symbolic link, so a link whose target is gone still counts as
    // existing and can be shown.
    if (::lstat(path.c_str(), &st) != 0) return vt::err("Cannot reveal " + path + ": it does not exist");
    return p.lexically_normal();
}

class OpenerPlugin final : public vt::fw::Plugin {
public:
    OpenerPlugin(std::shared_ptr<Launcher> launcher, const capabilities::Scope* scope)
        : launcher_(std::move(launcher)), scope_(scope) {}

    std::string name() const override { return "opener"; }

    // Both run on the worker pool: the launcher may wait for the desktop's file manager.
    vt::fw::CommandTable commands() override {
        using vt::fw::Mode;
        return {
            {"open_url", Mode::Async, [this](const vt::fw::AppHandle&, Invocation& inv) { return open_url(inv); }},
            {"reveal_item_in_dir", Mode::Async,
             [this](const vt::fw::AppHandle&, Invocation& inv) { return reveal_item_in_dir(inv); }},
        };
    }

private:
    Answer open_url(const Invocation& inv) const {
        auto url = vt::fw::args::string(inv, "url");
        if (!url) return vt::fw::failure_of(url);
        // Choosing the program would let the page run any program on the machine.
        if (inv.args.contains("with") && !inv.args["with"].is_null()) {
            return Answer::failure("Opening a link with a chosen program is not allowed");
        }
        if (url->size() > kMaxUrl || has_control_characters(*url) || !url_allowed(scope_, *url)) {
            return Answer::failure("Not allowed to open url " + *url);
        }
        auto r = launcher_->open_uri(*url);
        return r ? Answer::null() : Answer::failure("Failed to open url " + *url + ": " + r.error());
    }

    // If "paths" is present it is used and "path" is ignored. An empty list shows nothing and
    // answers null.
    Answer reveal_item_in_dir(const Invocation& inv) const {
        std::vector<std::string> paths;
        if (inv.args.contains("paths")) {
            auto list = vt::fw::args::string_list(inv, "paths");
            if (!list) return vt::fw::failure_of(list);
            paths = std::move(*list);
        } else {
            auto one = vt::fw::args::string(inv, "path");
            if (!one) return vt::fw::failure_of(one);
            paths.push_back(std::move(*one));
        }
        // Items are checked and shown one at a time. If the third of four fails, the first two
        // have already been shown and the fourth is not tried.
        for (const auto& p : paths) {
            auto item = existing_item(p);
            if (!item) return vt::fw::failure_of(item);
            if (auto r = launcher_->show_item(*item); !r)
                return Answer::failure("Cannot reveal " + p + ": " + r.error());
        }
        return Answer::null();
    }

    std::shared_ptr<Launcher> launcher_;
    // Not owned; it must outlive the plugin, as open_url reads it on later calls. Null is allowed
    // and refuses every URL.
    const capabilities::Scope* scope_;
};

}  // namespace

// One matching entry is enough, so the order of entries does not matter. Entries without a text
// "url" are skipped and admit nothing, as does an empty list.
bool url_allowed(const capabilities::Scope* scope, std::string_view url) {
    if (!scope) return false;
    for (const auto& entry : scope->allow) {
        if (!entry.contains("url") || !entry["url"].is_string()) continue;
        if (capabilities::glob_matches(entry["url"].get_ref<const std::string&>(), url)) return true;
    }
    return false;
}

std::unique_ptr<vt::fw::Plugin> make_opener_plugin(std::shared_ptr<Launcher> launcher,
                                                   const capabilities::Scope* url_scope) {
    return std::make_unique<OpenerPlugin>(std::move(launcher), url_scope);
}

}  // namespace app_lib::plugins
