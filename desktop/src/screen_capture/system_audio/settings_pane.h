#pragma once
// Opening the desktop's sound settings, where the user picks what the system audio capture
// hears. Linux has no privacy pane for screen or sound capture; when no known settings program
// is installed nothing opens.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_spec.h"

namespace app_lib::screen_capture::system_audio {

struct SettingsProgram {
    std::string name;  // looked up on the search path
    std::vector<std::string> arguments;
};

// The desktop settings programs tried in order.
const std::vector<SettingsProgram>& settings_programs();

// The executable file `name` in the first directory of `search_path` (":"-separated) that has
// one; names with a "/" are not looked up.
std::optional<std::string> find_program(std::string_view name, std::string_view search_path);

// Starts the first program of `programs` found on `search_path`, without a shell and without
// waiting; a thread reaps it when it ends. The started program's path, if one was.
std::optional<std::string> open_settings_with(const std::vector<SettingsProgram>& programs,
                                              std::string_view search_path);

Answer open_screen_recording_settings(const AppHandle& app, Invocation& invocation);

}  // namespace app_lib::screen_capture::system_audio
