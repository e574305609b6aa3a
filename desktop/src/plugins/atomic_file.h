#pragma once
// Whole-file reads and writes inside one directory that a crash cannot leave half-written: a
// write goes to a temporary file beside the target, is flushed to disk and then renamed over it.
// Names are single path components and are never followed through symbolic links.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vt/fw/result.h"

namespace app_lib::plugins {

// Creates the directory (mode 0700 for the last component when it is new) and its parents.
vt::Result<void> ensure_private_dir(const std::filesystem::path& dir);

// Replaces dir/name with `bytes` (temp + fsync + rename + fsync of the directory) with `mode`.
vt::Result<void> write_atomically(const std::filesystem::path& dir, std::string_view name, std::string_view bytes,
                                  unsigned mode);

// The content of dir/name, or nullopt when it does not exist. A link, a non-regular file or a
// file larger than `max_bytes` is an error.
vt::Result<std::optional<std::string>> read_whole(const std::filesystem::path& dir, std::string_view name,
                                                  std::size_t max_bytes);

// Removes temporary files of `name` left by a process that died while writing.
void remove_stale_temporaries(const std::filesystem::path& dir, std::string_view name);

}  // namespace app_lib::plugins
