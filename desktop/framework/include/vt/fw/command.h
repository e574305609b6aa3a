#pragma once
// One command of the host, in the one shape the application's own commands and the plugins'
// ("plugin:<name>|<command>") share: a row of a table. The router looks the row up, lets the
// authorizer refuse a plugin command, checks the arguments, then the window rule, then runs the
// body on the main thread or the worker pool, and the caller gets exactly one answer.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "answer.h"
#include "invocation.h"
#include "result.h"

namespace vt::fw {

class AppHandle;

enum class Mode {
    Sync,   // on the main thread, inside the router's call
    Async,  // as a task on the worker pool
};

// The answer of a body, or none when the body kept `inv.responder` to answer later (a dialog
// waiting for the user). A responder dropped unanswered still answers with an error.
using Reply = std::optional<Answer>;
inline Reply answered_later() { return std::nullopt; }

using CommandBody = std::function<Reply(const AppHandle&, Invocation&)>;
// Reads the arguments before the window rule applies, so a malformed call is refused for its
// arguments from every window. The body reads them again; they are known good by then.
using ArgumentCheck = std::function<Result<void>(const Invocation&)>;
// Which windows may call the command, by the caller's label. Empty: every window (plugin
// commands leave that to the authorizer).
using WindowRule = std::function<Result<void>(const std::string& label)>;
// How a refusal by the window rule is answered; empty: as a plain error text.
using Refusal = std::function<Answer(const Error&)>;

struct CommandSpec {
    std::string name;
    Mode mode;
    CommandBody run;
    WindowRule window = {};
    ArgumentCheck arguments = {};
    Refusal refusal = {};
};

using CommandTable = std::vector<CommandSpec>;

// The rule of most application commands: "This command may only be invoked from the 'main'
// window, not '<label>'."
Result<void> main_window_only(const std::string& label);

// A check that reads each argument with its reader, e.g. reads(arg(args::string, "id")).
using ArgumentRead = std::function<Result<void>(const Invocation&)>;
template <class Reader>
ArgumentRead arg(Reader reader, const char* name) {
    return [reader, name](const Invocation& inv) -> Result<void> {
        auto r = reader(inv, name);
        if (!r) return std::move(r).take_error();
        return {};
    };
}
ArgumentCheck reads(std::vector<ArgumentRead> readers);

// Applies a row to a call: arguments, window rule, then the body where its mode says. Answers
// exactly once, now or from the worker pool.
void run_command(const AppHandle& app, const CommandSpec& spec, Invocation& inv);

}  // namespace vt::fw
