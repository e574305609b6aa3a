/*
 * Gathers the command rows of the modules into one table, built on first use and shared by later
 * callers, and supplies the shorthand for rows restricted to the main window.
 */
#include "dispatcher.h"

#include "keychain.h"
#include "logs.h"
#include "popout.h"
#include "screen_capture/capture_commands.h"
#include "screen_capture/recorder/command_table.h"
#include "screen_capture/recorder/files.h"
#include "display_access.h"
#include "updater.h"

namespace app_lib {

CommandSpec main_only(std::string name, std::function<Answer(const AppHandle&, Invocation&)> body) {
    return CommandSpec{std::move(name), Mode::Async, std::move(body), main_window_only};
}

const CommandTable& command_table() {
    static const CommandTable table = [] {
        CommandTable all;
        // Elements of an initializer list are const, so part is a copy whose rows can be moved
        // out.
        for (auto part : {screen_capture::recorder::commands(), screen_capture::recorder::file_commands(),
                          screen_capture::commands(), shell::commands(), logs::commands(), popout::commands(),
                          updater::commands(), keychain::commands()}) {
            for (auto& c : part) all.push_back(std::move(c));
        }
        return all;
    }();
    return table;
}

}  // namespace app_lib
