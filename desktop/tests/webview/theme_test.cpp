// The embedded interface's document shell under its real policy: the stored theme is applied by
// the inline script before the interface starts, and an inline script whose text no longer
// matches the hash in the policy is blocked.
#include <brotli/encode.h>

#include "live_host.h"
#include "vt_app_assets.h"

using vt::fw::Json;

namespace {

std::string brotli(const std::string& data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::string out(size, '\0');
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                          reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

// Stores "vt-theme" = "dark" in one run of the interface, starts it again on the same storage,
// and answers whether the root element then carries "dark" (read as soon as the document is
// there, before any later change could be made by the interface). A second start rather than a
// reload: on a loaded machine a reload of the whole interface at times left its page answering
// no script at all, and a start with a stored theme is what a user meets.
std::optional<bool> dark_at_next_start(const vt::fw::EmbeddedWeb& web) {
    auto storage = vt_test::temp_dir("theme");
    bool stored = false;
    {
        vt_test::LiveHost live(web, {vt_test::window("main")}, vt::fw::CommandTable{}, storage);
        if (!live.ok()) return std::nullopt;
        live.run([&](vt_test::LiveHost& h) {
            if (!h.wait_ready("main")) return;
            auto r =
                h.eval("main", "localStorage.setItem('vt-theme', 'dark'); return localStorage.getItem('vt-theme');");
            stored = r && r.value() == "dark";
        });
    }
    std::optional<bool> dark;
    if (stored) {
        vt_test::LiveHost live(web, {vt_test::window("main")}, vt::fw::CommandTable{}, storage);
        if (!live.ok()) return std::nullopt;
        live.run([&](vt_test::LiveHost& h) {
            if (!h.wait_ready("main")) return;
            auto r = h.eval("main", "return document.documentElement.classList.contains('dark');");
            if (r && r->is_boolean()) dark = r->get<bool>();
        });
    }
    vt_test::remove_quietly(storage);
    return dark;
}

}  // namespace

TEST(DocumentShell, TheStoredDarkThemeAppliesAndAnAlteredInlineScriptIsBlocked) {
    const auto& assets = *app_lib::embedded_web().assets;
    auto index = assets.get("/index.html");
    ASSERT_TRUE(index.ok());
    std::string html(index->begin(), index->end());
    auto at = html.find("\"vt-theme\"");
    if (assets.script_hashes("/index.html").empty() || at == std::string::npos) {
        GTEST_SKIP() << "the embedded interface has no theme script (the web build is missing)";
    }

    EXPECT_EQ(dark_at_next_start(app_lib::embedded_web()), true);

    // The same table, but index.html's inline script differs by one character from the text
    // whose hash its policy carries.
    html.replace(at, 10, "'vt-theme'");
    std::string compressed = brotli(html);
    std::vector<vt::fw::AssetEntry> entries(assets.entries().begin(), assets.entries().end());
    for (auto& e : entries) {
        if (e.path == "/index.html") {
            e.compressed = compressed;
            e.size = html.size();
        }
    }
    vt::fw::AssetTable altered(entries);
    EXPECT_EQ(dark_at_next_start({&altered, {}, {}}), false) << "the policy blocks the edited script";
}
