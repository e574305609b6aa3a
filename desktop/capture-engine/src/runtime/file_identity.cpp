/*
 * Takes a file's device and inode from an open descriptor, and later unlinks a path only if lstat
 * finds a regular file there with the same pair.
 */
#include "runtime/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vt::capture {

std::optional<FileIdentity> identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

bool removeIfSameFile(const std::string& path, const FileIdentity& identity) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (FileIdentity{st.st_dev, st.st_ino} != identity) return false;
    return ::unlink(path.c_str()) == 0;
}

}  // namespace vt::capture
