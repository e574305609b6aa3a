#pragma once
#include <atomic>
#include <functional>
#include <optional>

#include "command_spec.h"
#include "updater/update_client.h"
#include "vt/fw/guarded.h"

namespace app_lib::updater {

inline constexpr const char* kTarget = "app_lib::updater";

// Changes the settings the configuration gives the facility (tests point it at their server).
using SettingsAdjuster = std::function<void(UpdateSettings&)>;

struct PendingUpdate {
    explicit PendingUpdate(SettingsAdjuster adjust = {}) : adjust_settings(std::move(adjust)) {}

    // Replaces the pending update; a poisoned lock replaces nothing and answers the error text.
    std::optional<std::string> store(std::optional<UpdateRecord> record);
    // A copy of the pending update (which stays in place), or the poisoned-lock text.
    std::variant<std::optional<UpdateRecord>, std::string> cloned();

    vt::Guarded<std::optional<UpdateRecord>> update;
    std::atomic<bool> installing{false};
    const SettingsAdjuster adjust_settings;
};

struct RecordingActivity {
    std::atomic<bool> active{false};
};

// The one word the interface gets for a facility error; the cause goes to the warn log.
std::string coarse_error(const UpdateError& error);

CommandTable commands();  // check_for_update, install_update, set_recording_active

}  // namespace app_lib::updater
