#pragma once
// The desktop entry that makes the system hand links of the application's schemes to this host:
// <identifier>.desktop in the user's applications folder (${XDG_DATA_HOME}/applications), with
// MimeType=x-scheme-handler/<scheme>; for each scheme and Exec naming the running executable.
#include <filesystem>
#include <string>
#include <vector>

#include "vt/fw/app.h"

namespace app_lib::plugins {

// The entry's text; an executable path that the Exec line cannot carry safely is an error.
vt::Result<std::string> scheme_handler_entry(const std::string& product_name, const std::string& executable,
                                             const std::vector<std::string>& schemes);

// Writes the entry for /proc/self/exe when its text differs from what is there.
vt::Result<void> install_scheme_handler(const std::filesystem::path& applications_dir, const vt::fw::Context& context,
                                        const std::vector<std::string>& schemes);

}  // namespace app_lib::plugins
