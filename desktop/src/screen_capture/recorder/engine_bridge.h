#pragma once
// The host recorder handle: the only caller of the capture module's start and stop, owner of
// the callback context of the running recording, and the engine's event and level callbacks.
// (The module keeps the name under which its log records have always been filed.)
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "screen_capture/recorder/engine.h"
#include "screen_capture/recorder/preview.h"
#include "screen_capture/types.h"
#include "vt/fw/app.h"

namespace app_lib::screen_capture::recorder::engine_bridge {

inline constexpr const char* kTarget = "app_lib::screen_capture::recorder::macos";

// Handed to the engine as the opaque context of every callback of one recording.
struct CallbackContext {
    vt::fw::AppHandle app;
    PreviewSink preview;
};

struct CaptureRequest {
    std::filesystem::path path;
    std::optional<std::string> mic_device_uid;
    SourceRef source;
    RecordingQuality quality = RecordingQuality::Balanced;
    bool system_audio = false;
};

struct StopOutcome {
    double duration_ms = 0.0;
    std::uint64_t dropped_video_frames = 0;
    std::uint64_t dropped_system_audio_buffers = 0;
    std::uint64_t dropped_microphone_buffers = 0;
    bool settled = false;
    // The engine's own status; already logged by stop when it is not VT_STATUS_OK.
    std::int32_t status = VT_STATUS_OK;
};

class ScreenRecorder {
public:
    // An unset engine is the stub, an unset permission check the display check.
    explicit ScreenRecorder(RecorderPlatform platform);
    ScreenRecorder(ScreenRecorder&&) noexcept = default;
    ScreenRecorder& operator=(ScreenRecorder&&) = delete;
    // A running handle stops the engine first.
    ~ScreenRecorder();

    bool running() const { return context_ != nullptr; }

    // Nothing on success; every refusal releases the application handle and the sink.
    std::optional<StartRecordingError> start(const vt::fw::AppHandle& app, const CaptureRequest& request,
                                             PreviewSink preview);
    // Always leaves the handle idle; "No screen recording is active" when it was.
    vt::Result<StopOutcome> stop();

private:
    RecorderPlatform platform_;
    std::unique_ptr<CallbackContext> context_;
};

void event_callback(void* context, std::int32_t code, const char* message) noexcept;
void levels_callback(void* context, std::int32_t source, const float* levels, std::intptr_t count) noexcept;

}  // namespace app_lib::screen_capture::recorder::engine_bridge
