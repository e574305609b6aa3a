#pragma once
// The wire form of a host call, kept free of GTK so it can be tested on its own.
//
// The page POSTs to vt-ipc://localhost/<percent-encoded command> with the JSON arguments as the
// body and the web view's secret in the "Vt-Token" header. The answer is a 200 response whose
// "Vt-Answer" header says what the body is: "json" (JSON text), "bytes" (raw bytes, read by the
// page as an ArrayBuffer), "bytes-ref" (see kAcceptHeader), "error" (the error text) or
// "structured-error" (a JSON object). A
// refused call is answered with 403 and kind "error".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vt/fw/answer.h"
#include "vt/fw/result.h"

namespace vt::fw::ipc {

inline constexpr const char* kTokenHeader = "Vt-Token";
inline constexpr const char* kAnswerHeader = "Vt-Answer";
// Sent by a page that can take raw answers in shared memory ("bytes-ref"): the answer's body is
// then the id under which the page's extension holds the bytes.
inline constexpr const char* kAcceptHeader = "Vt-Accept";

// The command named by the request path ("/plugin%3Aevent%7Cemit" -> "plugin:event|emit").
Result<std::string> command_of(std::string_view path);

// True when the JSON text nests arrays and objects deeper than `max_depth` (strings are skipped).
bool nests_deeper_than(std::string_view text, int max_depth);

// The arguments of a call: an empty body is {}, otherwise a JSON object (or null) within the
// depth limit.
Result<Json> parse_arguments(std::string_view body, int max_depth);

// Who may call: the request's Origin header must be the pages' origin and its token the web
// view's secret; anything else is refused before the host runs anything.
Result<void> check_caller(std::optional<std::string_view> origin, std::optional<std::string_view> token,
                          std::string_view expected_origin, std::string_view expected_token);

struct WireAnswer {
    int status = 200;
    std::string kind;  // the Vt-Answer header
    std::string content_type;
    Bytes body;
};

WireAnswer to_wire(Answer answer);
WireAnswer refusal(std::string text);

// JSON text that is safe inside a script: invalid UTF-8 replaced, never throws.
std::string to_script_json(const Json& value);

}  // namespace vt::fw::ipc
