#include "core_plugins.h"

#include "vt/fw/args.h"

namespace vt::fw {
namespace {

Answer to_answer(Result<void> r) { return r ? Answer::null() : Answer::failure(r.error()); }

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
};

class AppInfoPlugin final : public Plugin {
public:
    std::string name() const override { return "app"; }
    bool invoke(const AppHandle& app, const std::string& command, Invocation& inv) override {
        const AppInfo& info = app.info();
        if (command == "name") inv.respond(Answer::value(info.name));
        else if (command == "version") inv.respond(Answer::value(info.version));
        else if (command == "identifier") inv.respond(Answer::value(info.identifier));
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
    return out;
}

}  // namespace vt::fw
