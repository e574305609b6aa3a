/*
 * Makes a copy of an embedded interface's asset table in which the API origin it was built with is
 * replaced by the test's. Every asset is decompressed first, and the old origin is read from the
 * scripts. Text assets naming it are rewritten, compressed again and given a new size and hash,
 * while HTML documents get only their policy changed. Everything else keeps its original bytes.
 * The result owns its strings, and the new table is built over them last.
 */
#include "retargeted_web.h"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace vt_test {
namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool is_text(std::string_view path) {
    for (const char* ext : {".js", ".mjs", ".css", ".json", ".html", ".svg", ".txt"}) {
        if (ends_with(path, ext)) return true;
    }
    return false;
}

// The search resumes after the inserted text, so a `to` that contains `from` can't loop. `from`
// must not be empty, since an empty string is found at every position.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Looks for the path's slash from beyond the two in "://". Without a path the whole text is
// returned, without a scheme an empty string.
std::string origin_of(const std::string& url) {
    std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    return url.substr(0, url.find('/', scheme + 3));
}

// `size` goes in as the buffer's capacity and comes back as the stream's length. Empty means
// failure, since even empty input compresses to at least one byte.
std::string compress(const std::string& data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::string out(size, '\0');
    // A fast level: the table is made once per test run and only has to be a valid stream.
    if (!BrotliEncoderCompress(4, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        return {};
    out.resize(size);
    return out;
}

std::string sha256_hex(const std::string& data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

// The document policy with the built API origin swapped for the test's, and the test's loopback
// origins added where the interface fetches (connect-src) and plays (media-src) from them.
std::string retarget_policy(std::string_view policy, const std::string& built, const Retarget& t) {
    std::string out;
    std::stringstream directives{std::string(policy)};
    std::string directive;
    while (std::getline(directives, directive, ';')) {
        std::stringstream words(directive);
        std::vector<std::string> tokens;
        // Only a token equal to the built origin is swapped; one with a path after it stays as it
        // is.
        for (std::string w; words >> w;) tokens.push_back(w == built ? t.api_origin : w);
        // A trailing semicolon leaves an empty piece. Skipping it also guarantees the directive
        // name that begin() + 1 steps over.
        if (tokens.empty()) continue;
        auto add = [&](const std::string& origin) {
            if (std::find(tokens.begin() + 1, tokens.end(), origin) == tokens.end()) tokens.push_back(origin);
        };
        if (tokens[0] == "connect-src") {
            // With test origins T (API) and S, "connect-src 'self' B" becomes "connect-src 'self'
            // T S" when B is the built origin. A directive absent from the policy is not created.
            add(t.api_origin);
            for (const auto& o : t.connect_origins) add(o);
        }
        if (tokens[0] == "media-src") {
            for (const auto& o : t.media_origins) add(o);
        }
        if (!out.empty()) out += "; ";
        for (std::size_t i = 0; i < tokens.size(); ++i) out += (i ? " " : "") + tokens[i];
    }
    return out;
}

}  // namespace

vt::Result<std::unique_ptr<RetargetedWeb>> RetargetedWeb::make(const vt::fw::EmbeddedWeb& web, const Retarget& target) {
    if (!web.assets) return vt::err("no interface is embedded");
    if (sodium_init() < 0) return vt::err("libsodium did not start");
    auto out = std::unique_ptr<RetargetedWeb>(new RetargetedWeb());
    std::vector<std::string> bodies;
    // `bodies` keeps the order of the entries, so one index serves both in the loops below.
    for (const auto& e : web.assets->entries()) {
        auto bytes = vt::fw::decompress(e);
        if (!bytes) return vt::err("cannot read " + std::string(e.path) + ": " + bytes.error());
        bodies.emplace_back(bytes->begin(), bytes->end());
    }
    // Vite writes the build's settings into the bundle as an object literal.
    static const std::regex setting(R"(VITE_API_BASE_URL:["'`]([^"'`]+)["'`])");
    // Stops at the first script that yields an origin; that one is then replaced in all text
    // assets.
    for (std::size_t i = 0; i < bodies.size() && out->built_origin_.empty(); ++i) {
        std::smatch m;
        if (ends_with(web.assets->entries()[i].path, ".js") && std::regex_search(bodies[i], m, setting))
            out->built_origin_ = origin_of(m[1].str());
    }
    if (out->built_origin_.empty())
        return vt::err("the embedded interface names no API address (built without VITE_API_BASE_URL?)");

    const auto& entries = web.assets->entries();
    out->owned_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        Entry owned{std::string(e.path),   std::string(e.compressed),    std::string(e.sha256),
                    std::string(e.policy), std::string(e.script_hashes), e.size};
        const bool html = ends_with(e.path, ".html");
        if (is_text(e.path) && bodies[i].find(out->built_origin_) != std::string::npos) {
            if (html) return vt::err(std::string(e.path) + " names the API address; its script hashes would break");
            std::string changed = replace_all(bodies[i], out->built_origin_, target.api_origin);
            owned.compressed = compress(changed);
            if (owned.compressed.empty()) return vt::err("brotli failed on " + owned.path);
            // The size is that of the uncompressed text, and the hash is taken over the same text.
            owned.size = changed.size();
            owned.sha256 = sha256_hex(changed);
        }
        if (html && !owned.policy.empty()) owned.policy = retarget_policy(owned.policy, out->built_origin_, target);
        out->owned_.push_back(std::move(owned));
    }
    // A second pass, once owned_ is complete, so the strings the entries are made from no longer
    // move.
    for (const auto& o : out->owned_)
        out->entries_.push_back({o.path, o.compressed, o.size, o.sha256, o.policy, o.script_hashes});
    out->table_ = std::make_unique<vt::fw::AssetTable>(out->entries_);
    return out;
}

}  // namespace vt_test
