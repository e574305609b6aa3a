// Duration of a finished movie file.
#pragma once

#include <string>

#include "runtime/media_time.h"

namespace vt::capture {

// The last path component, as a file name for log lines.
std::string lastPathComponent(const std::string& path);

// Milliseconds (with the fraction), or -1 for a file that cannot be loaded as a
// QuickTime/ISO movie or gives no finite duration. Returns within about
// `timeout`, also for a FIFO or a stuck volume; a time-out is logged with the
// file's name only.
double probeMovieDurationMs(const std::string& path, MediaTime timeout);

}  // namespace vt::capture
