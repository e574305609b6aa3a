#pragma once
// The application's embedded interface pointed at a test's own services: a copy of the asset
// table in which the API origin the interface was built against is replaced by the test's, and
// whose document policy admits the test's loopback origins the way a demo build's policy admits
// the demo service. The production table and its policy are left as they are.
#include <memory>
#include <string>
#include <vector>

#include "vt/fw/result.h"
#include "vt/fw/webkitgtk/asset_table.h"

namespace vt_test {

struct Retarget {
    std::string api_origin;                    // "http://127.0.0.1:PORT" in place of the built one
    std::vector<std::string> connect_origins;  // added to connect-src (the part store, the file store)
    std::vector<std::string> media_origins;    // added to media-src (the file store)
};

class RetargetedWeb {
public:
    // Fails when the build names no API address or an HTML entry would change (its inline
    // script hashes would no longer hold).
    static vt::Result<std::unique_ptr<RetargetedWeb>> make(const vt::fw::EmbeddedWeb& web, const Retarget& target);

    vt::fw::EmbeddedWeb web() const { return {table_.get(), {}, {}}; }
    // The API origin the interface was built against.
    const std::string& built_api_origin() const { return built_origin_; }

private:
    struct Entry {
        std::string path, compressed, sha256, policy, script_hashes;
        std::uint64_t size = 0;
    };
    std::vector<Entry> owned_;
    std::vector<vt::fw::AssetEntry> entries_;
    std::unique_ptr<vt::fw::AssetTable> table_;
    std::string built_origin_;
};

}  // namespace vt_test
