#pragma once
// System audio on its own, for pages that record the screen themselves: the capture module's
// system-audio capture streamed to every window as "system-audio-data" events, announced by one
// "system-audio-config" event per start.
#include <cstdint>
#include <memory>

#include "command_spec.h"
#include "screen_capture/recorder/engine.h"
#include "vt/fw/guarded.h"

namespace app_lib::screen_capture::system_audio {

inline constexpr const char* kTarget = "app_lib::system_audio::macos";
inline constexpr int kSampleRate = 48000;
inline constexpr int kChannels = 2;
// Shorter buffers are not sent, which bounds the number of events.
inline constexpr std::intptr_t kMinimumSamples = 256;

// The host's side of a running capture: the application handle the callback emits through.
// Not running means no context.
struct SystemAudioCapture {
    std::unique_ptr<vt::fw::AppHandle> context;
    bool running() const { return context != nullptr; }
};

class SystemAudioState {
public:
    explicit SystemAudioState(const recorder::CaptureEngine& engine) : engine_(&engine) {}
    // A capture still running is stopped before the process ends.
    ~SystemAudioState();
    SystemAudioState(const SystemAudioState&) = delete;
    SystemAudioState& operator=(const SystemAudioState&) = delete;

    const recorder::CaptureEngine& engine() const { return *engine_; }
    vt::Guarded<SystemAudioCapture> capture;

private:
    const recorder::CaptureEngine* engine_;
};

// The engine's samples callback: the context is the capture's application handle.
void audio_callback(void* context, const float* samples, std::intptr_t count) noexcept;

Answer start_system_audio(const AppHandle& app, Invocation& invocation);
Answer stop_system_audio(const AppHandle& app, Invocation& invocation);

}  // namespace app_lib::screen_capture::system_audio
