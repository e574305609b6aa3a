/*
 * Turns a recording id into its file path under the application data directory, refusing a
 * malformed id before any path is built.
 */
#include "screen_capture/recorder/paths.h"

#include <sys/stat.h>

namespace app_lib::screen_capture::recorder {

bool is_valid_recording_id(std::string_view id) {
    if (id.empty() || id.size() > 80) return false;
    for (char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

vt::Result<std::filesystem::path> recordings_dir(const vt::fw::AppHandle& app) {
    const auto& data = app.paths().app_data;
    if (data.empty()) return vt::err("Cannot resolve app data dir: the application data directory is not set");
    return data / "recordings";
}

vt::Result<std::filesystem::path> recording_path(const vt::fw::AppHandle& app, std::string_view id) {
    // The id becomes a file name, so this check must come first: without slashes or dots it cannot
    // lead out of the folder.
    if (!is_valid_recording_id(id)) return vt::err("Invalid recording id: " + std::string(id));
    auto dir = recordings_dir(app);
    if (!dir) return dir;
    auto path = *dir / (std::string(id) + ".mov");
    // lstat looks at the link itself; stat would follow it and fail on a dangling one.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        return vt::err("Recording path is a symlink: " + std::string(id));
    }
    return path;
}

}  // namespace app_lib::screen_capture::recorder
