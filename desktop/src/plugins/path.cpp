/*
 * Computes path strings for a page by POSIX slash rules. Each command row unpacks its arguments
 * from the invocation, hands them to a small string function and wraps the result as an answer, or
 * passes on the argument error. Joining and resolving both end in normalize, so their results
 * carry no "." steps and no trailing slash, while the functions that split a path leave its inner
 * parts as written. Nothing is kept between calls.
 */
#include "plugins/path.h"

#include <unistd.h>

#include <filesystem>

#include "vt/fw/args.h"

namespace app_lib::plugins {
namespace {

namespace fs = std::filesystem;
using vt::fw::Answer;
using vt::fw::Invocation;

// Works on the text alone, so symbolic links are not followed: "a/./b/../c/" becomes "a/c". An
// empty path and one that cancels out, such as "a/..", both give ".".
std::string normalize(const std::string& p) {
    if (p.empty()) return ".";
    std::string n = fs::path(p).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n.empty() ? "." : n;
}

// Empty entries are skipped so they add no stray slash, and a later absolute entry does not
// restart the path: {"a", "", "/b"} builds "a//b" and ends as "a/b". With nothing to join the
// answer is ".".
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += "/";
        out += p;
    }
    return normalize(out);
}

// The size test keeps a lone "/" from shrinking to an empty string.
std::string strip_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b". The cut part is stripped again
// for doubled slashes: "a//b" is cut to "a/" and ends as "a".
std::string dirname(const std::string& path) {
    std::string p = strip_trailing_slashes(path);
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return strip_trailing_slashes(p.substr(0, slash));
}

std::string basename(const std::string& path) {
    std::string p = strip_trailing_slashes(path);
    // The root has no last component, and after stripping it is the one path that still ends in a
    // slash.
    if (p == "/") return "";
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Answers without the dot: "a.tar.gz" gives "gz". A leading dot marks a hidden file and not an
// extension, so ".profile" gives an empty string.
std::string extname(const std::string& path) {
    std::string name = basename(path);
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot + 1);
}

vt::Result<std::string> directory(const vt::fw::AppHandle& app, const Invocation& inv) {
    auto which = vt::fw::args::string(inv, "directory");
    if (!which) return which;
    const vt::fw::Paths& p = app.paths();
    auto optional_dir = [&](const std::optional<fs::path>& d, const char* what) -> vt::Result<std::string> {
        if (!d) return vt::err(std::string("The ") + what + " folder is not set up");
        return d->string();
    };
    if (*which == "home") return p.home.string();
    if (*which == "appData") return p.app_data.string();
    if (*which == "appLog") return p.app_log.string();
    if (*which == "temp") {
        // The error_code overload turns an unusable temporary folder into a failure answer instead
        // of an exception.
        std::error_code ec;
        auto tmp = fs::temp_directory_path(ec);
        if (ec) return vt::err("The temporary folder is not set up");
        return tmp.string();
    }
    if (*which == "download") return optional_dir(p.downloads, "Downloads");
    if (*which == "document") return optional_dir(p.documents, "Documents");
    if (*which == "desktop") return optional_dir(p.desktop, "Desktop");
    return vt::fw::args::invalid(inv, "directory", "unknown directory");
}

// Walks from the last entry back to the nearest absolute one and drops what stands before it:
// {"/a", "b", "/c", "d"} keeps "/c" and "d" and gives "/c/d".
std::string resolved(const std::vector<std::string>& parts) {
    std::vector<std::string> tail;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        tail.insert(tail.begin(), *it);
        if (!it->empty() && it->front() == '/') break;
    }
    // No absolute entry was met, so the working folder goes in front. The empty tests come first
    // because front() needs an element.
    if (tail.empty() || tail.front().empty() || tail.front().front() != '/') {
        std::error_code ec;
        tail.insert(tail.begin(), fs::current_path(ec).string());
    }
    return join(tail);
}

Answer basename_without(const std::string& path, const Invocation& inv) {
    auto ext = vt::fw::args::optional_string(inv, "ext");
    if (!ext) return vt::fw::failure_of(ext);
    std::string name = basename(path);
    if (ext->has_value() && !(*ext)->empty()) {
        // "txt" and ".txt" are both accepted and mean the same suffix.
        std::string suffix = (**ext).front() == '.' ? **ext : "." + **ext;
        // Strictly longer, so a name that is nothing but the suffix stays whole: ".txt" without
        // "txt" is still ".txt", while "a.txt" becomes "a".
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            name.resize(name.size() - suffix.size());
        }
    }
    return Answer::value(name);
}

// A command of one `path` argument.
vt::fw::CommandSpec of_path(std::string name, std::function<Answer(const std::string&, const Invocation&)> body) {
    return {std::move(name), vt::fw::Mode::Sync, [body = std::move(body)](const vt::fw::AppHandle&, Invocation& inv) {
                auto path = vt::fw::args::string(inv, "path");
                return path ? body(*path, inv) : vt::fw::failure_of(path);
            }};
}

// A command of a `paths` list.
vt::fw::CommandSpec of_paths(std::string name, std::string (*body)(const std::vector<std::string>&)) {
    return {std::move(name), vt::fw::Mode::Sync, [body](const vt::fw::AppHandle&, Invocation& inv) {
                auto parts = vt::fw::args::string_list(inv, "paths");
                return parts ? Answer::value(body(*parts)) : vt::fw::failure_of(parts);
            }};
}

class PathPlugin final : public vt::fw::Plugin {
public:
    std::string name() const override { return "path"; }

    vt::fw::CommandTable commands() override {
        // Adapts a plain string function to the body that of_path expects, for commands that need
        // no further argument.
        auto value = [](std::string (*f)(const std::string&)) {
            return [f](const std::string& p, const Invocation&) { return Answer::value(f(p)); };
        };
        return {
            {"resolve_directory", vt::fw::Mode::Sync,
             [](const vt::fw::AppHandle& app, Invocation& inv) {
                 auto dir = directory(app, inv);
                 auto sub = vt::fw::args::optional_string(inv, "path");
                 if (!dir) return vt::fw::failure_of(dir);
                 if (!sub) return vt::fw::failure_of(sub);
                 // Without a sub-path the folder is returned as it stands, not normalised.
                 return Answer::value(sub->has_value() ? join({*dir, **sub}) : *dir);
             }},
            of_paths("resolve", resolved),
            of_paths("join", join),
            of_path("normalize", value(normalize)),
            of_path("dirname", value(dirname)),
            of_path("extname", value(extname)),
            of_path("basename", basename_without),
            of_path("is_absolute", [](const std::string& p,
                                      const Invocation&) { return Answer::value(!p.empty() && p.front() == '/'); }),
        };
    }
};

}  // namespace

std::unique_ptr<vt::fw::Plugin> make_path_plugin() { return std::make_unique<PathPlugin>(); }

}  // namespace app_lib::plugins
