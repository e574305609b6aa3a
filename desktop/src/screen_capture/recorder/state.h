#pragma once
// The recorder's managed state: the recording session (recorder handle and active flag) and
// the identity of the recording in progress, each behind its own mutex (session first), and
// the flag that lets the exit finalisation run once.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "vt/fw/app.h"
#include "vt/fw/guarded.h"

namespace app_lib::screen_capture::recorder {

inline constexpr const char* kTarget = "app_lib::screen_capture::recorder";

struct ActiveIdentity {
    std::string recording_id;
    std::string path;
};

// The engine-side recorder of one recording; stop() ends it and reports a failure text.
class RecorderHandle {
public:
    virtual ~RecorderHandle() = default;
    virtual std::optional<std::string> stop() = 0;
};

struct RecordingSession {
    std::unique_ptr<RecorderHandle> recorder;
    bool active = false;
};

class ScreenRecorderState {
public:
    static std::shared_ptr<ScreenRecorderState> create();
    ~ScreenRecorderState();

    vt::Guarded<RecordingSession> session;
    vt::Guarded<std::optional<ActiveIdentity>> active_identity;
    std::atomic<bool> exit_finalized{false};
    // How long exit waits for the finalisation; shrunk in tests.
    std::chrono::milliseconds exit_wait{std::chrono::seconds(30)};

    std::optional<std::string> active_recording_id();
};

// Finalises the recording in progress before the process ends. Only the first call works.
void finalize_active_recording_before_exit(const vt::fw::AppHandle& app);

}  // namespace app_lib::screen_capture::recorder
