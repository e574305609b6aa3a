#include "plugins/confined_path.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app_lib::plugins {
namespace fs = std::filesystem;

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

std::optional<std::string> real_path(const std::string& p) {
    char buf[PATH_MAX];
    if (!::realpath(p.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

bool is_within(const std::string& inner, const std::string& root) {
    return inner == root ||
           (inner.size() > root.size() && inner.compare(0, root.size(), root) == 0 && inner[root.size()] == '/');
}

std::string refused(const std::string& path, const std::string& why) {
    return "Not allowed to write " + path + ": " + why;
}

// Opens every folder from "/" down to `real_dir` (already free of links) without following a
// link, so a folder swapped for a link after the check is refused rather than followed.
vt::Result<UniqueFd> open_dir_without_links(const std::string& real_dir) {
    UniqueFd dir(::open("/", O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    if (dir.get() < 0) return vt::err(std::string("Cannot open /: ") + std::strerror(errno));
    std::size_t start = 1;
    while (start < real_dir.size()) {
        std::size_t end = real_dir.find('/', start);
        if (end == std::string::npos) end = real_dir.size();
        std::string part = real_dir.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        UniqueFd next(::openat(dir.get(), part.c_str(), O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) return vt::err("the folder changed while it was opened");
        dir = std::move(next);
    }
    return dir;
}

}  // namespace

std::vector<fs::path> scope_roots(const std::vector<const capabilities::Scope*>& scopes, const vt::fw::Paths& paths) {
    std::vector<fs::path> roots;
    for (const auto* scope : scopes) {
        for (const auto& entry : scope->allow) {
            if (!entry.contains("path") || !entry["path"].is_string()) continue;
            std::string pattern = entry["path"].get<std::string>();
            const std::optional<fs::path>* folder = nullptr;
            if (pattern == "$DOWNLOAD/**")
                folder = &paths.downloads;
            else if (pattern == "$DOCUMENT/**")
                folder = &paths.documents;
            else if (pattern == "$DESKTOP/**")
                folder = &paths.desktop;
            if (folder && folder->has_value()) roots.push_back(**folder);
        }
    }
    return roots;
}

vt::Result<UniqueFd> open_confined_for_write(const std::string& path, const std::vector<fs::path>& roots,
                                             const fs::path& home, WriteMode mode) {
    // Such a path is not repeated in the answer.
    if (path.find('\0') != std::string::npos)
        return vt::err("Not allowed to write a path that contains a NUL character");
    if (path.size() > 4096) return vt::err("Not allowed to write a path longer than 4096 bytes");
    if (path.empty() || path.front() != '/') return vt::err(refused(path, "the path must be absolute"));
    // Normalise by components: "." and empty parts go, ".." is refused outright rather than
    // resolved, so no spelling of the path can climb out of a folder.
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return vt::err(refused(path, "the path must not contain '..'"));
        parts.push_back(std::move(part));
    }
    if (parts.empty()) return vt::err(refused(path, "the path names no file"));
    std::string name = parts.back();
    std::string parent = "";
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent += "/" + parts[i];
    if (parent.empty()) parent = "/";

    auto parent_real = real_path(parent);
    if (!parent_real) return vt::err("Cannot write " + path + ": the folder " + parent + " does not exist");
    auto home_real = real_path(home.string()).value_or(home.lexically_normal().string());
    bool inside = false;
    for (const auto& root : roots) {
        auto root_real = real_path(root.string());
        if (!root_real || *root_real == "/" || *root_real == home_real) continue;
        if (is_within(*parent_real, *root_real)) {
            inside = true;
            break;
        }
    }
    if (!inside) return vt::err(refused(path, "it is outside the Downloads, Documents and Desktop folders"));

    auto dir = open_dir_without_links(*parent_real);
    if (!dir) return vt::err("Cannot write " + path + ": " + dir.error());
    int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (mode.create_new)
        flags |= O_CREAT | O_EXCL;
    else if (mode.create)
        flags |= O_CREAT;
    if (mode.append) flags |= O_APPEND;
    // O_NONBLOCK: a FIFO planted under the file's name must not hang the writer. Truncation
    // waits until the file is known to be this folder's own.
    UniqueFd file(::openat(dir->get(), name.c_str(), flags, 0666));
    if (file.get() < 0) {
        if (errno == ELOOP) return vt::err(refused(path, "it is a symbolic link"));
        return vt::err("Cannot write " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return vt::err(refused(path, "it is not a regular file"));
    }
    // A second name of the file may lie outside the allowed folders: writing through it would
    // change that file too.
    if (st.st_nlink > 1) return vt::err(refused(path, "it is a hard link to another file"));
    if (!mode.append && mode.truncate && ::ftruncate(file.get(), 0) != 0) {
        return vt::err("Cannot write " + path + ": " + std::strerror(errno));
    }
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

}  // namespace app_lib::plugins
