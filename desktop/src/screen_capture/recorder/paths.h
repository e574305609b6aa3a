#pragma once
// Where recordings live: one file "<id>.mov" per recording id in the "recordings" folder of
// the application data directory.
#include <filesystem>
#include <string_view>

#include "vt/fw/app.h"

namespace app_lib::screen_capture::recorder {

// 1 to 80 bytes, each an ASCII letter, digit or "-".
bool is_valid_recording_id(std::string_view id);

vt::Result<std::filesystem::path> recordings_dir(const vt::fw::AppHandle& app);

// The file of `id`; refuses an invalid id and a path that is a symbolic link (dangling too).
// Whether the file exists is the caller's business.
vt::Result<std::filesystem::path> recording_path(const vt::fw::AppHandle& app, std::string_view id);

}  // namespace app_lib::screen_capture::recorder
