/*
 * Parses semantic versions strictly and orders them by precedence. Parsing cuts the text from the
 * right, first build metadata, then the pre-release, and what is left must be exactly three
 * numbers; a malformed part makes the whole result empty. The comparison relies on what parsing
 * guarantees, above all that numeric identifiers have no leading zeros.
 */
#include "updater/semver.h"

#include <algorithm>
#include <charconv>

namespace app_lib::updater {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A numeric part without leading zeros that fits 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        auto at = s.find(sep, start);
        // Empty pieces are kept, so 1..2 gives 1, an empty piece and 2, and the callers' checks
        // reject it.
        out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
    // Must come before the search for a hyphen, since build metadata may contain one, as in
    // 1.0.0+a-b.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.')) {
            if (!identifier_chars(id)) return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    Version v;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        for (auto id : split(text.substr(dash + 1), '.')) {
            // rc.01 is refused for its leading zero, while 0a is fine because it is not purely
            // digits.
            if (!identifier_chars(id) || (all_digits(id) && !number(id))) return std::nullopt;
            v.prerelease.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

int compare(const Version& a, const Version& b) {
    auto three_way = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (int c = three_way(a.major, b.major)) return c;
    if (int c = three_way(a.minor, b.minor)) return c;
    if (int c = three_way(a.patch, b.patch)) return c;
    // A release outranks any of its pre-releases.
    if (a.prerelease.empty() || b.prerelease.empty()) {
        // 1.0.0 against 1.0.0-rc.1 compares 1 with 0 and gives 1; two releases give 0.
        return three_way(a.prerelease.empty() ? 1 : 0, b.prerelease.empty() ? 1 : 0);
    }
    for (std::size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
        const auto &x = a.prerelease[i], &y = b.prerelease[i];
        bool xn = all_digits(x), yn = all_digits(y);
        int c = 0;
        if (xn && yn) {
            // Without leading zeros the longer number is the larger, so 9 ranks below 10; at equal
            // length, text order is numeric order.
            c = x.size() != y.size() ? three_way(x.size(), y.size()) : three_way(x.compare(y), 0);
        } else if (xn != yn) {
            c = xn ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
        } else {
            c = three_way(x.compare(y), 0);
        }
        if (c) return c;
    }
    // All shared identifiers are equal here, so the longer list wins: alpha ranks below alpha.1.
    return three_way(a.prerelease.size(), b.prerelease.size());
}

}  // namespace app_lib::updater
