#pragma once
#include <atomic>
#include <optional>

#include "command_spec.h"
#include "vt/fw/guarded.h"

namespace app_lib::updater {

inline constexpr const char* kTarget = "app_lib::updater";

// An update that the last check found and that install_update may install.
struct UpdateRecord {
    std::string version;
    std::string notes;
    std::string url;
    std::string signature;
};

struct PendingUpdate {
    vt::Guarded<std::optional<UpdateRecord>> update;
    std::atomic<bool> installing{false};
};

struct RecordingActivity {
    std::atomic<bool> active{false};
};

CommandTable commands();  // check_for_update, install_update, set_recording_active

}  // namespace app_lib::updater
