// The C entries of the capture module. Each entry checks its arguments, works
// on the two module slots (the one recording, the one system-audio capture)
// and catches everything: no exception leaves the module. The host serialises
// its calls, so the slots take no lock; the environment behind them is built
// once under its own lock, because the host calls the probe and the listings
// outside its recorder lock.
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "abi/engine_environment.h"
#include "platform/duration_probe.h"
#include "core/screen_recorder.h"
#include "core/system_audio_capture.h"
#include "platform/capture_platform.h"
#include "runtime/diagnostics_log.h"
#include "runtime/serial_queue.h"
#include "runtime/utf8.h"
#include "vt_capture_engine.h"

namespace vt::capture {
namespace {

// A filled slot is what the entries take as "active". It says nothing about whether data still
// flows: a recording or capture that ended by itself stays here until a stop entry or, for system
// audio, the next start removes it. The recorder is shared because vt_screen_recorder_stop holds a
// second reference while the slot is still filled; the capture has this one owner.
struct ModuleSlots {
    std::shared_ptr<Recorder> activeRecorder;
    std::unique_ptr<SystemAudioCapture> activeCapture;
};

// The slots are built on first use, so no other static initialiser can meet them half built.
ModuleSlots& slots() {
    static ModuleSlots s;
    return s;
}

// A null `current` means "not built yet": environment() fills it on demand and
// resetEngineEnvironment() empties it again.
struct EnvironmentSlot {
    std::mutex mutex;
    std::shared_ptr<const EngineEnvironment> current;
};

EnvironmentSlot& environmentSlot() {
    static EnvironmentSlot slot;
    return slot;
}

// Each caller holds its own reference, so a replacement never frees one in use.
std::shared_ptr<const EngineEnvironment> environment() {
    EnvironmentSlot& slot = environmentSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // Building under the lock keeps two first callers from each making an environment. If the
    // build throws, `current` stays null and the next call tries again.
    if (!slot.current) slot.current = std::make_shared<const EngineEnvironment>(defaultEngineEnvironment());
    return slot.current;
}

// An entry called from a callback would wait on the queue that runs the
// callback (or tear down the recording from under it): refused, with a line.
bool calledFromCallback(LogComponent component, const char* entry) {
    // The test does not ask which queue is running, so a recorder callback is refused at the
    // system-audio entries as well, and the other way round.
    if (!SerialQueue::onAnyQueue()) return false;
    diagnosticsLog(component, std::string(entry) + " was called from inside a callback of the engine; refused");
    return true;
}

// Turns a start failure into the status the host sees. Source not found, declined and low disk
// each have a code that says enough, so they leave no log line; the other kinds also log the
// description, because their code alone would lose the cause.
int32_t statusFor(const StartFailure& failure) {
    switch (failure.kind) {
        case StartFailure::Kind::SourceNotFound: return VT_STATUS_SOURCE_NOT_FOUND;
        case StartFailure::Kind::UserDeclined: return VT_STATUS_USER_DECLINED;
        case StartFailure::Kind::LowDisk: return VT_STATUS_LOW_DISK;
        case StartFailure::Kind::WriterSetup:
            diagnosticsLog(LogComponent::ScreenRecorder, "writer setup failed: " + failure.description);
            return VT_STATUS_WRITER_FAILED;
        // Leaves the switch for the shared tail, which also catches a value outside the listed
        // kinds.
        case StartFailure::Kind::Other: break;
    }
    diagnosticsLog(LogComponent::ScreenRecorder, "start failed: " + failure.description);
    return VT_STATUS_FAILED;
}

// -1 on an empty slot (and on any failure), otherwise runs `action` and answers 0.
template <class Action>
int32_t withActiveRecorder(const char* entry, Action action) {
    try {
        if (calledFromCallback(LogComponent::ScreenRecorder, entry)) return VT_STATUS_FAILED;
        // A reference to the slot, not a second owner; this relies on the host not running a stop
        // at the same time.
        auto& recorder = slots().activeRecorder;
        if (!recorder) return VT_STATUS_FAILED;
        action(*recorder);
        return VT_STATUS_OK;
    } catch (...) {
        return VT_STATUS_FAILED;
    }
}

// A plain cast would turn -1 into 18446744073709551615; here -1 gives 0 and 5 stays 5.
uint64_t clampCount(int64_t count) { return count > 0 ? static_cast<uint64_t>(count) : 0; }

// Same rule for pixel sizes: -1 gives 0 instead of 4294967295.
uint32_t clampDimension(int value) { return value > 0 ? static_cast<uint32_t>(value) : 0; }

}  // namespace

EngineEnvironment engineEnvironmentOver(CapturePlatform platform) {
    EngineEnvironment env;
    env.platform = std::move(platform);
    // The factory captures its own copy of the platform, taken after the move above has filled
    // env.platform. The environment can therefore be moved or copied without leaving a dangling
    // reference, but a later change to env.platform does not reach the recorders made here.
    env.recorders = [platform = env.platform](ScreenRecorderCallbacks callbacks) -> std::shared_ptr<Recorder> {
        return ScreenRecorder::create(std::move(callbacks), platform);
    };
    return env;
}

EngineEnvironment defaultEngineEnvironment() { return engineEnvironmentOver(linuxPlatform()); }

// Leaves both slots alone, so swap only while they are empty: vt_screen_recorder_media_time_ms
// reads the clock of the current environment and would hand a running recorder a time from a
// different clock.
void setEngineEnvironment(EngineEnvironment env) {
    auto replacement = std::make_shared<const EngineEnvironment>(std::move(env));
    EnvironmentSlot& slot = environmentSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.current = std::move(replacement);
}

void resetEngineEnvironment() {
    // Declared before the lock guard and so destroyed after it: if this was the last reference,
    // the old environment is torn down with the mutex already released.
    std::shared_ptr<const EngineEnvironment> previous;
    EnvironmentSlot& slot = environmentSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    previous.swap(slot.current);
}

}  // namespace vt::capture

using namespace vt::capture;

extern "C" {

// The recorder stays in a local until its start has succeeded, so every failing path leaves the
// slot empty and the host can simply try again. The occupied slot is tested before the arguments:
// a second start with a NULL path gets VT_STATUS_ALREADY_ACTIVE, not VT_STATUS_FAILED.
int32_t vt_screen_recorder_start(void* context, int32_t sourceKind, uint32_t sourceId, int32_t qualityPreset,
                                 int32_t captureSystemAudio, const char* micDeviceUid, const char* outputPath,
                                 VtRecorderEventCallback eventCallback, VtRecorderLevelsCallback levelsCallback,
                                 VtRecorderPreviewCallback previewCallback) {
    // Lives outside the try block so that the handler below can still disarm a recorder whose
    // start threw.
    std::shared_ptr<Recorder> recorder;
    try {
        if (calledFromCallback(LogComponent::ScreenRecorder, "vt_screen_recorder_start")) return VT_STATUS_FAILED;
        ModuleSlots& s = slots();
        if (s.activeRecorder) return VT_STATUS_ALREADY_ACTIVE;
        if (outputPath == nullptr) return VT_STATUS_FAILED;
        if (sourceKind != VT_SOURCE_DISPLAY && sourceKind != VT_SOURCE_WINDOW) return VT_STATUS_FAILED;
        if (eventCallback == nullptr || levelsCallback == nullptr || previewCallback == nullptr)
            return VT_STATUS_FAILED;

        ScreenRecorderCallbacks callbacks;
        // Context and function pointer are captured by value, because the callbacks go on running
        // after this entry has returned and its parameters are gone.
        callbacks.onEvent = [context, eventCallback](int32_t code, const std::string& message) {
            eventCallback(context, code, message.c_str());
        };
        callbacks.onSystemLevels = [context, levelsCallback](const std::vector<float>& bands) {
            levelsCallback(context, VT_LEVEL_SOURCE_SYSTEM_AUDIO, bands.data(), static_cast<intptr_t>(bands.size()));
        };
        callbacks.onPreviewFrame = [context, previewCallback](const std::vector<uint8_t>& jpeg, int width, int height) {
            previewCallback(context, jpeg.data(), static_cast<intptr_t>(jpeg.size()), clampDimension(width),
                            clampDimension(height));
        };
        recorder = environment()->recorders(std::move(callbacks));
        if (!recorder) {
            diagnosticsLog(LogComponent::ScreenRecorder, "start failed: no recorder could be created");
            return VT_STATUS_FAILED;
        }

        RecorderStartRequest request;
        // The check above let only two kinds through, so whatever is not a window is a display.
        request.kind = sourceKind == VT_SOURCE_WINDOW ? SourceKind::Window : SourceKind::Display;
        request.sourceId = sourceId;
        request.quality = qualityFromPreset(qualityPreset);
        request.captureSystemAudio = captureSystemAudio != 0;
        // The test is on the pointer, not the text: NULL leaves the field unset, meaning no
        // microphone, while any string, even an empty one, sets it and asks for a device.
        if (micDeviceUid != nullptr) request.micDeviceUid = sanitizeUtf8(micDeviceUid);
        // A Linux path is bytes: it is used as given, never rewritten.
        request.outputPath = outputPath;

        // An empty optional means success; a value carries the reason for the failure.
        std::optional<StartFailure> failure = recorder->start(request);
        if (!failure) {
            s.activeRecorder = std::move(recorder);
            return VT_STATUS_OK;
        }
        // Disarm comes before the release and the return, because the host may free `context` as
        // soon as it sees a non-zero status. `failure` is a separate object and stays readable
        // after the recorder is gone.
        recorder->disarmEvents();
        recorder.reset();
        return statusFor(*failure);
    } catch (...) {
        // Disarming may throw too, and that must not escape the handler. The pointer is null here
        // when the exception came before a recorder existed.
        try {
            if (recorder) recorder->disarmEvents();
        } catch (...) {
        }
        return VT_STATUS_FAILED;
    }
}

int32_t vt_screen_recorder_pause(void) {
    return withActiveRecorder("vt_screen_recorder_pause", [](Recorder& recorder) { recorder.pause(); });
}

int32_t vt_screen_recorder_resume(void) {
    return withActiveRecorder("vt_screen_recorder_resume", [](Recorder& recorder) { recorder.resume(); });
}

int32_t vt_screen_recorder_set_preview_enabled(int32_t enabled) {
    return withActiveRecorder("vt_screen_recorder_set_preview_enabled",
                              [enabled](Recorder& recorder) { recorder.setPreviewEnabled(enabled != 0); });
}

// 0.0 also stands for a refused call, an exception and a time that is not positive, so the host
// cannot read it as proof that no recording is active.
double vt_screen_recorder_media_time_ms(void) {
    try {
        if (calledFromCallback(LogComponent::ScreenRecorder, "vt_screen_recorder_media_time_ms")) return 0.0;
        auto& recorder = slots().activeRecorder;
        if (!recorder) return 0.0;
        // If the call comes at 5000 ms and then waits 40 ms for the recorder, the answer still
        // belongs to 5000, the moment the host asked about.
        const MediaTime now = environment()->platform.clock->now();  // before waiting for the recorder
        const double ms = recorder->mediaTimeMs(now);
        // The finite test is needed for infinity, which would pass `> 0`. So -12.5, NaN and
        // infinity give 0.0, and 1234.5 is returned as it is.
        return std::isfinite(ms) && ms > 0 ? ms : 0.0;
    } catch (...) {
        return 0.0;
    }
}

// The outputs are written only on the way to 0; after -1 the host's variables keep their old
// values.
int32_t vt_screen_recorder_stop(double* outDurationMs, int32_t* outSettled, uint64_t* outDroppedCounts) {
    if (calledFromCallback(LogComponent::ScreenRecorder, "vt_screen_recorder_stop")) return VT_STATUS_FAILED;
    ModuleSlots& s = slots();
    try {
        if (!s.activeRecorder) return VT_STATUS_FAILED;
        std::shared_ptr<Recorder> recorder = s.activeRecorder;  // stays in the slot until finalised
        // Stop must come before disarm: it still delivers the pending events, and disarming first
        // would lose them, the finalized event among them.
        const RecorderFinishOutcome outcome = recorder->stop();
        recorder->disarmEvents();
        s.activeRecorder.reset();
        if (outDurationMs)
            *outDurationMs = std::isfinite(outcome.durationMs) && outcome.durationMs > 0 ? outcome.durationMs : 0.0;
        if (outSettled) *outSettled = outcome.settled ? 1 : 0;
        // The caller's array needs room for three values, in this fixed order.
        if (outDroppedCounts) {
            outDroppedCounts[0] = clampCount(outcome.dropped.video);
            outDroppedCounts[1] = clampCount(outcome.dropped.systemAudio);
            outDroppedCounts[2] = clampCount(outcome.dropped.microphone);
        }
        return VT_STATUS_OK;
    } catch (...) {
        // Never leave the host with a slot it cannot clear.
        try {
            // Goes through the slot because the local reference ended with the try block. The slot
            // is already empty if the exception came after its reset.
            if (s.activeRecorder) s.activeRecorder->disarmEvents();
        } catch (...) {
        }
        // The recording counts as over although the result is -1: a second stop also answers -1,
        // and a new start is not turned away as already active.
        s.activeRecorder.reset();
        return VT_STATUS_FAILED;
    }
}

double vt_probe_recording_duration_ms(const char* path) {
    try {
        if (calledFromCallback(LogComponent::ScreenRecorder, "vt_probe_recording_duration_ms")) return -1.0;
        if (path == nullptr) return -1.0;
        // The path goes on byte for byte, without the UTF-8 clean-up that device names get.
        return probeMovieDurationMs(path, environment()->platform.timings.probeTimeout);
    } catch (...) {
        return -1.0;
    }
}

void vt_list_audio_input_devices(void* context, VtAudioInputDeviceCallback callback) {
    try {
        if (calledFromCallback(LogComponent::ScreenRecorder, "vt_list_audio_input_devices")) return;
        // Holding the environment through the whole loop keeps the device source alive while the
        // host's callback runs, even if the environment is replaced meanwhile.
        const auto env = environment();
        if (callback == nullptr || !env->platform.microphones) return;
        for (const AudioInputDevice& device : env->platform.microphones->inputDevices()) {
            // The cleaned copies are locals of one pass, so the pointers given to the callback end
            // with that pass.
            const std::string id = sanitizeUtf8(device.uniqueId);
            const std::string name = sanitizeUtf8(device.name);
            callback(context, id.c_str(), name.c_str());
        }
    } catch (...) {
    }
}

// An exception part-way ends the listing quietly: windows already reported stay reported, and the
// host gets no sign that the rest is absent.
void vt_list_window_layers(void* context, VtWindowLayerCallback callback) {
    try {
        if (calledFromCallback(LogComponent::ScreenRecorder, "vt_list_window_layers")) return;
        const auto env = environment();
        if (callback == nullptr || !env->platform.windows) return;
        for (const WindowLayer& window : env->platform.windows->windowLayers()) {
            callback(context, window.windowNumber, window.layer);
        }
    } catch (...) {
    }
}

// The slot is looked at before the callback. With a capture running, a NULL callback still gets 0;
// with an ended one, the old capture is removed first and the call then answers -1.
int32_t vt_system_audio_start(void* context, VtSystemAudioSamplesCallback callback) {
    try {
        if (calledFromCallback(LogComponent::SystemAudio, "vt_system_audio_start")) return VT_STATUS_FAILED;
        ModuleSlots& s = slots();
        const auto env = environment();
        if (s.activeCapture) {
            if (s.activeCapture->isRunning()) return VT_STATUS_OK;
            // The stream ended by itself (the sound server went away): this start makes a new one.
            diagnosticsLog(LogComponent::SystemAudio, "the previous capture had ended; starting a new one");
            // The result is not needed, since the ended capture is dropped whether or not it
            // confirms in time.
            s.activeCapture->stop(env->platform.timings.systemAudioStopTimeout);
            s.activeCapture.reset();
        }
        if (callback == nullptr) return VT_STATUS_FAILED;
        auto started = SystemAudioCapture::start(
            env->platform.systemAudio,
            [context, callback](const float* samples, intptr_t count) { callback(context, samples, count); },
            env->platform.timings.systemAudioStartTimeout);
        if (!started) {
            diagnosticsLog(LogComponent::SystemAudio, "start failed: " + started.error().description);
            return VT_STATUS_FAILED;
        }
        // Stored only after a successful start, so a failed one leaves the slot empty.
        s.activeCapture = std::move(started.value());
        return VT_STATUS_OK;
    } catch (...) {
        return VT_STATUS_FAILED;
    }
}

int32_t vt_system_audio_is_running(void) {
    try {
        const auto& capture = slots().activeCapture;
        // `&&` binds tighter than `?:`, so the result is 1 only for a filled slot whose capture
        // still runs; an ended capture waiting in the slot gives 0.
        return capture && capture->isRunning() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void vt_system_audio_stop(void) {
    try {
        if (calledFromCallback(LogComponent::SystemAudio, "vt_system_audio_stop")) return;
        ModuleSlots& s = slots();
        if (!s.activeCapture) return;
        // A time-out is only logged. The slot is emptied either way, so the next start makes a new
        // capture instead of meeting this one.
        if (!s.activeCapture->stop(environment()->platform.timings.systemAudioStopTimeout)) {
            diagnosticsLog(LogComponent::SystemAudio,
                           "the capture did not confirm its stop in time; it ends on its own");
        }
        s.activeCapture.reset();
    } catch (...) {
        // The exception may have come before the normal reset, so the slot is emptied here as
        // well; on an already empty slot this does nothing.
        slots().activeCapture.reset();
    }
}

}  // extern "C"
