#pragma once
// The web interface compiled into the executable: every file of the web build stored
// brotli-compressed in one table keyed by its path ("/index.html", "/assets/..."), generated at
// build time by vt-asset-pack. HTML entries carry their ready-made content-security policy, with
// the hashes of the document's inline scripts already in script-src.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vt/fw/answer.h"
#include "vt/fw/result.h"

namespace vt::fw {

struct AssetEntry {
    std::string_view path;           // begins with "/"
    std::string_view compressed;     // brotli stream
    std::uint64_t size = 0;          // bytes after decompression
    std::string_view sha256;         // lower-case hex of the uncompressed bytes
    std::string_view policy;         // Content-Security-Policy for HTML entries, else empty
    std::string_view script_hashes;  // "'sha256-...'" sources of the inline scripts, space separated
};

class AssetTable {
public:
    // `entries` must be sorted by path; the table does not own them.
    explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

    const AssetEntry* find(std::string_view key) const;
    // The decompressed bytes; an error when the key is unknown or the stored stream is damaged.
    Result<Bytes> get(std::string_view key) const;
    std::span<const AssetEntry> entries() const { return entries_; }
    std::vector<std::string> script_hashes(std::string_view key) const;

private:
    std::span<const AssetEntry> entries_;
};

// Decompresses one entry and checks that it has exactly the recorded size.
Result<Bytes> decompress(const AssetEntry& entry);

// What the build step produces for one application.
struct EmbeddedWeb {
    const AssetTable* assets = nullptr;
    std::string_view dev_url;     // set only in a development build
    std::string_view dev_policy;  // set only in a development build
};

// ---- serving ----

// Percent-decodes `text`; malformed escapes stay as written, invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text);
// The content type of a file by its extension (".mjs" is JavaScript); application/octet-stream
// when unknown.
std::string_view content_type_for(std::string_view path);

struct ServedAsset {
    std::string key;  // the entry that answered, e.g. "/index.html"
    std::string content_type;
    std::string policy;  // the Content-Security-Policy header, HTML only
    Bytes body;
};

// Answers a request path of the asset scheme: query and fragment dropped, percent-decoded, then
// the file itself, the path + ".html", the path + "/index.html", and finally "/index.html", so
// that every route of the interface starts the interface. `policy_override`, when set, replaces
// the policies stored with HTML entries (the development policy).
Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                std::string_view policy_override = {});

}  // namespace vt::fw
