/*
 * Supplies the framework's "event" and "app" commands and the rule for event names, and gathers
 * these plugins with the window and webview ones. Event commands check the name and then hand the
 * payload to the application handle, which posts it for delivery; the "app" commands answer from
 * the application's identity or with constants. Every command here is Sync and so runs directly in
 * the thread that routes the call, which is why the listener counter needs no lock.
 */
#include "core_plugins.h"

#include "vt/fw/args.h"

namespace vt::fw {
namespace {

constexpr const char* kFrameworkVersion = "1.0.0";

// The "listen" row captures this plugin, so its table must not outlive the object.
class EventPlugin final : public Plugin {
public:
    std::string name() const override { return "event"; }
    CommandTable commands() override {
        return {
            {"emit", Mode::Sync, [](const AppHandle& app, Invocation& inv) { return answer_of(emit(app, inv, "")); }},
            {"emit_to", Mode::Sync,
             [](const AppHandle& app, Invocation& inv) {
                 // An empty target is accepted and acts like "emit", because the helper below
                 // takes an empty string as no target.
                 auto target = args::string(inv, "target");
                 return target ? answer_of(emit(app, inv, *target)) : failure_of(target);
             }},
            // Listeners live in the page (the host delivers every event to each page, which keeps
            // its own handlers), so the host side only checks the name and hands out a number.
            {"listen", Mode::Sync,
             [this](const AppHandle&, Invocation& inv) {
                 auto event = args::string(inv, "event");
                 if (!event) return failure_of(event);
                 if (!valid_event_name(*event))
                     return failure_of(args::invalid(inv, "event", "expected an event name"));
                 // The first listener gets 1, the next 2; a number is not handed out again after
                 // "unlisten".
                 return Answer::value(next_listener_++);
             }},
            {"unlisten", Mode::Sync,
             [](const AppHandle&, Invocation& inv) {
                 // Only the arguments are checked: no list of listeners is kept here, so a number
                 // that was never handed out is answered with null too. If both arguments are bad,
                 // the event's error is the one reported.
                 auto event = args::string(inv, "event");
                 auto id = args::u64(inv, "eventId");
                 return !event ? failure_of(event) : !id ? failure_of(id) : Answer::null();
             }},
        };
    }

private:
    static Result<void> emit(const AppHandle& app, const Invocation& inv, const std::string& target) {
        auto event = args::string(inv, "event");
        if (!event) return std::move(event).take_error();
        if (!valid_event_name(*event)) return args::invalid(inv, "event", "expected an event name");
        // A missing payload is sent as null. The contains test has to come first, since reading an
        // absent key from a const JSON object with [] is undefined.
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

// A command that answers one value of the application's identity.
CommandSpec info_row(std::string name, Json (*value)(const AppInfo&)) {
    // The value is worked out at each call from the handle's info. As value is a plain function
    // pointer, the lambdas passed in cannot capture anything.
    return {std::move(name), Mode::Sync,
            [value](const AppHandle& app, Invocation&) { return Answer::value(value(app.info())); }};
}

// Gives a successful null whatever the arguments, so a page that calls it does not get a "not
// found" failure.
CommandSpec null_row(std::string name) {
    return {std::move(name), Mode::Sync, [](const AppHandle&, Invocation&) { return Answer::null(); }};
}

class AppInfoPlugin final : public Plugin {
public:
    std::string name() const override { return "app"; }
    CommandTable commands() override {
        return {
            info_row("name", [](const AppInfo& i) { return Json(i.name); }),
            info_row("version", [](const AppInfo& i) { return Json(i.version); }),
            info_row("identifier", [](const AppInfo& i) { return Json(i.identifier); }),
            info_row("framework_version", [](const AppInfo&) { return Json(kFrameworkVersion); }),
            info_row("supports_multiple_windows", [](const AppInfo&) { return Json(true); }),
            // Runs from its build or install folder, not from a package the framework knows.
            null_row("bundle_type"),
            // Application-level events (a system back button) do not occur on this platform.
            null_row("register_listener"),
            null_row("remove_listener"),
        };
    }
};

}  // namespace

bool valid_event_name(const std::string& name) {
    // The limit counts bytes, from 1 to 256. "file:saved/1" is valid, while "a b" and "a.b" are
    // not; letters outside ASCII fail as well, since their UTF-8 bytes match none of the ranges.
    if (name.empty() || name.size() > 256) return false;
    for (unsigned char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
                  c == ':' || c == '_';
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
