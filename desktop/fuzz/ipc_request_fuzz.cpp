// A host call as the web view receives it: origin, token, request path and body, one per line
// (the body is the rest). The checks run in the order the scheme handler runs them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ipc_protocol.h"
#include "vt/fw/webkitgtk/webkitgtk_backend.h"

namespace {

std::string_view next_line(std::string_view& rest) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vt::fw;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view origin = next_line(rest), token = next_line(rest), path = next_line(rest);
    std::string_view body = rest;

    auto caller = ipc::check_caller(origin.empty() ? std::nullopt : std::optional(origin), token, kAppOrigin,
                                    "0123456789abcdef0123456789abcdef");
    if (caller && (origin != kAppOrigin || token != "0123456789abcdef0123456789abcdef")) std::abort();

    auto command = ipc::command_of(path);
    if (command && (command->empty() || command->size() > 256)) std::abort();

    if (body.size() > kMaxIpcBody) return 0;
    auto args = ipc::parse_arguments(body, kMaxJsonDepth);
    if (args) {
        // Only an object reaches a command, and never one nested past the limit.
        if (!args->is_object() || ipc::nests_deeper_than(body, kMaxJsonDepth)) std::abort();
        (void)ipc::to_wire(Answer::value(*args));
    } else {
        (void)ipc::to_wire(Answer::failure(args.error()));
    }
    return 0;
}
