#include "dispatcher.h"

#include <unordered_map>

#include "keychain.h"
#include "logs.h"
#include "popout.h"
#include "screen_capture/mod.h"
#include "screen_capture/recorder/mod.h"
#include "screen_capture/recorder/files.h"
#include "shell.h"
#include "updater.h"

namespace app_lib {

vt::Result<void> main_window_guard(const std::string& label) {
    if (label == "main") return {};
    return vt::err("This command may only be invoked from the 'main' window, not '" + label + "'.");
}

CommandSpec main_only(std::string name, std::function<Answer(const AppHandle&, Invocation&)> body) {
    return CommandSpec{std::move(name), Mode::Async, [body = std::move(body)](const AppHandle& app, Invocation& inv) {
                           if (auto g = main_window_guard(inv.window_label); !g) return failure_of(g);
                           return body(app, inv);
                       }};
}

const CommandTable& command_table() {
    static const CommandTable table = [] {
        CommandTable all;
        for (auto part : {screen_capture::recorder::commands(), screen_capture::recorder::file_commands(),
                          screen_capture::commands(), shell::commands(), logs::commands(), popout::commands(),
                          updater::commands(), keychain::commands()}) {
            for (auto& c : part) all.push_back(std::move(c));
        }
        return all;
    }();
    return table;
}

bool dispatch(const AppHandle& app, Invocation& inv) {
    static const std::unordered_map<std::string, const CommandSpec*> by_name = [] {
        std::unordered_map<std::string, const CommandSpec*> m;
        for (const auto& c : command_table()) m.emplace(c.name, &c);
        return m;
    }();
    auto it = by_name.find(inv.command);
    if (it == by_name.end()) return false;
    const CommandSpec& spec = *it->second;
    if (spec.mode == Mode::Sync) {
        inv.respond(spec.run(app, inv));
    } else {
        auto run = spec.run;
        app.spawn_command(inv, [app, run](Invocation& call) { return run(app, call); });
    }
    return true;
}

}  // namespace app_lib
