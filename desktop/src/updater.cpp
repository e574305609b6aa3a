#include "updater.h"

#include <mutex>

#include "screen_capture/recorder/state.h"
#include "vt/fw/args.h"
#include "vt/fw/log.h"

namespace app_lib::updater {
namespace {

using screen_capture::recorder::ScreenRecorderState;

Answer check_for_update(const AppHandle&, Invocation&) {
    // Not a failure of the check: this build has no update client. Said once, not per check.
    static std::once_flag said;
    std::call_once(said, [] { vt::log::info(kTarget, "Update checks are not available in this build"); });
    return Answer::failure("unsupported");
}

Answer install_update(const AppHandle& app, Invocation&) {
    auto activity = app.state<RecordingActivity>();
    auto recorder = app.state<ScreenRecorderState>();
    auto pending = app.state<PendingUpdate>();
    if ((activity && activity->active.load()) || (recorder && recorder->active_recording_id())) {
        return Answer::failure("A recording is in progress. Finish it before updating.");
    }
    if (pending->installing.load()) return Answer::failure("An update is already installing.");
    auto lock = pending->update.lock();
    if (lock.poisoned()) return Answer::failure("The update state was left poisoned by an earlier panic.");
    if (!lock->has_value()) return Answer::failure("No update to install. Check for one first.");
    return Answer::failure("unsupported");
}

}  // namespace

CommandTable commands() {
    return {
        main_only("check_for_update", check_for_update),
        main_only("install_update", install_update),
        {"set_recording_active", Mode::Sync,
         [](const AppHandle& app, Invocation& inv) {
             auto active = vt::fw::args::boolean(inv, "active");
             if (!active) return failure_of(active);
             app.state<RecordingActivity>()->active.exchange(*active);
             return Answer::null();
         },
         main_window_only, vt::fw::reads({vt::fw::arg(vt::fw::args::boolean, "active")})},
    };
}

}  // namespace app_lib::updater
