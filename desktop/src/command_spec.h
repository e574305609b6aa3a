#pragma once
// The application's own commands: each module lists its rows (name, mode, body, window rule,
// argument check) in the framework's shape; the dispatcher gathers them into one table.
#include <functional>
#include <string>

#include "vt/fw/app.h"
#include "vt/fw/command.h"

namespace app_lib {

using vt::fw::Answer;
using vt::fw::answer_of;
using vt::fw::AppHandle;
using vt::fw::CommandSpec;
using vt::fw::CommandTable;
using vt::fw::failure_of;
using vt::fw::Invocation;
using vt::fw::Json;
using vt::fw::main_window_only;
using vt::fw::Mode;

// A command without arguments that only the main window may call, on the worker pool.
CommandSpec main_only(std::string name, std::function<Answer(const AppHandle&, Invocation&)> body);

}  // namespace app_lib
