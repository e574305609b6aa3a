#pragma once

#include <string>
#include <string_view>

namespace vt::capture {

// The text as valid UTF-8: every invalid sequence becomes U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

}  // namespace vt::capture
