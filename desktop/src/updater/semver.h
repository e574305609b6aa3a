#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]) and their precedence, for deciding
// whether a published version is newer than the running one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app_lib::updater {

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release

    // Build metadata is accepted and ignored: it takes no part in precedence.
    static std::optional<Version> parse(std::string_view text);
};

// <0, 0 or >0 as `a` has lower, equal or higher precedence than `b`.
int compare(const Version& a, const Version& b);

}  // namespace app_lib::updater
