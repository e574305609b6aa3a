/*
 * Checks how interface files are looked up, decompressed and served, and which content policy goes
 * with them. The serving tests build small Brotli tables in memory with OwnedTable and pass them
 * to the framework's functions. The embedded-interface tests hold the table compiled into the
 * application against the source folder VT_WEB_ROOT, so both must come from the same build of the
 * interface. The packer test runs the packer as a separate program on a temporary folder and reads
 * the C++ text it writes.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "vt/fw/webkitgtk/asset_table.h"
#include "vt_app_assets.h"

namespace {

using vt::fw::AssetEntry;
using vt::fw::AssetTable;

// Compresses in one call. The buffer starts at the encoder's upper bound plus some slack, because
// the call fails when the output doesn't fit.
std::string brotli(const std::string& data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::string out(size, '\0');
    // size goes in as the buffer's capacity and comes back as the encoded length, which the resize
    // below then cuts to; leftover zero bytes would otherwise count as part of the stream.
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

std::string text_of(const vt::fw::Bytes& b) { return std::string(b.begin(), b.end()); }

// A small table owned by the test: path -> contents; HTML files get a policy.
struct OwnedTable {
    std::vector<std::pair<std::string, std::string>> files;  // path, compressed
    // Lengths before compression, at the same index as the file they belong to.
    std::vector<std::uint64_t> sizes;
    std::vector<AssetEntry> entries;
    // The map hands over its files sorted by path, whatever order the test wrote them in, so an
    // index into files, sizes or entries follows the sorted order.
    explicit OwnedTable(std::map<std::string, std::string> sources) {
        for (auto& [path, body] : sources) {
            files.emplace_back(path, brotli(body));
            sizes.push_back(body.size());
        }
        // Entries are made only once files is full, so its growth can't move the strings they were
        // made from.
        for (std::size_t i = 0; i < files.size(); ++i) {
            bool html = files[i].first.ends_with(".html");
            entries.push_back({files[i].first, files[i].second, sizes[i], "", html ? "default-src 'self'" : "", ""});
        }
    }
    AssetTable table() const { return AssetTable(entries); }
};

// Binary mode keeps each byte as it is on disk. A file that can't be opened gives an empty string,
// not an error, so it shows up as a mismatch in the caller.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each byte becomes two hex digits and sodium_bin2hex adds a terminating zero, hence 65 characters
// for the 32-byte hash.
std::string sha256_hex(const std::string& data) {
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    char hex[2 * sizeof d + 1];
    sodium_bin2hex(hex, sizeof hex, d, sizeof d);
    return hex;
}

}  // namespace

TEST(AssetServing, RequestPathsResolveToTheirFiles) {
    OwnedTable t({{"/index.html", "<!doctype html><title>app</title>"},
                  {"/favicon.svg", "<svg/>"},
                  {"/assets/index-lOH5AIm5.js", "export {}"},
                  {"/assets/pdf.worker.min-qwK7q_zL.mjs", "self.onmessage=null"},
                  {"/about.html", "<p>about</p>"},
                  {"/docs/index.html", "<p>docs</p>"},
                  {"/caf\xC3\xA9.txt", "menu"}});
    auto table = t.table();
    // path is the request, key the file that must answer it. A query or fragment is ignored,
    // /about finds /about.html, /docs finds /docs/index.html, and a path that names no file, such
    // as /session/abc, gets /index.html so the page can handle the route itself.
    struct Case {
        std::string path, key, type;
        bool policy;
    } cases[] = {
        {"/", "/index.html", "text/html", true},
        {"", "/index.html", "text/html", true},
        {"/session/abc", "/index.html", "text/html", true},
        {"/popout/s/notes", "/index.html", "text/html", true},
        {"/index.html?from=tray#top", "/index.html", "text/html", true},
        {"/favicon%2Esvg", "/favicon.svg", "image/svg+xml", false},
        {"/favicon.svg?v=2", "/favicon.svg", "image/svg+xml", false},
        {"/assets/index-lOH5AIm5.js", "/assets/index-lOH5AIm5.js", "text/javascript", false},
        {"/assets/pdf.worker.min-qwK7q_zL.mjs", "/assets/pdf.worker.min-qwK7q_zL.mjs", "text/javascript", false},
        {"/about", "/about.html", "text/html", true},
        {"/docs", "/docs/index.html", "text/html", true},
        {"/caf%C3%A9.txt", "/caf\xC3\xA9.txt", "text/plain", false},
        {"/caf%E9.txt", "/index.html", "text/html", true},  // invalid UTF-8 names no file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto served = vt::fw::serve_asset(table, c.path);
        ASSERT_TRUE(served.ok()) << served.error();
        EXPECT_EQ(served->key, c.key);
        EXPECT_EQ(served->content_type, c.type);
        EXPECT_EQ(!served->policy.empty(), c.policy);
        // The served body must equal what the table returns for the expected key, so a right key
        // with another file's content fails.
        EXPECT_EQ(text_of(served->body), text_of(table.get(c.key).value()));
    }
    // A policy passed as the third argument replaces the one stored with the entry.
    EXPECT_EQ(vt::fw::serve_asset(table, "/", "script-src 'unsafe-eval'")->policy, "script-src 'unsafe-eval'");

    OwnedTable no_index(std::map<std::string, std::string>{{"/a.js", "1"}});
    // Without /index.html the fallback has nothing to serve, so the request fails, and the error
    // names the path without its leading slash.
    auto missing = vt::fw::serve_asset(no_index.table(), "/session/abc");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "asset not found: session/abc");
}

TEST(AssetServing, PercentDecoding) {
    EXPECT_EQ(vt::fw::percent_decode("/favicon%2esvg"), "/favicon.svg");
    EXPECT_EQ(vt::fw::percent_decode("%E2%82%AC 100%"), "\xE2\x82\xAC 100%");
    // A percent sign without two hex digits behind it stays as plain text.
    EXPECT_EQ(vt::fw::percent_decode("%zz%4"), "%zz%4");
    // C3 opens a two-byte sequence but b can't continue it, so C3 alone becomes the replacement
    // character EF BF BD and b survives. The expected literal is split because \xBDb would be read
    // as one hex escape.
    EXPECT_EQ(vt::fw::percent_decode("a%C3b"),
              "a\xEF\xBF\xBD"
              "b");
    // These bytes would encode U+D800, which UTF-8 forbids; each of the three is replaced on its
    // own.
    EXPECT_EQ(vt::fw::percent_decode("%ED%A0%80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
}

TEST(AssetServing, ADamagedEntryFailsItsRequestOnly) {
    OwnedTable t({{"/index.html", std::string(4096, 'a')}, {"/app.js", "console.log(1)"}});
    // Sorted by path, index 0 is /app.js and index 1 is /index.html, the reverse of the order
    // written above.
    auto good = t.entries[0];
    std::vector<AssetEntry> damaged = t.entries;
    std::string garbage = t.files[1].second;
    garbage[garbage.size() / 2] ^= 0x5A;
    garbage.resize(garbage.size() - 1);
    damaged[1].compressed = garbage;  // a truncated, altered stream
    // The stream of /app.js stays intact and yields 14 bytes, but 15 are recorded, so only a
    // comparison of the lengths can catch it.
    damaged[0].size = good.size + 1;  // a stream shorter than recorded
    AssetTable table(damaged);
    for (const char* path : {"/app.js", "/"}) {
        auto served = vt::fw::serve_asset(table, path);
        ASSERT_FALSE(served.ok()) << path;
        EXPECT_NE(served.error().find("cannot be decompressed"), std::string::npos) << served.error();
    }
    AssetEntry huge = good;
    // The largest 64-bit value: a recorded size like this has to end in an error. The same entry
    // with its true size still decompresses, so the size alone causes the failure.
    huge.size = ~0ull;
    EXPECT_FALSE(vt::fw::decompress(huge).ok());
    EXPECT_TRUE(vt::fw::decompress(good).ok());
}

// Every file of the embedded interface comes back byte for byte, and nothing else is embedded.
TEST(EmbeddedInterface, EveryFileDecompressesToItsSource) {
    // sodium_init returns 1 when the library was already set up, which is as good as 0; only a
    // negative value is a failure.
    ASSERT_EQ(sodium_init() >= 0, true);
    const std::filesystem::path root = VT_WEB_ROOT;
    const auto& table = *app_lib::embedded_web().assets;
    std::set<std::string> on_disk;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        // The build note is read by the packer, not served.
        if (e.is_regular_file() && e.path().filename() != "vt-build.json") {
            // Builds the same form the table uses, a leading slash and forward slashes, so that
            // the two sets can be compared directly.
            on_disk.insert("/" + std::filesystem::relative(e.path(), root).generic_string());
        }
    }
    std::set<std::string> embedded;
    for (const auto& entry : table.entries()) {
        SCOPED_TRACE(std::string(entry.path));
        embedded.insert(std::string(entry.path));
        auto bytes = table.get(entry.path);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        // The leading slash has to go: joining root with an absolute path would drop root and read
        // from the top of the file system.
        std::string source = read_file(root / std::string(entry.path.substr(1)));
        EXPECT_EQ(text_of(*bytes), source);
        EXPECT_EQ(entry.sha256, sha256_hex(source));
    }
    EXPECT_EQ(embedded, on_disk);
    EXPECT_TRUE(app_lib::embedded_web().dev_url.empty()) << "a production build carries no development server";
}

// The document's policy is the production policy with the hash of each inline script in
// script-src; other files carry none.
TEST(AssetPacker, TheBuildNoteWidensConnectionsToItsOriginsOnly) {
    // The process id keeps test processes running at the same time apart, and the removal clears
    // what an earlier process with the same id may have left.
    auto dir = std::filesystem::temp_directory_path() / ("vt-pack-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "web");
    std::ofstream(dir / "web/index.html") << "<html><body>x</body></html>";
    // Writes the note, runs the packer on the folder and returns the status from std::system,
    // where 0 means success. for_demo adds the switch that admits plain-HTTP addresses on the
    // loopback.
    auto pack = [&](const std::string& note, bool for_demo = true) {
        std::ofstream(dir / "web/vt-build.json", std::ios::trunc) << note;
        std::string cmd = std::string(VT_ASSET_PACK) + (for_demo ? " --allow-loopback-plain" : "") + " --root " +
                          (dir / "web").string() + " --policy " VT_CSP_POLICY +
                          " --symbol t::web --quality 1 --out-cpp " + (dir / "out.cpp").string() + " --out-h " +
                          (dir / "out.h").string() + " >/dev/null 2>&1";
        // Output of an earlier successful run would otherwise still be there, and the checks that
        // a refused note leaves no file would fail.
        std::filesystem::remove(dir / "out.cpp");
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(pack(R"({"connectOrigins":["http://127.0.0.1:8787","ws://localhost:1234"]})"), 0);
    std::string out = read_file(dir / "out.cpp");
    EXPECT_NE(out.find("connect-src 'self' vt-ipc: https: wss: http://127.0.0.1:8787 ws://localhost:1234;"),
              std::string::npos);
    EXPECT_EQ(out.find("vt-build.json"), std::string::npos) << "the note is not embedded";
    // A media store is both played and fetched.
    ASSERT_EQ(pack(R"({"connectOrigins":["http://127.0.0.1:8787"],"mediaOrigins":["http://127.0.0.1:9001"]})"), 0);
    out = read_file(dir / "out.cpp");
    // The policy is one C++ literal that the packer breaks into lines; read it joined.
    for (std::size_t at; (at = out.find("\"\n\"")) != std::string::npos;) out.erase(at, 3);
    EXPECT_NE(out.find("media-src 'self' blob: data: https: http://127.0.0.1:9001;"), std::string::npos);
    EXPECT_NE(out.find("connect-src 'self' vt-ipc: https: wss: http://127.0.0.1:8787 http://127.0.0.1:9001;"),
              std::string::npos);
    // Each note breaks a rule: a semicolon that would start a directive of its own, a path, a
    // foreign scheme, a malformed port, a string in place of a list, text that isn't JSON, or a
    // plain address beyond the loopback. The last kind is refused even though pack passes the
    // loopback switch here.
    for (const char* bad :
         {R"({"connectOrigins":["http://x; script-src *"]})", R"({"connectOrigins":["http://x/path"]})",
          R"({"connectOrigins":["javascript://x"]})", R"({"connectOrigins":["http://h:99999x"]})",
          R"({"connectOrigins":"http://x"})", R"({"connectOrigins":[],"mediaOrigins":["http://x; media-src *"]})",
          "not json", R"({"connectOrigins":["http://service.example"]})",
          R"({"connectOrigins":["ws://10.0.0.2:1234"]})"}) {
        EXPECT_NE(pack(bad), 0) << bad;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp")) << bad;
    }
    // A release build admits no plain-HTTP address at all, loopback included; TLS ones stay.
    for (const char* plain :
         {R"({"connectOrigins":["http://127.0.0.1:8787"]})", R"({"connectOrigins":["ws://localhost:1234"]})"}) {
        EXPECT_NE(pack(plain, false), 0) << plain;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp")) << plain;
    }
    ASSERT_EQ(pack(R"({"connectOrigins":["https://api.example","wss://collab.example:444"]})", false), 0);
    EXPECT_NE(read_file(dir / "out.cpp")
                  .find("connect-src 'self' vt-ipc: https: wss: https://api.example "
                        "wss://collab.example:444;"),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

// Works out the expected hashes from the page on disk and looks for them in the policy stored with
// the embedded page.
TEST(EmbeddedInterface, TheDocumentPolicyHashesItsInlineScripts) {
    const auto& table = *app_lib::embedded_web().assets;
    const auto* index = table.find("/index.html");
    ASSERT_NE(index, nullptr);
    std::string html = read_file(std::filesystem::path(VT_WEB_ROOT) / "index.html");
    std::string policy(index->policy);
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // policy begins.
    EXPECT_EQ(policy.rfind("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'", 0), 0u) << policy;
    // Plus the services the interface was built for, so a plain-HTTP demo service works too.
    std::string connect = "; connect-src 'self' vt-ipc: https: wss:";
    // With exceptions turned off, a missing or malformed note parses to a discarded value;
    // is_object is then false and the expected list keeps just its fixed part.
    auto note = nlohmann::json::parse(read_file(std::filesystem::path(VT_WEB_ROOT) / "vt-build.json"), nullptr, false);
    if (note.is_object()) {
        for (const auto& o : note["connectOrigins"]) connect += " " + o.get<std::string>();
        if (note.contains("mediaOrigins")) {
            for (const auto& o : note["mediaOrigins"]) connect += " " + o.get<std::string>();
        }
    }
    // The closing semicolon makes the list exact: an origin beyond those in the note, or another
    // order, would fail.
    EXPECT_NE(policy.find(connect + ";"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    std::size_t inline_scripts = 0;
    for (std::size_t pos = 0; (pos = html.find("<script>", pos)) != std::string::npos;) {
        // Skips the 8 characters of the tag. The search matches only a bare script tag, so scripts
        // with attributes, such as those loaded by src, are left out.
        pos += 8;
        std::string script = html.substr(pos, html.find("</script>", pos) - pos);
        unsigned char d[crypto_hash_sha256_BYTES];
        // The hash covers the exact text between the tags, whitespace included, because that is
        // what a browser hashes when it applies the policy.
        crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(script.data()), script.size());
        char b64[sodium_base64_ENCODED_LEN(sizeof d, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(b64, sizeof b64, d, sizeof d, sodium_base64_VARIANT_ORIGINAL);
        std::string source = "'sha256-" + std::string(b64) + "'";
        // Cuts the policy off before style-src, so a hash that stands only in a later directive
        // doesn't count.
        std::string script_src = policy.substr(0, policy.find("; style-src"));
        EXPECT_NE(script_src.find(source), std::string::npos) << source << " not in " << script_src;
        ++inline_scripts;
    }
    // The loop shows that no inline script lacks its hash; the equal count shows that the table
    // lists no extra ones.
    EXPECT_EQ(table.script_hashes("/index.html").size(), inline_scripts);
    for (const auto& entry : table.entries()) {
        if (!entry.path.ends_with(".html")) {
            EXPECT_TRUE(entry.policy.empty()) << entry.path;
        }
    }
}
