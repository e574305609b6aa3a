// The smaller platform facilities of the engine. Each has a real backend in
// platform/linux and a fake in platform/fake.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "values/media_sample.h"
#include "values/platform_error.h"

namespace vt::capture {

// ---- Microphone ----
struct AudioInputDevice {
    std::string uniqueId;
    std::string name;
};

enum class MicStartError { DeviceNotFound, CannotAddDevice, AccessDenied, Platform };

struct MicStartFailure {
    MicStartError kind = MicStartError::Platform;
    std::optional<PlatformError> platform;
    std::string description() const;
};

struct MicStartOutcome {
    bool fellBackToDefault = false;
};

// Converts the microphone's sample times onto the host clock.
class MediaClock {
public:
    virtual ~MediaClock() = default;
    virtual MediaTime toHostTime(MediaTime time) const = 0;
};

using MicSampleHandler = std::function<void(const MediaSample&)>;
using MicFailureHandler = std::function<void(const std::string& reason, const std::string& detail)>;

class MicrophoneCapture {
public:
    virtual ~MicrophoneCapture() = default;
    // "" chooses the default input device. Samples: 48 kHz mono float.
    virtual Expected<MicStartOutcome, MicStartFailure> start(const std::string& deviceUid, MicSampleHandler onSample,
                                                             MicFailureHandler onFailure) = 0;
    // Blocks at most the microphone stop time-out.
    virtual void stop() = 0;
    // Nothing when the samples already carry host-clock times.
    virtual std::shared_ptr<const MediaClock> clock() const = 0;
};

class MicrophoneSystem {
public:
    virtual ~MicrophoneSystem() = default;
    virtual std::vector<AudioInputDevice> inputDevices() = 0;
    virtual std::unique_ptr<MicrophoneCapture> makeCapture() = 0;
};

// ---- Disk space ----
struct DiskSpaceSnapshot {
    int64_t availableBytes = 0;
    bool isSystemLowOnSpace = false;
};

class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // The volume holding `path` (the path itself when it is a directory). Nothing when unreadable.
    virtual std::optional<DiskSpaceSnapshot> snapshot(const std::string& path) = 0;
};

// ---- Display-sleep assertion ----
class PowerAssertions {
public:
    virtual ~PowerAssertions() = default;
    // An assertion id, or the refusal code.
    virtual Expected<uint32_t, int64_t> preventDisplaySleep(const std::string& reason) = 0;
    virtual void release(uint32_t assertionId) = 0;
};

// ---- Wake from system sleep ----
class WakeNotifications {
public:
    virtual ~WakeNotifications() = default;
    // The handler runs on the posting thread; the answer is a token for remove().
    virtual uint64_t observeWake(std::function<void()> handler) = 0;
    virtual void remove(uint64_t token) = 0;
};

// ---- JPEG ----
class JpegEncoder {
public:
    virtual ~JpegEncoder() = default;
    // The image scaled so that its long side is at most `maxLongSide` (never enlarged),
    // as JPEG at `quality` (0..1), with its pixel size.
    struct Image {
        std::vector<uint8_t> bytes;
        int width = 0;
        int height = 0;
    };
    virtual std::optional<Image> encode(const PixelBuffer& image, int maxLongSide, double quality) = 0;
};

// ---- System audio on its own (no recording) ----
// One buffer of 2-channel 48 kHz floats, interleaved or planar; valid only during the call.
using SystemAudioSamplesHandler = std::function<void(const AudioData& audio)>;

class SystemAudioSession {
public:
    virtual ~SystemAudioSession() = default;
    // Returns when the platform confirmed the stop.
    virtual void stop() = 0;
    // False once the stream ended by itself.
    virtual bool isRunning() const = 0;
};

class SystemAudioSource {
public:
    virtual ~SystemAudioSource() = default;
    // The buffers reach `handler` on the capture's audio queue.
    virtual Expected<std::unique_ptr<SystemAudioSession>> start(SystemAudioSamplesHandler handler) = 0;
};

// ---- Window list ----
struct WindowLayer {
    uint32_t windowNumber = 0;
    int32_t layer = 0;
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // On-screen windows, desktop elements excluded.
    virtual std::vector<WindowLayer> windowLayers() = 0;
};

}  // namespace vt::capture
