/*
 * Finds embedded files by key, unpacks them with Brotli and turns a request path into a body with
 * its content type and policy. Serving cuts the query, decodes the path, tries several keys in
 * turn and decompresses the first hit. The lookup is a binary search, so the entries must be
 * sorted by path in byte order. A missing or damaged asset comes back as an error result.
 */
#include "vt/fw/webkitgtk/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vt::fw {

// `lower_bound` gives the first entry not below the key, which for an absent key is merely the
// place it would take, hence the equality check. The pointer returned leads into the table's own
// entries.
const AssetEntry* AssetTable::find(std::string_view key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const AssetEntry& e, std::string_view k) { return e.path < k; });
    if (it == entries_.end() || it->path != key) return nullptr;
    return &*it;
}

Result<Bytes> AssetTable::get(std::string_view key) const {
    const AssetEntry* e = find(key);
    if (!e) return err("asset not found: " + std::string(key));
    return decompress(*e);
}

// Splits the entry's space-separated list. Doubled spaces yield empty words, which are dropped: "a
// b" gives "a" and "b". An unknown key gives an empty list, just like an asset without hashes.
std::vector<std::string> AssetTable::script_hashes(std::string_view key) const {
    std::vector<std::string> out;
    const AssetEntry* e = find(key);
    if (!e) return out;
    std::string_view rest = e->script_hashes;
    while (!rest.empty()) {
        auto space = rest.find(' ');
        // Without a further space the count is npos, so the word is the whole rest and the loop
        // ends below.
        auto word = rest.substr(0, space);
        if (!word.empty()) out.emplace_back(word);
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return out;
}

Result<Bytes> decompress(const AssetEntry& entry) {
    // Guards the allocation below against a corrupt size in a hand-made table.
    constexpr std::uint64_t kMaxAsset = 1ull << 32;
    if (entry.size > kMaxAsset) return err("asset " + std::string(entry.path) + " is too large");
    Bytes out(static_cast<std::size_t>(entry.size) + 1);  // one spare byte detects a longer stream
    // Goes in as the buffer's capacity and comes back as the number of bytes written. With a size
    // of 10 the buffer holds 11, so a stream of 11 bytes reports 11 and is refused, and a longer
    // one does not fit at all.
    std::size_t produced = out.size();
    auto rc = BrotliDecoderDecompress(
        entry.compressed.size(), reinterpret_cast<const std::uint8_t*>(entry.compressed.data()), &produced, out.data());
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || produced != entry.size) {
        return err("asset " + std::string(entry.path) + " cannot be decompressed");
    }
    out.resize(produced);
    return out;
}

// ---- serving ----

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence at `s[i]`, or 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    // Tests the bounds before reading, so a sequence cut off by the end of the text counts as
    // invalid.
    auto cont = [&](std::size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;
        // Anything from F4 90 upwards would lie above U+10FFFF, the last code point.
        if (c == 0xF4 && b(1) >= 0x90) return 0;
        return 4;
    }
    return 0;
}

// Looks at the last path segment only, so a dot in a folder name does not count: "/v1.2/readme"
// has no extension.
std::string_view extension_of(std::string_view path) {
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

bool ends_with_html(std::string_view key) { return key.size() >= 5 && key.substr(key.size() - 5) == ".html"; }

}  // namespace

// Works in two passes because one character may be spread over several escapes: "%C3%A9" must
// first become the bytes C3 A9 before they can be checked as one sequence. Decoding happens once,
// so "%2541" gives "%41".
std::string percent_decode(std::string_view text) {
    std::string raw;
    raw.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters; a cut-off "%4" at the end or a non-hex "%zz" stays
        // as literal text.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                raw.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        raw.push_back(text[i]);
    }
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t n = utf8_sequence(raw, i);
        if (n == 0) {
            // These bytes are U+FFFD. One invalid byte is replaced and the scan resumes at the
            // next, so valid text after it survives.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(raw, i, n);
            i += n;
        }
    }
    return out;
}

// The views returned refer to string literals and never dangle. Case is ignored, so "LOGO.PNG" is
// image/png.
std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kTypes{{
        {"html", "text/html"},        {"htm", "text/html"},        {"js", "text/javascript"},
        {"mjs", "text/javascript"},   {"cjs", "text/javascript"},  {"css", "text/css"},
        {"json", "application/json"}, {"map", "application/json"}, {"webmanifest", "application/manifest+json"},
        {"svg", "image/svg+xml"},     {"png", "image/png"},        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},       {"gif", "image/gif"},        {"webp", "image/webp"},
        {"avif", "image/avif"},       {"ico", "image/x-icon"},     {"woff", "font/woff"},
        {"woff2", "font/woff2"},      {"ttf", "font/ttf"},         {"otf", "font/otf"},
        {"wasm", "application/wasm"}, {"txt", "text/plain"},       {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},         {"pdf", "application/pdf"},
    }};
    std::string ext(extension_of(path));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [e, type] : kTypes) {
        if (e == ext) return type;
    }
    return "application/octet-stream";
}

Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                std::string_view policy_override) {
    // Cut before decoding, so an escaped "%3F" stays part of the name: "/a%3Fb.js?v=1" looks for
    // "/a?b.js".
    std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
    std::string decoded = percent_decode(path);
    std::string_view name = decoded;
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    std::string base = name.empty() ? std::string("index.html") : std::string(name);

    const AssetEntry* found = nullptr;
    // The order decides which file wins: "/docs" tries "/docs", "/docs.html" and
    // "/docs/index.html", then "/index.html". Because of that last candidate an unknown path gets
    // the start page, and the error below is reached only if the table has no "/index.html".
    for (const std::string& candidate :
         {"/" + base, "/" + base + ".html", "/" + base + "/index.html", std::string("/index.html")}) {
        if ((found = table.find(candidate))) break;
    }
    if (!found) return err("asset not found: " + base);

    auto body = decompress(*found);
    if (!body) return std::move(body).take_error();
    ServedAsset out;
    out.key = std::string(found->path);
    // Taken from the key that matched, not from the request, so "/docs" answered by "/docs.html"
    // is sent as text/html.
    out.content_type = std::string(content_type_for(found->path));
    if (ends_with_html(found->path)) {
        // A non-empty override replaces the entry's own policy entirely; the two are not merged.
        out.policy = std::string(policy_override.empty() ? found->policy : policy_override);
    }
    out.body = std::move(body.value());
    return out;
}

}  // namespace vt::fw
