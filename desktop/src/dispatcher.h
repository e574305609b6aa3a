#pragma once
#include "command_spec.h"

namespace app_lib {

// Every command of the host, from all modules: the table the application is built with.
const CommandTable& command_table();

}  // namespace app_lib
