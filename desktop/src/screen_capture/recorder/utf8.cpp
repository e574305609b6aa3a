/*
 * Steps through byte strings one UTF-8 sequence at a time, to repair or to test them, with both
 * public functions relying on sequence_at for the length of a good sequence or the number of bad
 * bytes.
 */
#include "screen_capture/recorder/utf8.h"

namespace app_lib::screen_capture::recorder {
namespace {

// Length of the well-formed sequence that starts at `at`, or 0 when it is ill-formed; `bad`
// is then how many bytes one replacement character stands for.
std::size_t sequence_at(std::string_view s, std::size_t at, std::size_t& bad) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Four leads narrow this range: E0 and F0 to exclude overlong forms, ED to exclude the
    // surrogates, F4 to stay within U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        std::size_t i = at + k;
        bool fits = i < s.size() && (k == 1 ? (byte(i) >= lo && byte(i) <= hi) : (byte(i) >= 0x80 && byte(i) <= 0xBF));
        if (!fits) {
            // The k bytes that fitted go together: E2 82 41 fails at k = 2 and yields one U+FFFD,
            // then 41 is read afresh as "A". k is at least 1, so lossy_utf8 advances on bad input
            // too.
            bad = k;
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        std::size_t n = sequence_at(bytes, i, bad);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += bad;
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        std::size_t n = sequence_at(bytes, i, bad);
        if (!n) return false;
        i += n;
    }
    return true;
}

}  // namespace app_lib::screen_capture::recorder
