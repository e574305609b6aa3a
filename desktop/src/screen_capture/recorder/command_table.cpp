/*
 * Ties each recording command's name to the function that answers it and to the rule that only the
 * main window may call it.
 */
#include "screen_capture/recorder/command_table.h"

#include "screen_capture/recorder/commands.h"
#include "vt/fw/args.h"

namespace app_lib::screen_capture::recorder {
CommandTable commands() {
    // Start and the preview switch are written out in full because they also carry an argument
    // reader: start_arguments for the first, a boolean "enabled" for the second. The fields go by
    // position: name, mode, body, window rule, argument reader and, for start alone, the function
    // that shapes a refusal.
    return {
        // A refusal by the window rule comes in the form of the command's other refusals.
        {"start_screen_recording", Mode::Async, start_screen_recording, main_window_only, start_arguments,
         refused_start},
        main_only("pause_screen_recording", pause_screen_recording),
        main_only("resume_screen_recording", resume_screen_recording),
        main_only("finish_screen_recording", finish_screen_recording),
        main_only("cancel_screen_recording", cancel_screen_recording),
        main_only("screen_recording_active", screen_recording_active),
        main_only("screen_recording_elapsed_ms", screen_recording_elapsed_ms),
        main_only("acknowledge_preview_frame", acknowledge_preview_frame),
        {"set_screen_recording_preview_enabled", Mode::Async, set_screen_recording_preview_enabled, main_window_only,
         vt::fw::reads({vt::fw::arg(vt::fw::args::boolean, "enabled")})},
        main_only("list_audio_input_devices", list_audio_input_devices),
    };
}

}  // namespace app_lib::screen_capture::recorder
