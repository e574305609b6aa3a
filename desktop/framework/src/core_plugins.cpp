#include "core_plugins.h"

#include "vt/fw/args.h"

namespace vt::fw {
namespace {

constexpr const char* kFrameworkVersion = "1.0.0";

class EventPlugin final : public Plugin {
public:
    std::string name() const override { return "event"; }
    bool invoke(const AppHandle& app, const std::string& command, Invocation& inv) override {
        if (command == "emit") {
            inv.respond(to_answer(emit(app, inv, std::string())));
            return true;
        }
        if (command == "emit_to") {
            auto target = args::string(inv, "target");
            inv.respond(target ? to_answer(emit(app, inv, *target)) : Answer::failure(target.error()));
            return true;
        }
        // Listeners live in the page (the host delivers every event to each page, which keeps
        // its own handlers), so the host side only checks the name and hands out a number.
        if (command == "listen") {
            auto event = args::string(inv, "event");
            if (!event) inv.respond(Answer::failure(event.error()));
            else if (!valid_event_name(*event)) inv.respond(Answer::failure(args::invalid(inv, "event", "expected an event name").text));
            else inv.respond(Answer::value(next_listener_++));
            return true;
        }
        if (command == "unlisten") {
            auto event = args::string(inv, "event");
            auto id = args::u64(inv, "eventId");
            inv.respond(!event ? Answer::failure(event.error()) : !id ? Answer::failure(id.error()) : Answer::null());
            return true;
        }
        return false;
    }

private:
    static Result<void> emit(const AppHandle& app, const Invocation& inv, const std::string& target) {
        auto event = args::string(inv, "event");
        if (!event) return std::move(event).take_error();
        if (!valid_event_name(*event)) return args::invalid(inv, "event", "expected an event name");
        Json payload = inv.args.contains("payload") ? inv.args["payload"] : Json(nullptr);
        if (target.empty()) {
            app.emit(*event, payload);
        } else {
            app.emit_to(target, *event, payload);
        }
        return {};
    }

    std::uint64_t next_listener_ = 1;  // main thread only
};

class AppInfoPlugin final : public Plugin {
public:
    std::string name() const override { return "app"; }
    bool invoke(const AppHandle& app, const std::string& command, Invocation& inv) override {
        const AppInfo& info = app.info();
        if (command == "name") inv.respond(Answer::value(info.name));
        else if (command == "version") inv.respond(Answer::value(info.version));
        else if (command == "identifier") inv.respond(Answer::value(info.identifier));
        else if (command == "framework_version") inv.respond(Answer::value(kFrameworkVersion));
        else if (command == "supports_multiple_windows") inv.respond(Answer::value(true));
        // Runs from its build or install folder, not from a package the framework knows.
        else if (command == "bundle_type") inv.respond(Answer::null());
        // Application-level events (a system back button) do not occur on this platform.
        else if (command == "register_listener" || command == "remove_listener") inv.respond(Answer::null());
        else return false;
        return true;
    }
};

}  // namespace

bool valid_event_name(const std::string& name) {
    if (name.empty() || name.size() > 256) return false;
    for (unsigned char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::vector<std::unique_ptr<Plugin>> make_core_plugins() {
    std::vector<std::unique_ptr<Plugin>> out;
    out.push_back(std::make_unique<EventPlugin>());
    out.push_back(std::make_unique<AppInfoPlugin>());
    out.push_back(make_window_plugin());
    out.push_back(make_webview_plugin());
    return out;
}

}  // namespace vt::fw
