#pragma once
#include "command_spec.h"

namespace app_lib {

// Every command of the host, from all modules.
const CommandTable& command_table();

// The framework's invoke handler: false when the name is not a command of ours.
bool dispatch(const AppHandle& app, Invocation& inv);

}  // namespace app_lib
