#pragma once
// The recorder's managed state. Two mutexes, always taken in this order when both are needed:
// `session` (the recorder handle and the running flag), then `active_identity` (id and file of
// the recording in progress); the settling registry's lock comes last. A lock whose holder
// failed is taken over and used as it was left. Engine callbacks take none of them.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "screen_capture/recorder/clocks.h"
#include "screen_capture/recorder/engine.h"
#include "screen_capture/recorder/engine_bridge.h"
#include "screen_capture/recorder/preview.h"
#include "screen_capture/recorder/settling.h"
#include "vt/fw/app.h"
#include "vt/fw/guarded.h"

namespace app_lib::screen_capture::recorder {

inline constexpr const char* kTarget = "app_lib::screen_capture::recorder";
inline constexpr std::chrono::seconds kExitWaitLimit{30};

struct RecorderSession {
    engine_bridge::ScreenRecorder recorder;
    // Set after the engine started, cleared by finish, cancel and the exit finalisation.
    bool active = false;
};

struct ActiveRecordingIdentity {
    std::string id;
    std::filesystem::path path;
};

class ScreenRecorderState {
public:
    static std::shared_ptr<ScreenRecorderState> create(RecorderPlatform platform = {});
    explicit ScreenRecorderState(RecorderPlatform platform);
    // Stops a recording that is still running, then forgets its identity.
    ~ScreenRecorderState();
    ScreenRecorderState(const ScreenRecorderState&) = delete;
    ScreenRecorderState& operator=(const ScreenRecorderState&) = delete;

    const CaptureEngine& engine() const { return *engine_; }

    const std::shared_ptr<SettlingRecordings> settling = std::make_shared<SettlingRecordings>();
    // Shared with the preview sink of the running recording.
    const std::shared_ptr<PreviewCounter> preview_in_flight = std::make_shared<PreviewCounter>(0);
    vt::Guarded<RecorderSession> session;
    vt::Guarded<std::optional<ActiveRecordingIdentity>> active_identity;
    std::atomic<bool> exit_finalize_started{false};
    // How long the exit waits for the finalisation; shrunk in tests (the log line names the
    // product's limit, kExitWaitLimit).
    std::chrono::milliseconds exit_wait{kExitWaitLimit};
    // Replaced by tests before the first command runs.
    RecorderClocks clocks;

    // The id of the recording that is starting or running.
    std::optional<std::string> active_recording_id();

private:
    const CaptureEngine* engine_;
};

// The file of the recording in progress, if any; takes only the identity's lock.
std::optional<std::filesystem::path> current_active_path(ScreenRecorderState& state);

// Makes `id` the recording in progress, replacing any earlier identity.
void publish_active_recording(ScreenRecorderState& state, std::string id, std::filesystem::path path);

// Clears the published identity at its end unless disarmed: a start that fails after the
// publication leaves nothing behind.
class ActiveRecordingGuard {
public:
    explicit ActiveRecordingGuard(ScreenRecorderState& state) : state_(state) {}
    ActiveRecordingGuard(const ActiveRecordingGuard&) = delete;
    ActiveRecordingGuard& operator=(const ActiveRecordingGuard&) = delete;
    ~ActiveRecordingGuard();
    void disarm() { armed_ = false; }

private:
    ScreenRecorderState& state_;
    bool armed_ = true;
};

// Stops and then forgets the recording in progress, if any: its file stays protected from the
// file commands until the engine's stop has returned.
void finalize_active_recording(ScreenRecorderState& state);

// Finalises the recording in progress before the process ends, on its own thread, waiting at
// most `exit_wait`. Only the first call works.
void finalize_active_recording_before_exit(const vt::fw::AppHandle& app);

}  // namespace app_lib::screen_capture::recorder
