// vt-asset-pack: turns a web build folder into a C++ source that embeds every file brotli-
// compressed, with the SHA-256 of each file and, for HTML documents, the content-security
// policy with the hashes of the document's inline scripts appended to script-src.
//
//   vt-asset-pack --root DIR --policy FILE --symbol ns::name --out-cpp FILE --out-h FILE
//                 [--quality 0-11] [--dev-url URL] [--allow-loopback-plain]
//
// The interface's build note may widen connect-src to the services it was built for: https:
// and wss: origins always, plain http: and ws: ones on the loopback host only with
// --allow-loopback-plain (builds for the local demo service and the tests).
// The policy file holds {"production": [[directive, source...], ...], "development": [...]}.
// The development policy and URL are written out only when --dev-url is given.
#include <brotli/encode.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hex.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path root, policy_file, out_cpp, out_h;
    std::string symbol, dev_url;
    int quality = BROTLI_MAX_QUALITY;
    bool allow_loopback_plain = false;
};

struct File {
    std::string key;  // "/index.html"
    fs::path source;
    std::string bytes;
    std::string compressed;
    std::string sha256_hex;
    std::vector<std::string> script_hashes;
    std::string policy;
};

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "vt-asset-pack: %s\n", why.c_str());
    std::exit(1);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) die("cannot read " + p.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_if_changed(const fs::path& p, const std::string& text) {
    // Keeps the timestamp when nothing changed, so dependants do not rebuild.
    std::error_code ec;
    if (fs::exists(p, ec)) {
        std::ifstream in(p, std::ios::binary);
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text) return;
    }
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) die("cannot write " + p.string());
}

std::string sha256(const std::string& data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::string base64(const std::string& raw) {
    std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The texts of the inline <script> elements of an HTML document, byte for byte.
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> out;
    const std::string low = lower(html);
    std::size_t pos = 0;
    while ((pos = low.find("<script", pos)) != std::string::npos) {
        std::size_t i = pos + 7;
        if (i < low.size() && !(std::isspace(static_cast<unsigned char>(low[i])) || low[i] == '>')) {
            pos = i;
            continue;
        }
        // Walk the start tag, honouring quoted attribute values, and collect attribute names.
        bool has_src = false;
        char quote = 0;
        std::string name;
        bool in_name = false;
        for (; i < low.size(); ++i) {
            char c = low[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                continue;
            }
            if (c == '>') break;
            bool name_char = !std::isspace(static_cast<unsigned char>(c)) && c != '=' && c != '/';
            if (name_char && !in_name) {
                name.clear();
                in_name = true;
            }
            if (name_char) name.push_back(c);
            if (!name_char && in_name) {
                in_name = false;
                if (name == "src") has_src = true;
            }
        }
        if (in_name && name == "src") has_src = true;
        if (i >= low.size()) break;
        std::size_t body = i + 1;
        std::size_t end = low.find("</script", body);
        if (end == std::string::npos) break;
        if (!has_src) out.push_back(html.substr(body, end - body));
        pos = end + 8;
    }
    return out;
}

// The interface's build names the services it was configured with in this file; it is read
// here and not embedded.
constexpr const char* kBuildNote = "vt-build.json";

// "scheme://host[:port]" with a web or socket scheme, and nothing a policy could read as more.
bool plain_origin(const std::string& o) {
    std::size_t sep = o.find("://");
    if (sep == std::string::npos) return false;
    std::string scheme = o.substr(0, sep);
    if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss") return false;
    std::string rest = o.substr(sep + 3);
    std::size_t colon = rest.find(':');
    std::string host = rest.substr(0, colon);
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    }
    if (colon == std::string::npos) return true;
    std::string port = rest.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The loopback host by name or address: what the local demo service and the tests listen on.
bool loopback_origin(const std::string& o) {
    std::string rest = o.substr(o.find("://") + 3);
    std::string host = rest.substr(0, rest.find(':'));
    return host == "127.0.0.1" || host == "localhost";
}

// The origins the note lists under `key` (an absent key lists none, unless it is required).
// A release build reaches its services over TLS only: a plain http: or ws: origin is admitted
// only on the loopback host, and only in a build made for the demo or the tests.
std::vector<std::string> build_note_origins(const fs::path& root, bool allow_loopback_plain,
                                            const char* key = "connectOrigins", bool required = true) {
    std::vector<std::string> out;
    fs::path note = root / kBuildNote;
    if (!fs::exists(note)) return out;
    auto bytes = read_file(note);
    nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) die("cannot read " + note.string());
    if (!j.contains(key) && !required) return out;
    if (!j.contains(key) || !j[key].is_array()) die("cannot read " + note.string());
    for (const auto& o : j[key]) {
        if (!o.is_string() || !plain_origin(o.get<std::string>()))
            die(note.string() + " names something that is not an origin");
        const std::string& origin = o.get_ref<const std::string&>();
        bool plain = origin.rfind("http://", 0) == 0 || origin.rfind("ws://", 0) == 0;
        if (plain && !(allow_loopback_plain && loopback_origin(origin))) {
            die(note.string() + " names the plain-HTTP service address " + origin +
                (allow_loopback_plain ? "; only the loopback host may be reached without TLS"
                                      : "; a release build reaches its services over https: and wss: only (a build for "
                                        "the demo or the tests admits the loopback host with "
                                        "-DVT_LOOPBACK_SERVICES=ON)"));
        }
        if (std::find(out.begin(), out.end(), o.get<std::string>()) == out.end()) out.push_back(o.get<std::string>());
    }
    return out;
}

std::string policy_text(const nlohmann::json& directives, const std::vector<std::string>& script_hashes,
                        const std::vector<std::string>& connect_origins = {},
                        const std::vector<std::string>& media_origins = {}) {
    std::string out;
    bool script_src_seen = false;
    for (const auto& d : directives) {
        if (!d.is_array() || d.empty()) die("a policy directive must be [name, source...]");
        std::string name = d[0].get<std::string>();
        std::string line = name;
        for (std::size_t i = 1; i < d.size(); ++i) line += " " + d[i].get<std::string>();
        if (name == "connect-src") {
            for (const auto& o : connect_origins) line += " " + o;
        }
        if (name == "media-src") {
            for (const auto& o : media_origins) line += " " + o;
        }
        if (name == "script-src") {
            script_src_seen = true;
            // A hash would switch 'unsafe-inline' off, so a policy that allows inline script
            // stays as written.
            bool inline_allowed = std::find(d.begin(), d.end(), "'unsafe-inline'") != d.end();
            if (!inline_allowed) {
                for (const auto& h : script_hashes) line += " " + h;
            }
        }
        if (!out.empty()) out += "; ";
        out += line;
    }
    if (!script_src_seen && !script_hashes.empty()) die("the policy has no script-src for the inline script hashes");
    return out;
}

void compress(File& f, int quality) {
    std::size_t size = BrotliEncoderMaxCompressedSize(f.bytes.size());
    if (size == 0) size = f.bytes.size() + 1024;
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, f.bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(f.bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        die("brotli failed on " + f.source.string());
    }
    out.resize(size);
    f.compressed = std::move(out);
}

// A C++ string literal; octal escapes are always three digits so a following digit is never
// swallowed.
void append_literal(std::string& out, std::string_view data) {
    out += '"';
    std::size_t column = 0;
    for (unsigned char c : data) {
        if (column > 160) {
            out += "\"\n\"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
            ++column;
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
            column += 4;
        }
    }
    out += '"';
}

std::string literal(std::string_view data) {
    std::string out;
    append_literal(out, data);
    return out;
}

std::vector<std::string> split_symbol(const std::string& symbol) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto pos = symbol.find("::", start);
        parts.push_back(symbol.substr(start, pos - start));
        if (pos == std::string::npos) break;
        start = pos + 2;
    }
    for (const auto& p : parts) {
        if (p.empty()) die("bad symbol " + symbol);
    }
    return parts;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) die("missing value after " + a);
            return argv[++i];
        };
        if (a == "--root")
            o.root = next();
        else if (a == "--policy")
            o.policy_file = next();
        else if (a == "--symbol")
            o.symbol = next();
        else if (a == "--out-cpp")
            o.out_cpp = next();
        else if (a == "--out-h")
            o.out_h = next();
        else if (a == "--dev-url")
            o.dev_url = next();
        else if (a == "--allow-loopback-plain")
            o.allow_loopback_plain = true;
        else if (a == "--quality")
            o.quality = std::stoi(next());
        else
            die("unknown argument " + a);
    }
    if (o.root.empty() || o.policy_file.empty() || o.symbol.empty() || o.out_cpp.empty() || o.out_h.empty()) {
        die("usage: vt-asset-pack --root DIR --policy FILE --symbol ns::name --out-cpp FILE --out-h FILE "
            "[--quality N] [--dev-url URL] [--allow-loopback-plain]");
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt = parse(argc, argv);
    if (sodium_init() < 0) die("libsodium cannot start");

    nlohmann::json policies = nlohmann::json::parse(read_file(opt.policy_file), nullptr, false);
    if (policies.is_discarded() || !policies.contains("production")) die("cannot parse " + opt.policy_file.string());

    // Media storage (the demo's loopback file store) is played and also fetched whole (the waveform).
    const std::vector<std::string> media_origins =
        build_note_origins(opt.root, opt.allow_loopback_plain, "mediaOrigins", false);
    std::vector<std::string> connect_origins = build_note_origins(opt.root, opt.allow_loopback_plain);
    for (const auto& o : media_origins) {
        if (std::find(connect_origins.begin(), connect_origins.end(), o) == connect_origins.end())
            connect_origins.push_back(o);
    }
    std::vector<File> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(opt.root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path() == opt.root / kBuildNote) continue;
        File f;
        f.source = it->path();
        f.key = "/" + fs::relative(it->path(), opt.root).generic_string();
        files.push_back(std::move(f));
    }
    if (ec) die("cannot list " + opt.root.string() + ": " + ec.message());
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
    if (files.empty()) die(opt.root.string() + " holds no files");

    for (auto& f : files) {
        f.bytes = read_file(f.source);
        f.sha256_hex = vt::fw::wk::hex(sha256(f.bytes));
        if (f.key.size() >= 5 && f.key.compare(f.key.size() - 5, 5, ".html") == 0) {
            for (const auto& s : inline_scripts(f.bytes))
                f.script_hashes.push_back("'sha256-" + base64(sha256(s)) + "'");
            f.policy = policy_text(policies["production"], f.script_hashes, connect_origins, media_origins);
        }
    }

    // Brotli at its best quality is slow on large bundles; compress files side by side.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    unsigned n = std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));
    for (unsigned t = 0; t < n; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < files.size();) compress(files[i], opt.quality);
        });
    }
    for (auto& w : workers) w.join();

    auto parts = split_symbol(opt.symbol);
    std::string fn = parts.back();
    parts.pop_back();
    std::string ns_open, ns_close;
    for (const auto& p : parts) {
        ns_open += "namespace " + p + " {\n";
        ns_close += "}  // namespace " + p + "\n";
    }

    std::string h =
        "#pragma once\n// Generated by vt-asset-pack; do not edit.\n#include \"vt/fw/webkitgtk/asset_table.h\"\n\n" +
        ns_open + "const vt::fw::EmbeddedWeb& " + fn + "();\n" + ns_close;

    std::string cpp;
    cpp += "// Generated by vt-asset-pack from the web build; do not edit.\n";
    cpp += "#include \"" + opt.out_h.filename().string() + "\"\n\nnamespace {\n";
    std::uint64_t total = 0, total_compressed = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        cpp += "constexpr char kData" + std::to_string(i) + "[] =\n";
        append_literal(cpp, files[i].compressed);
        cpp += ";\n";
        total += files[i].bytes.size();
        total_compressed += files[i].compressed.size();
    }
    cpp += "constexpr vt::fw::AssetEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const File& f = files[i];
        std::string joined;
        for (const auto& s : f.script_hashes) joined += (joined.empty() ? "" : " ") + s;
        cpp += "    {" + literal(f.key) + ", {kData" + std::to_string(i) + ", " + std::to_string(f.compressed.size()) +
               "}, " + std::to_string(f.bytes.size()) + "u, " + literal(f.sha256_hex) + ", " + literal(f.policy) +
               ", " + literal(joined) + "},\n";
    }
    cpp += "};\n}  // namespace\n\n" + ns_open;
    cpp += "const vt::fw::EmbeddedWeb& " + fn + "() {\n";
    cpp += "    static const vt::fw::AssetTable table(kEntries);\n";
    std::string dev_url = "{}", dev_policy = "{}";
    if (!opt.dev_url.empty()) {
        if (!policies.contains("development")) die("a development build needs a development policy");
        dev_url = literal(opt.dev_url);
        dev_policy = literal(policy_text(policies["development"], {}));
    }
    cpp += "    static const vt::fw::EmbeddedWeb web{&table, " + dev_url + ", " + dev_policy + "};\n";
    cpp += "    return web;\n}\n" + ns_close;

    write_if_changed(opt.out_h, h);
    write_if_changed(opt.out_cpp, cpp);
    std::printf("vt-asset-pack: %zu files, %llu bytes, %llu compressed\n", files.size(),
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(total_compressed));
    return 0;
}
