#pragma once
// The web-content extension travels inside the executable; WebKit loads extensions only from a
// directory, so it is written once per version to a private folder of the user.
#include <filesystem>

#include "vt/fw/result.h"

namespace vt::fw::wk {

// The folder holding the extension, written if needed below `runtime_root` (mode 0700).
Result<std::filesystem::path> install_extension(const std::filesystem::path& runtime_root);

}  // namespace vt::fw::wk
