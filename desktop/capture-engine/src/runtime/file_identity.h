// Which file a path named when it was created: its device and inode. A file
// that someone put at the same path later has another identity.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vt::capture {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(int fd);

// Unlinks `path` only while it still names the file `identity` (checked first,
// never following a link). False when nothing was removed.
bool removeIfSameFile(const std::string& path, const FileIdentity& identity);

}  // namespace vt::capture
