#pragma once
// Opening a file for writing only inside a set of allowed folders. The path is checked after
// normalising it (absolute, no ".."), its folder is resolved through every link and must lie in
// a resolved root, each folder on the way is opened without following links, and the file itself
// is opened relative to that folder, never through a link.
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/capabilities.h"
#include "vt/fw/paths.h"
#include "vt/fw/result.h"

namespace app_lib::plugins {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_ = -1;
};

struct WriteMode {
    bool append = false;
    bool truncate = true;
    bool create = true;
    bool create_new = false;  // fail when the file exists
};

// The folders a scope admits: each {"path": "$DOWNLOAD/**"} entry (likewise $DOCUMENT, $DESKTOP)
// names everything below that folder. Unset folders and entries of any other form admit nothing.
std::vector<std::filesystem::path> scope_roots(const std::vector<const capabilities::Scope*>& scopes,
                                               const vt::fw::Paths& paths);

// A root that resolves to "/" or to the home folder is no root.
vt::Result<UniqueFd> open_confined_for_write(const std::string& path, const std::vector<std::filesystem::path>& roots,
                                             const std::filesystem::path& home, WriteMode mode);

}  // namespace app_lib::plugins
