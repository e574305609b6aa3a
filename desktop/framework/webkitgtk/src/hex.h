#pragma once
// Lower-case hex of raw bytes: the page tokens and byte hand-over ids, and the asset digests.
#include <string>
#include <string_view>

namespace vt::fw::wk {

inline std::string hex(std::string_view raw) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(raw.size() * 2);
    for (unsigned char c : raw) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

}  // namespace vt::fw::wk
