#pragma once
#include "command_spec.h"

namespace app_lib::shell {

// Whether this process may capture the screen, asked without ever prompting. On X11 there is
// no per-application permission: capture is possible whenever the display accepts us.
bool screen_capture_access();

CommandTable commands();

}  // namespace app_lib::shell
