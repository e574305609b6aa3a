// Free space on Linux from statvfs. Linux has no system-wide "low on space"
// state, so the volume counts as low when less than 5 % of it and less than
// 2 GiB are left to unprivileged users: a small volume is not low merely for
// being small, and a large one is not low while gigabytes remain.
#pragma once

#include <cstdint>

#include "platform/capture_services.h"

namespace vt::capture {

bool isVolumeLowOnSpace(uint64_t totalBytes, uint64_t availableBytes);

class StatvfsDiskSpace final : public DiskSpace {
public:
    std::optional<DiskSpaceSnapshot> snapshot(const std::string& path) override;
};

}  // namespace vt::capture
