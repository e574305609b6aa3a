/*
 * Turns numbers into text with std::to_chars, and doubles into integers.
 */
#include "runtime/number_format.h"

#include <charconv>
#include <cmath>

namespace vt::capture {

std::optional<std::string> formatFixed1(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // Fixed notation writes out all digits, so a value such as 1e300 overflows the 64 characters
    // and gives nothing.
    if (result.ec != std::errc()) return std::nullopt;
    return std::string(buffer, result.ptr);
}

std::string formatInteger(int64_t value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<int64_t> truncateToInteger(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double truncated = std::trunc(value);
    // The bound lies just inside the int64 limit of about 9.223e18, which keeps the cast below
    // defined.
    if (truncated < -9.2e18 || truncated > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(truncated);
}

}  // namespace vt::capture
