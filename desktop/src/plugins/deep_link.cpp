/*
 * Keeps the latest links that use the application's schemes, hands them out on request and
 * announces new ones. The launch links fill a shared list first; links from another launch arrive
 * through the receiver attached in initialize(), are filtered by scheme, replace that list and go
 * to the main window as an event. The command reads the same list, which is guarded by a lock
 * because both sides use it.
 */
#include "plugins/deep_link.h"

#include <strings.h>

#include "single_instance.h"
#include "vt/fw/guarded.h"
#include "vt/fw/log.h"

namespace app_lib::plugins {
namespace {

using vt::fw::Answer;
using vt::fw::Json;

constexpr std::string_view kTarget = "app_lib::plugins::deep_link";
constexpr std::size_t kMaxLink = 4096;

bool is_link_of(const std::string& arg, const std::vector<std::string>& schemes) {
    if (arg.size() > kMaxLink) return false;
    // Unsigned, so that bytes of 0x80 and above, as in UTF-8 text, do not turn negative and count
    // as control characters.
    for (unsigned char c : arg) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    for (const auto& s : schemes) {
        if (arg.size() > s.size() && arg[s.size()] == ':' && ::strncasecmp(arg.c_str(), s.c_str(), s.size()) == 0) {
            return true;
        }
    }
    return false;
}

// Held by shared pointer, so the receiver and the command closure can use the list without a
// pointer to the plugin.
struct Links {
    vt::Guarded<std::vector<std::string>> current;
};

class DeepLinkPlugin final : public vt::fw::Plugin {
public:
    DeepLinkPlugin(std::vector<std::string> schemes, std::vector<std::string> launch)
        : schemes_(std::move(schemes)), links_(std::make_shared<Links>()) {
        *links_->current.lock() = std::move(launch);
    }

    std::string name() const override { return "deep-link"; }

    vt::Result<void> initialize(const vt::fw::AppHandle& app) override {
        // Only the running instance of a real launch listens; elsewhere nothing is attached.
        auto links = links_;
        auto schemes = schemes_;
        single_instance::attach_receiver([app, links, schemes](single_instance::Request request) {
            auto urls = links_in(request.urls, schemes);
            // A launch without links leaves the stored ones in place and still brings the window
            // forward.
            if (urls.empty()) {
                vt::log::info(kTarget, "Another launch asked for the main window");
            } else {
                *links->current.lock() = urls;
                // The list is stored before the event goes out, so a page that reacts by calling
                // get_current finds the new links.
                app.emit_to("main", "deep-link://new-url", Json(urls));
            }
            // Either way the user is looking for the application: bring its window forward.
            app.post_to_main([app] {
                if (auto r = app.backend().focus("main"); !r) vt::log::info(kTarget, "No main window to bring forward");
            });
        });
        return {};
    }

    vt::fw::CommandTable commands() override {
        return {{"get_current", vt::fw::Mode::Sync, [links = links_](const vt::fw::AppHandle&, vt::fw::Invocation&) {
                     // Copies the list and leaves it in place, so asking twice gives the same
                     // links until a later launch replaces them.
                     auto current = *links->current.lock();
                     return current.empty() ? Answer::null() : Answer::value(Json(current));
                 }}};
    }

private:
    std::vector<std::string> schemes_;
    std::shared_ptr<Links> links_;
};

}  // namespace

// Settings that are missing or of the wrong shape at any level give an empty list, and then no
// argument counts as a link.
std::vector<std::string> deep_link_schemes(const vt::fw::Context& context) {
    std::vector<std::string> out;
    const Json& s = context.plugin_settings;
    if (!s.is_object() || !s.contains("deep-link")) return out;
    const Json& dl = s["deep-link"];
    if (!dl.is_object() || !dl.contains("desktop") || !dl["desktop"].is_object()) return out;
    const Json& schemes = dl["desktop"].value("schemes", Json::array());
    if (!schemes.is_array()) return out;
    for (const auto& scheme : schemes) {
        // An empty scheme would make every argument that starts with a colon and has no control
        // characters pass as a link, up to the length limit.
        if (scheme.is_string() && !scheme.get_ref<const std::string&>().empty())
            out.push_back(scheme.get<std::string>());
    }
    return out;
}

std::vector<std::string> links_in(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
    std::vector<std::string> out;
    for (const auto& a : args) {
        if (is_link_of(a, schemes)) out.push_back(a);
    }
    return out;
}

std::unique_ptr<vt::fw::Plugin> make_deep_link_plugin(std::vector<std::string> schemes,
                                                      std::vector<std::string> launch_links) {
    return std::make_unique<DeepLinkPlugin>(std::move(schemes), std::move(launch_links));
}

}  // namespace app_lib::plugins
