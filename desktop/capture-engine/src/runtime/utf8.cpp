/*
 * Walks the input once, taking the sequence length and the range of the second byte from each lead
 * byte. Complete sequences are copied unchanged and broken ones are replaced, so the result can be
 * longer than the input: one bad byte becomes three.
 */
#include "runtime/utf8.h"

namespace vt::capture {

std::string sanitizeUtf8(std::string_view in) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        size_t length = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b0 < 0x80)
            length = 1;
        else if (b0 >= 0xC2 && b0 <= 0xDF)
            length = 2;
        else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            // The narrowed ranges reject overlong forms after E0 and F0, surrogates after ED and
            // values above U+10FFFF after F4.
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        }
        size_t valid = length == 0 ? 0 : 1;
        for (size_t k = 1; k < length && i + k < in.size(); ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
            if (!ok) break;
            ++valid;
        }
        if (length != 0 && valid == length) {
            out.append(in.substr(i, length));
            i += length;
        } else {
            out.append(kReplacement);
            // E2 82 41 gives valid = 2: one replacement stands for E2 82, and 41 is then read as a
            // letter.
            i += valid == 0 ? 1 : valid;  // one replacement per maximal invalid prefix
        }
    }
    return out;
}

}  // namespace vt::capture
