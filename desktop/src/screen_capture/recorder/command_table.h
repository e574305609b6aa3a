#pragma once
#include "command_spec.h"

namespace app_lib::screen_capture::recorder {

// start/pause/resume/finish/cancel, active, elapsed, preview acknowledgement and switch,
// audio input devices.
CommandTable commands();

}  // namespace app_lib::screen_capture::recorder
