// The request paths of the asset scheme against a small table: whatever the path, the answer is
// one of the table's own files, whole.
#include <brotli/encode.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vt/fw/webkitgtk/asset_table.h"

namespace {

// Each text contains its own path, so a body served under the wrong key differs from the expected
// text.
struct Table {
    std::array<std::string, 4> paths{"/a/index.html", "/assets/app.js", "/index.html", "/privacy.html"};
    std::vector<std::string> texts, compressed;
    std::vector<vt::fw::AssetEntry> entries;
    vt::fw::AssetTable table{{}};

    Table() {
        for (const auto& path : paths) texts.push_back("contents of " + path);
        for (const auto& text : texts) {
            // The buffer has Brotli's worst-case size; n enters the call as that capacity and
            // comes back as the bytes written, to which the string is then cut.
            std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
            std::size_t n = out.size();
            BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                  reinterpret_cast<const std::uint8_t*>(text.data()), &n,
                                  reinterpret_cast<std::uint8_t*>(out.data()));
            out.resize(n);
            compressed.push_back(std::move(out));
        }
        // Both string vectors are complete by now, so no later growth moves the strings the
        // entries are built from. The size given is the one before compression: 12 + 11 = 23 for
        // "/index.html".
        for (std::size_t i = 0; i < paths.size(); ++i)
            entries.push_back({paths[i], compressed[i], texts[i].size(), "", "default-src 'self'", ""});
        table = vt::fw::AssetTable(entries);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and reused, so later inputs skip the compression.
    static const Table t;
    std::string_view path(reinterpret_cast<const char*>(data), size);
    (void)vt::fw::content_type_for(vt::fw::percent_decode(path));
    auto served = vt::fw::serve_asset(t.table, path);
    if (!served) std::abort();  // every path falls back to the interface's start page
    bool known = false;
    for (std::size_t i = 0; i < t.paths.size(); ++i) {
        if (served->key != t.paths[i]) continue;
        // Compared with the uncompressed text, so a truncated or still compressed body leaves
        // known false.
        known = std::string(served->body.begin(), served->body.end()) == t.texts[i];
    }
    if (!known) std::abort();
    return 0;
}
