#pragma once
#include "command_spec.h"

namespace app_lib::logs {

// The set-up hook's work: the log file in the application log directory.
vt::Result<void> install_log_file(const AppHandle& app);

CommandTable commands();  // clear_log_files

}  // namespace app_lib::logs
