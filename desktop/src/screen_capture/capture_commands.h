#pragma once
// The capture commands: system audio to every window, capture-source listing, the settings pane.
#include "command_spec.h"

namespace app_lib::screen_capture {

CommandTable commands();  // list_capture_sources, start/stop_system_audio, open_screen_recording_settings

}  // namespace app_lib::screen_capture
