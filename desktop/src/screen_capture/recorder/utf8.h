#pragma once
// Texts that arrive from the capture module as bytes.
#include <string>
#include <string_view>

namespace app_lib::screen_capture::recorder {

// The bytes as UTF-8 with each ill-formed sequence (its longest valid prefix, or one byte)
// replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// A C string from a callback: null is the empty text, the rest is read leniently.
inline std::string text_from_c(const char* s) { return s ? lossy_utf8(s) : std::string(); }

}  // namespace app_lib::screen_capture::recorder
