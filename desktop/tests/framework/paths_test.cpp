/*
 * Resolves the application's folders from an injected environment lookup, so each test states
 * exactly which variables the resolver is given.
 */
#include <gtest/gtest.h>

#include <map>

#include "vt/fw/paths.h"

namespace {
vt::fw::EnvLookup env_of(std::map<std::string, std::string> m) {
    // The map is captured by value because m ends with this call while the lookup lives on.
    return [m](const std::string& k) -> std::optional<std::string> {
        auto it = m.find(k);
        if (it == m.end()) return std::nullopt;
        return it->second;
    };
}
}  // namespace

TEST(Paths, LinuxLocationsAndOverrides) {
    auto p = vt::fw::Paths::resolve("com.vantrel.desktop", env_of({{"HOME", "/home/u"}}));
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->app_data, "/home/u/.local/share/com.vantrel.desktop");
    EXPECT_EQ(p->app_log, "/home/u/.local/state/com.vantrel.desktop/logs");
    EXPECT_EQ(p->downloads, std::filesystem::path("/home/u/Downloads"));

    // The relative XDG_STATE_HOME falls back to the folder under HOME. The documents folder counts
    // as HOME although only HOME is written with a trailing slash.
    auto q = vt::fw::Paths::resolve("id", env_of({{"HOME", "/home/u/"},
                                                  {"XDG_DATA_HOME", "/tmp/d"},
                                                  {"XDG_STATE_HOME", "relative/ignored"},
                                                  {"XDG_DOWNLOAD_DIR", "/srv/dl/"},
                                                  {"XDG_DOCUMENTS_DIR", "/home/u"},
                                                  {"XDG_DESKTOP_DIR", "/"}}));
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q->app_data, "/tmp/d/id");
    EXPECT_EQ(q->app_log, "/home/u/.local/state/id/logs");
    EXPECT_EQ(q->downloads, std::filesystem::path("/srv/dl"));
    EXPECT_FALSE(q->documents.has_value()) << "a folder equal to $HOME is no export root";
    EXPECT_FALSE(q->desktop.has_value()) << "/ is no export root";

    // With no HOME to build on, resolving fails instead of returning partial paths.
    EXPECT_FALSE(vt::fw::Paths::resolve("id", env_of({})).ok());
}
