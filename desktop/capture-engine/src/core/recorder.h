// The engine object of one screen or window recording, as the C entries drive it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/recorder_events.h"
#include "core/recording_types.h"
#include "runtime/media_time.h"

namespace vt::capture {

struct RecorderStartRequest {
    SourceKind kind = SourceKind::Display;
    uint32_t sourceId = 0;
    RecordingQuality quality = RecordingQuality::Balanced;
    bool captureSystemAudio = false;
    std::optional<std::string> micDeviceUid;  // nothing: no microphone; "": the default one
    std::string outputPath;
};

// Why a start failed; the C entry maps it to its status code and log line.
struct StartFailure {
    enum class Kind {
        SourceNotFound,  // -3
        UserDeclined,    // -2
        LowDisk,         // -6
        WriterSetup,     // -4, "writer setup failed: "
        Other,           // -1, "start failed: " (stream failures, platform errors)
    } kind = Kind::Other;
    std::string description;
};

class Recorder {
public:
    virtual ~Recorder() = default;
    // Blocks until the capture runs (nothing) or the start failed.
    virtual std::optional<StartFailure> start(const RecorderStartRequest& request) = 0;
    virtual void disarmEvents() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void setPreviewEnabled(bool enabled) = 0;
    // `now` is the host clock read before waiting for the recorder's state.
    virtual double mediaTimeMs(MediaTime now) = 0;
    // Finalises (stream stopped, no stop reason); a finalised recording answers its outcome.
    virtual RecorderFinishOutcome stop() = 0;
};

using RecorderFactory = std::function<std::shared_ptr<Recorder>(ScreenRecorderCallbacks callbacks)>;

}  // namespace vt::capture
