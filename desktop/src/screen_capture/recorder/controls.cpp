// pause_screen_recording, resume_screen_recording, screen_recording_active,
// screen_recording_elapsed_ms.
#include "screen_capture/recorder/commands.h"
#include "screen_capture/recorder/state.h"

namespace app_lib::screen_capture::recorder {
namespace {

using PauseEntry = decltype(CaptureEngine::screen_recorder_pause);

// The engine's status alone decides: it keeps a recording that ended on its own until stop.
Answer call_engine(const AppHandle& app, PauseEntry CaptureEngine::*entry) {
    auto state = app.state<ScreenRecorderState>();
    auto session = state->session.lock();
    if ((state->engine().*entry)() != VT_STATUS_OK) return Answer::failure("No screen recording is active");
    return Answer::null();
}

}  // namespace

Answer pause_screen_recording(const AppHandle& app, Invocation&) {
    return call_engine(app, &CaptureEngine::screen_recorder_pause);
}

Answer resume_screen_recording(const AppHandle& app, Invocation&) {
    return call_engine(app, &CaptureEngine::screen_recorder_resume);
}

// Reads only the identity, so it answers while a start or a finish holds the session.
Answer screen_recording_active(const AppHandle& app, Invocation&) {
    auto id = app.state<ScreenRecorderState>()->active_recording_id();
    return id ? Answer::value(*id) : Answer::null();
}

// Never waits: the page polls it for its timer while long commands hold the session.
Answer screen_recording_elapsed_ms(const AppHandle& app, Invocation&) {
    auto state = app.state<ScreenRecorderState>();
    auto session = state->session.try_lock();
    if (!session) return Answer::failure("The recorder is busy");
    return Answer::value(saturating_u64(state->engine().screen_recorder_media_time_ms()));
}

}  // namespace app_lib::screen_capture::recorder
