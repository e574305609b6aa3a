/*
 * Answers the recorder's commands in a build that cannot record. `commands` ties each name to a
 * handler: starting checks its arguments and its window and then fails, while pause, resume,
 * finish and cancel share one fixed failure. The queries still answer with plain values, and the
 * one for the active recording reads the recorder's state.
 */
#include "screen_capture/recorder/mod.h"

#include "screen_capture/recorder/state.h"
#include "vt/fw/args.h"

namespace app_lib::screen_capture::recorder {
namespace {

Json start_error(const char* kind, std::string message) { return Json{{"kind", kind}, {"message", std::move(message)}}; }

// Arguments are checked before the window, so a malformed request fails through failure_of
// whichever window sent it; the window and engine refusals carry a kind and a message instead.
Answer start_screen_recording(const AppHandle&, Invocation& inv) {
    auto options = vt::fw::args::value(inv, "options");
    if (!options) return failure_of(options);
    auto preview = vt::fw::args::channel(inv, "preview");
    if (!preview) return failure_of(preview);
    if (auto g = main_window_guard(inv.window_label); !g) {
        return Answer::structured_failure(start_error("failed", g.error()));
    }
    // No capture engine is linked into this build: every start fails cleanly.
    return Answer::structured_failure(start_error("failed", "Failed to start native capture"));
}

Answer no_recording(const AppHandle&, Invocation&) { return Answer::failure("No screen recording is active"); }

}  // namespace

CommandTable commands() {
    return {
        {"start_screen_recording", Mode::Async, start_screen_recording},
        main_only("pause_screen_recording", no_recording),
        main_only("resume_screen_recording", no_recording),
        main_only("finish_screen_recording", no_recording),
        main_only("cancel_screen_recording", no_recording),
        main_only("screen_recording_active",
                  [](const AppHandle& app, Invocation&) {
                      // No active recording is answered as null, not as a failure.
                      auto id = app.state<ScreenRecorderState>()->active_recording_id();
                      return id ? Answer::value(*id) : Answer::null();
                  }),
        main_only("screen_recording_elapsed_ms", [](const AppHandle&, Invocation&) { return Answer::value(0); }),
        main_only("acknowledge_preview_frame", [](const AppHandle&, Invocation&) { return Answer::null(); }),
        {"set_screen_recording_preview_enabled", Mode::Async,
         [](const AppHandle& app, Invocation& inv) {
             // Checks the argument and then the window, the order start_screen_recording uses, and
             // only then reports that nothing is recording.
             auto enabled = vt::fw::args::boolean(inv, "enabled");
             if (!enabled) return failure_of(enabled);
             if (auto g = main_window_guard(inv.window_label); !g) return failure_of(g);
             return no_recording(app, inv);
         }},
        main_only("list_audio_input_devices", [](const AppHandle&, Invocation&) { return Answer::value(Json::array()); }),
    };
}

}  // namespace app_lib::screen_capture::recorder
