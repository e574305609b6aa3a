#pragma once
#include "command_spec.h"

namespace app_lib::popout {

CommandTable commands();  // popout_emit

}  // namespace app_lib::popout
