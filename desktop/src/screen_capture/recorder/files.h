#pragma once
#include "command_spec.h"

namespace app_lib::screen_capture::recorder {

// list, read in chunks, probe, delete one, delete all, sweep stale.
CommandTable file_commands();

}  // namespace app_lib::screen_capture::recorder
