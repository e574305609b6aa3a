/*
 * Measures the free space of the volume that holds a path and judges whether it is low.
 */
#include "platform/linux/statvfs_disk_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <limits>

namespace vt::capture {

bool isVolumeLowOnSpace(uint64_t totalBytes, uint64_t availableBytes) {
    constexpr uint64_t kLowBytes = uint64_t{2} << 30;
    // With 1 GiB left, a 30 GiB volume is low but a 20 GiB one is not. The first test keeps the
    // multiplication below 40 GiB, so it cannot overflow.
    return availableBytes < kLowBytes && availableBytes * 20 < totalBytes;
}

std::optional<DiskSpaceSnapshot> StatvfsDiskSpace::snapshot(const std::string& path) {
    struct stat st {};
    std::string directory = path;
    // A file, existing or not, is measured through its parent: "/a/b" uses "/a", "/b" uses "/" and
    // "b" uses ".".
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const size_t slash = path.rfind('/');
        directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    }
    struct statvfs vfs {};
    if (::statvfs(directory.c_str(), &vfs) != 0) return std::nullopt;
    const uint64_t available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    const uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    const auto clamped = static_cast<int64_t>(std::min<uint64_t>(available, std::numeric_limits<int64_t>::max()));
    return DiskSpaceSnapshot{clamped, isVolumeLowOnSpace(total, available)};
}

}  // namespace vt::capture
