/*
 * Checks a command that has already been looked up and starts it. Arguments are checked before the
 * window rule, and the first failure is answered without running the command. Sync commands run in
 * the caller's thread, others on the worker pool.
 */
#include "vt/fw/command.h"

#include "vt/fw/app.h"

namespace vt::fw {

Result<void> main_window_only(const std::string& label) {
    if (label == "main") return {};
    return err("This command may only be invoked from the 'main' window, not '" + label + "'.");
}

ArgumentCheck reads(std::vector<ArgumentRead> readers) {
    return [readers = std::move(readers)](const Invocation& inv) -> Result<void> {
        // Readers run in order, and the first that fails decides the error.
        for (const auto& read : readers) {
            if (auto r = read(inv); !r) return r;
        }
        return {};
    };
}

void run_command(const AppHandle& app, const CommandSpec& spec, Invocation& inv) {
    if (spec.arguments) {
        if (auto r = spec.arguments(inv); !r) return inv.respond(failure_of(r));
    }
    if (spec.window) {
        if (auto r = spec.window(inv.window_label); !r) {
            return inv.respond(spec.refusal ? spec.refusal(std::move(r).take_error()) : failure_of(r));
        }
    }
    if (spec.mode == Mode::Sync) {
        if (auto answer = spec.run(app, inv)) inv.respond(std::move(*answer));
        return;
    }
    // The closure copies the handle and the function, so it needs nothing of spec later.
    app.spawn_command(inv, [app, run = spec.run](Invocation& call) { return run(app, call); });
}

}  // namespace vt::fw
