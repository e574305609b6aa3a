// System audio on Linux: the PulseAudio monitor of the default sink, read in
// 10 ms blocks of interleaved 2-channel 48 kHz floats on a thread of its own.
// Buffer times come from the sample count since the first block, so they
// never jitter with the reading thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/capture_services.h"
#include "runtime/host_clock.h"
#include "values/media_sample.h"
#include "values/platform_error.h"

namespace vt::capture {

inline constexpr const char* kPulseAudioErrorDomain = "VtPulseAudio";
// Both the monitor and the microphone read 48 kHz in 10 ms blocks.
inline constexpr int kPulseRate = 48'000;
inline constexpr int kPulseBlockFrames = 480;

// A sound server error code as the engine reports it.
PlatformError pulseAudioError(int code, const std::string& what);

class PulseMonitorCapture {
public:
    using BufferHandler = std::function<void(const MediaSample& buffer)>;
    // Called once, from the reading thread, when the server goes away or a read fails.
    using FailureHandler = std::function<void(const PlatformError& error)>;

    // Connects and starts reading; an error when no server or monitor can be opened.
    static Expected<std::unique_ptr<PulseMonitorCapture>> start(std::shared_ptr<Clock> clock, BufferHandler onBuffer,
                                                                FailureHandler onFailure);
    ~PulseMonitorCapture();
    // Returns once the reading thread has ended; no handler is called afterwards.
    void stop();

private:
    struct State;
    explicit PulseMonitorCapture(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// vt_system_audio_start's source: the monitor's buffers as plain floats on the
// capture's own audio queue.
class PulseSystemAudio final : public SystemAudioSource {
public:
    Expected<std::unique_ptr<SystemAudioSession>> start(SystemAudioSamplesHandler handler) override;
};

}  // namespace vt::capture
