#include "screen_capture/system_audio/system_audio.h"

#include "screen_capture/types.h"
#include "vt/fw/log.h"

namespace app_lib::screen_capture::system_audio {
namespace {

// Takes the running flag and the context out of the handle; a running engine capture is
// stopped before the context goes, since its callback emits through it.
void stop_capture(SystemAudioCapture& capture, const recorder::CaptureEngine& engine) {
    std::unique_ptr<vt::fw::AppHandle> context = std::move(capture.context);
    if (!context) return;
    engine.system_audio_stop();
    context.reset();
    vt::log::info(kTarget, "[SystemAudio] ScreenCaptureKit capture stopped");
}

}  // namespace

SystemAudioState::~SystemAudioState() {
    try {
        auto lock = capture.lock();
        stop_capture(*lock, *engine_);
    } catch (...) {
        // Only the log line can fail; the engine has been stopped by then.
    }
}

void audio_callback(void* context, const float* samples, std::intptr_t count) noexcept {
    if (!context || !samples || count < kMinimumSamples) return;
    try {
        Json values = Json::array();
        values.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(count));
        for (std::intptr_t i = 0; i < count; ++i) values.push_back(float_as_sent(samples[i]));
        static_cast<vt::fw::AppHandle*>(context)->emit("system-audio-data", values);
    } catch (...) {
        // Nothing may travel back into the engine: the buffer is lost, the capture goes on.
    }
}

Answer start_system_audio(const AppHandle& app, Invocation&) {
    auto state = app.state<SystemAudioState>();
    auto lock = state->capture.lock();
    if (lock.poisoned()) return Answer::failure("Lock failed");
    const recorder::CaptureEngine& engine = state->engine();
    if (lock->running()) {
        if (engine.system_audio_is_running()) return Answer::null();
        // The stream ended by itself (the sound server went away): this start makes a new one.
        stop_capture(*lock, engine);
    }
    // Linux has no per-application permission for the sound server's monitor.
    vt::log::info(kTarget, "[SystemAudio] Starting ScreenCaptureKit capture: " + std::to_string(kSampleRate) + "Hz, " +
                               std::to_string(kChannels) + " channels");
    try {
        app.emit("system-audio-config", Json{{"channels", kChannels}, {"sampleRate", kSampleRate}});
    } catch (...) {
        // A failed emit is not the capture's failure.
    }
    auto context = std::make_unique<vt::fw::AppHandle>(app);
    const std::int32_t status = engine.system_audio_start(context.get(), audio_callback);
    if (status != 0) {
        return Answer::failure("Failed to start ScreenCaptureKit capture (status " + std::to_string(status) + ")");
    }
    lock->context = std::move(context);
    return Answer::null();
}

Answer stop_system_audio(const AppHandle& app, Invocation&) {
    auto state = app.state<SystemAudioState>();
    auto lock = state->capture.lock();
    if (lock.poisoned()) return Answer::failure("Lock failed");
    stop_capture(*lock, state->engine());
    return Answer::null();
}

}  // namespace app_lib::screen_capture::system_audio
