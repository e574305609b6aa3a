#pragma once
// Typed readers for command arguments. A missing or mistyped argument is refused with a plain
// error that names the argument and the command, before the command's body runs. Errors never
// echo the value the page sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invocation.h"
#include "result.h"

namespace vt::fw::args {

// "Invalid argument `<name>` for command `<command>`: <detail>"
Error invalid(const Invocation& inv, std::string_view name, std::string_view detail);
// "Missing required argument `<name>` for command `<command>`"
Error missing(const Invocation& inv, std::string_view name);

Result<std::string> string(const Invocation& inv, std::string_view name);
Result<bool> boolean(const Invocation& inv, std::string_view name);
// Refuses negatives, fractions and values past 2^64-1.
Result<std::uint64_t> u64(const Invocation& inv, std::string_view name);
Result<double> number(const Invocation& inv, std::string_view name);
Result<std::vector<std::string>> string_list(const Invocation& inv, std::string_view name);
// Present and not null; any JSON value (the command parses it further).
Result<Json> value(const Invocation& inv, std::string_view name);
Result<Json> object(const Invocation& inv, std::string_view name);
// Absent or null → nullopt; present with another type → error.
Result<std::optional<std::string>> optional_string(const Invocation& inv, std::string_view name);
// A streaming channel passed by the page ({"__vtChannel": id}).
Result<Channel> channel(const Invocation& inv, std::string_view name);

}  // namespace vt::fw::args
