/*
 * Checks the parts of a host call and puts its answer into wire form. The functions keep no state
 * between calls and work on their arguments alone. Caller, command and arguments are checked
 * separately, and each check reports failure as an error result, which the code serving the
 * request turns into an answer.
 */
#include "ipc_protocol.h"

#include "vt/fw/webkitgtk/asset_table.h"

namespace vt::fw::ipc {

// Expects the path without its query, which would otherwise become part of the name. The length
// limit counts decoded bytes, so "%3A" counts as one.
Result<std::string> command_of(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string name = percent_decode(path);
    // Command names are short identifiers; anything else is not a call of ours.
    if (name.empty() || name.size() > 256) return err("IPC refused: the request names no command");
    // Read as unsigned, or the bytes of non-ASCII UTF-8 could be negative and pass for control
    // characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return err("IPC refused: the command name holds control characters");
    }
    return name;
}

// Counts brackets without pairing them; malformed text is left for the parser to reject. With a
// limit of 1, "[[1]]" reaches depth 2 at the second bracket and returns true, while "[1]" passes.
bool nests_deeper_than(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and expose its brackets to the count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > max_depth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

Result<Json> parse_arguments(std::string_view body, int max_depth) {
    if (body.empty()) return Json::object();
    // Checked before parsing, so a hostile nesting never reaches the parser's stack.
    if (nests_deeper_than(body, max_depth)) {
        return err("Invalid IPC arguments: nested deeper than " + std::to_string(max_depth) + " levels");
    }
    // The last argument turns exceptions off; a syntax error yields a discarded value instead.
    Json args = Json::parse(body, nullptr, false);
    if (args.is_discarded()) return err("Invalid IPC arguments: not JSON");
    if (args.is_null()) return Json::object();
    if (!args.is_object()) return err("Invalid IPC arguments: expected an object");
    return args;
}

Result<void> check_caller(std::optional<std::string_view> origin, std::optional<std::string_view> token,
                          std::string_view expected_origin, std::string_view expected_token) {
    if (!origin || *origin != expected_origin) {
        return err("IPC refused: calls are accepted only from the application's own pages, not from origin '" +
                   std::string(origin.value_or("(none)")) + "'");
    }
    // An empty expected token refuses the call outright, so a window whose token is not set cannot
    // be matched by an empty header.
    if (!token || expected_token.empty() || *token != expected_token) {
        return err("IPC refused: calls are accepted only from the main frame of the application's pages");
    }
    return {};
}

namespace {
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
}  // namespace

// Takes the answer by value so that its own byte vector can be moved into the body. Shared bytes
// may have other holders and are copied here; `answer_inline` sends them without this copy.
WireAnswer to_wire(Answer answer) {
    WireAnswer w;
    switch (answer.kind) {
        case Answer::Kind::Json:
            w.kind = "json";
            w.content_type = "application/json";
            w.body = bytes_of(to_script_json(answer.json));
            break;
        case Answer::Kind::Bytes:
            w.kind = "bytes";
            w.content_type = "application/octet-stream";
            if (answer.shared)
                w.body.assign(answer.shared->data(), answer.shared->data() + answer.shared->size());
            else
                w.body = std::move(answer.bytes);
            break;
        case Answer::Kind::Error:
            w.kind = "error";
            w.content_type = "text/plain";
            w.body = bytes_of(answer.error);
            break;
        case Answer::Kind::StructuredError:
            w.kind = "structured-error";
            w.content_type = "application/json";
            w.body = bytes_of(to_script_json(answer.json));
            break;
    }
    return w;
}

// Differs from an ordinary failed call only in its status, 403 instead of 200.
WireAnswer refusal(std::string text) {
    WireAnswer w = to_wire(Answer::failure(std::move(text)));
    w.status = 403;
    return w;
}

// Writes compact text and leaves non-ASCII characters unescaped. The replace handler puts U+FFFD
// where the default one would throw on invalid UTF-8.
std::string to_script_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace vt::fw::ipc
