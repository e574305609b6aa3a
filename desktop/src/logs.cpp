#include "logs.h"

#include <filesystem>

namespace app_lib::logs {

vt::Result<void> install_log_file(const AppHandle& app) {
    std::error_code ec;
    std::filesystem::create_directories(app.paths().app_log, ec);
    if (ec) return vt::err(ec.message());
    return {};
}

CommandTable commands() {
    return {main_only("clear_log_files", [](const AppHandle&, Invocation&) { return Answer::null(); })};
}

}  // namespace app_lib::logs
