#pragma once
// The framework's path commands ("plugin:path|..."), POSIX rules:
//   resolve_directory {directory, path?}  directory: "home", "download", "document", "desktop",
//                                         "appData", "appLog" or "temp"; path is joined below it
//   resolve {paths}        an absolute path (from the last absolute entry, else the host's
//                          working folder), normalised
//   normalize {path}, join {paths}, dirname {path}, extname {path}, basename {path, ext?},
//   is_absolute {path}
// They compute names only; none touches the disk.
#include <memory>

#include "vt/fw/app.h"

namespace app_lib::plugins {

std::unique_ptr<vt::fw::Plugin> make_path_plugin();

}  // namespace app_lib::plugins
