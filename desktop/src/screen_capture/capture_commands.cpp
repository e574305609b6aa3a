#include "screen_capture/capture_commands.h"

#include "display_access.h"

namespace app_lib::screen_capture {
namespace {

Answer start_system_audio(const AppHandle& app, Invocation&) {
    auto state = app.state<SystemAudioState>();
    auto lock = state->capture.lock();
    if (lock.poisoned()) return Answer::failure("Lock failed");
    if (*lock) return Answer::null();
    if (!shell::screen_capture_access()) {
        return Answer::failure(
            "Screen Recording permission is required to capture system audio. Enable it in System Settings → "
            "Privacy & Security → Screen Recording, then try again.");
    }
    app.emit("system-audio-config", Json{{"sampleRate", 48000}, {"channels", 2}});
    // The capture engine's system-audio source is not part of this build yet.
    return Answer::failure("Failed to start ScreenCaptureKit capture (status -1)");
}

Answer stop_system_audio(const AppHandle& app, Invocation&) {
    auto lock = app.state<SystemAudioState>()->capture.lock();
    if (lock.poisoned()) return Answer::failure("Lock failed");
    lock->reset();
    return Answer::null();
}

}  // namespace

CommandTable commands() {
    return {
        main_only("list_capture_sources", [](const AppHandle&, Invocation&) { return Answer::value(Json::array()); }),
        {"start_system_audio", Mode::Sync, start_system_audio},
        {"stop_system_audio", Mode::Sync, stop_system_audio},
        // There is no system settings pane for screen capture on X11; the command stays a no-op.
        {"open_screen_recording_settings", Mode::Sync, [](const AppHandle&, Invocation&) { return Answer::null(); }},
    };
}

}  // namespace app_lib::screen_capture
