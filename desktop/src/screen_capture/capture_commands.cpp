/*
 * Pairs four capture command names with their handlers. Only the source listing is wrapped in
 * main_only; the two system audio commands and the settings command are plain synchronous entries
 * that attach no window rule here.
 */
#include "screen_capture/capture_commands.h"

#include "screen_capture/sources/capture_sources.h"
#include "screen_capture/system_audio/settings_pane.h"
#include "screen_capture/system_audio/system_audio.h"

namespace app_lib::screen_capture {

CommandTable commands() {
    return {
        main_only("list_capture_sources", sources::list_capture_sources),
        {"start_system_audio", Mode::Sync, system_audio::start_system_audio},
        {"stop_system_audio", Mode::Sync, system_audio::stop_system_audio},
        {"open_screen_recording_settings", Mode::Sync, system_audio::open_screen_recording_settings},
    };
}

}  // namespace app_lib::screen_capture
