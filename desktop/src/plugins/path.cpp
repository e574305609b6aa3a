#include "plugins/path.h"

#include <unistd.h>

#include <filesystem>

#include "vt/fw/args.h"

namespace app_lib::plugins {
namespace {

namespace fs = std::filesystem;
using vt::fw::Answer;
using vt::fw::Invocation;

std::string normalize(const std::string& p) {
    if (p.empty()) return ".";
    std::string n = fs::path(p).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n.empty() ? "." : n;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += "/";
        out += p;
    }
    return normalize(out);
}

std::string strip_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string dirname(const std::string& path) {
    std::string p = strip_trailing_slashes(path);
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return strip_trailing_slashes(p.substr(0, slash));
}

std::string basename(const std::string& path) {
    std::string p = strip_trailing_slashes(path);
    if (p == "/") return "";
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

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

Answer text(vt::Result<std::string> r) { return r ? Answer::value(*r) : Answer::failure(r.error()); }

class PathPlugin final : public vt::fw::Plugin {
public:
    std::string name() const override { return "path"; }

    bool invoke(const vt::fw::AppHandle& app, const std::string& command, Invocation& inv) override {
        if (command == "resolve_directory") {
            auto dir = directory(app, inv);
            auto sub = vt::fw::args::optional_string(inv, "path");
            if (!dir) inv.respond(text(std::move(dir)));
            else if (!sub) inv.respond(Answer::failure(sub.error()));
            else inv.respond(Answer::value(sub->has_value() ? join({*dir, **sub}) : *dir));
        } else if (command == "resolve" || command == "join") {
            auto parts = vt::fw::args::string_list(inv, "paths");
            if (!parts) {
                inv.respond(Answer::failure(parts.error()));
            } else if (command == "join") {
                inv.respond(Answer::value(join(*parts)));
            } else {
                std::vector<std::string> tail;
                for (auto it = parts->rbegin(); it != parts->rend(); ++it) {
                    tail.insert(tail.begin(), *it);
                    if (!it->empty() && it->front() == '/') break;
                }
                if (tail.empty() || tail.front().empty() || tail.front().front() != '/') {
                    std::error_code ec;
                    tail.insert(tail.begin(), fs::current_path(ec).string());
                }
                inv.respond(Answer::value(join(tail)));
            }
        } else if (command == "normalize" || command == "dirname" || command == "extname" ||
                   command == "basename" || command == "is_absolute") {
            auto path = vt::fw::args::string(inv, "path");
            if (!path) {
                inv.respond(Answer::failure(path.error()));
            } else if (command == "normalize") {
                inv.respond(Answer::value(normalize(*path)));
            } else if (command == "dirname") {
                inv.respond(Answer::value(dirname(*path)));
            } else if (command == "extname") {
                inv.respond(Answer::value(extname(*path)));
            } else if (command == "is_absolute") {
                inv.respond(Answer::value(!path->empty() && path->front() == '/'));
            } else {
                auto ext = vt::fw::args::optional_string(inv, "ext");
                if (!ext) {
                    inv.respond(Answer::failure(ext.error()));
                    return true;
                }
                std::string name = basename(*path);
                if (ext->has_value() && !(*ext)->empty()) {
                    std::string suffix = (**ext).front() == '.' ? **ext : "." + **ext;
                    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                        name.resize(name.size() - suffix.size());
                    }
                }
                inv.respond(Answer::value(name));
            }
        } else {
            return false;
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<vt::fw::Plugin> make_path_plugin() { return std::make_unique<PathPlugin>(); }

}  // namespace app_lib::plugins
