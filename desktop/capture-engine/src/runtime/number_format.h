// Number texts for messages and log lines. Independent of the process locale
// (a host that called setlocale must still send "7.0", never "7,0").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vt::capture {

// Fixed notation with one decimal ("%.1f" in the C locale); nothing for NaN or infinity.
std::optional<std::string> formatFixed1(double value);

// Signed decimal integer.
std::string formatInteger(int64_t value);

// Truncates toward zero; nothing for NaN, infinity or values outside int64.
std::optional<int64_t> truncateToInteger(double value);

}  // namespace vt::capture
