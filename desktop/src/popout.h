#pragma once
// The relay through which pop-out windows, which may not emit events themselves, send their
// mutation requests to the main window.
#include "command_spec.h"

namespace app_lib::popout {

CommandTable commands();  // popout_emit

}  // namespace app_lib::popout
