#pragma once
// The application's own commands: each module lists its commands with their mode; the
// dispatcher looks names up here. Bodies read their arguments first, then apply their window
// rule, then work, and always produce exactly one answer.
#include <functional>
#include <string>
#include <vector>

#include "vt/fw/app.h"

namespace app_lib {

using vt::fw::Answer;
using vt::fw::AppHandle;
using vt::fw::Invocation;
using vt::fw::Json;

enum class Mode {
    Sync,   // answered inside the dispatcher call, on the delivering thread
    Async,  // runs as a task on the worker pool
};

struct CommandSpec {
    std::string name;
    Mode mode;
    std::function<Answer(const AppHandle&, Invocation&)> run;
};

using CommandTable = std::vector<CommandSpec>;

// "This command may only be invoked from the 'main' window, not '<label>'." on a mismatch.
vt::Result<void> main_window_guard(const std::string& label);

inline Answer answer_of(const vt::Result<void>& r) { return r ? Answer::null() : Answer::failure(r.error()); }
inline Answer answer_of(vt::Result<Json> r) {
    return r ? Answer::value(std::move(r.value())) : Answer::failure(r.error());
}
inline Answer failure_of(const vt::Error& e) { return Answer::failure(e.text); }
template <class T>
Answer failure_of(const vt::Result<T>& r) {
    return Answer::failure(r.error());
}

// A command with no arguments that only the main window may call.
CommandSpec main_only(std::string name, std::function<Answer(const AppHandle&, Invocation&)> body);

}  // namespace app_lib
