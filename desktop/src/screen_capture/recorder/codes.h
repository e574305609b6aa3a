#pragma once
// The capture module's status and event codes, read as the host's start errors and the
// state events of the web interface.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen_capture/types.h"

namespace app_lib::screen_capture::recorder::codes {

// Start refused because this process may not capture the screen.
inline constexpr std::string_view kPermissionRequired =
    "Screen Recording permission is required. Enable it in System Settings \u2192 Privacy & Security \u2192 "
    "Screen Recording, then relaunch the app - macOS only applies the grant to a fresh launch.";

// The text before the first "|" of an engine message, or `fallback` when there is no "|".
std::string reason_of(std::string_view message, std::string_view fallback);

// The web interface's event for an engine event code; none for started, finalized and codes
// the host does not know.
std::optional<RecordingStateEvent> state_event_for(std::int32_t code, std::string_view message);

// The structured error for a non-zero status of the engine's start.
StartRecordingError start_error_for(std::int32_t status);

}  // namespace app_lib::screen_capture::recorder::codes
