/*
 * Starts a platform audio session on its own thread, waits a bounded time for it, and hands its
 * samples to the callback as interleaved floats. The session's sample handler and the capture
 * object share one Gate, so a late sample still finds it alive after the capture is gone. Stopping
 * closes the gate first and then stops the session, which may outlast the caller's wait.
 */
#include "core/system_audio_capture.h"

#include <mutex>
#include <thread>

#include "runtime/completion.h"

namespace vt::capture {

// The mutex is held while the callback runs, which is how close waits for it. The callback must
// therefore not stop or destroy its own capture, as that would lock the same mutex again.
struct SystemAudioCapture::Gate {
    std::mutex mutex;
    bool open = true;
    Callback callback;

    void deliver(const AudioData& audio) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!open || !callback) return;
        // The view is local, so the callback may use the pointer only until it returns.
        const InterleavedView view = interleavedSamples(audio);
        if (view.data != nullptr && view.count > 0) callback(view.data, view.count);
    }
    // Waits for a callback in progress.
    void close() {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
};

InterleavedView interleavedSamples(const AudioData& audio) {
    InterleavedView view;
    const size_t available = audio.samples.size();
    // The count comes from the buffer's size, not from `frames`; the pointer aims into `audio`,
    // which must outlive the view.
    if (audio.interleaved || audio.channels <= 1) {
        view.data = audio.samples.data();
        view.count = static_cast<intptr_t>(available);
        return view;
    }
    const int channels = audio.channels;
    const int frames = audio.frames;
    if (frames <= 0) return view;
    view.storage.assign(static_cast<size_t>(channels) * frames, 0.0f);
    for (int c = 0; c < channels; ++c) {
        const size_t plane = static_cast<size_t>(c) * frames;
        // With 2 channels of 3 frames, input index 4 (channel 1, frame 1) lands at 1 + 2 * 1 = 3.
        // Past the end of the input the zeros stay.
        for (int f = 0; f < frames && plane + f < available; ++f)
            view.storage[static_cast<size_t>(c) + static_cast<size_t>(channels) * f] = audio.samples[plane + f];
    }
    // Moving the view keeps this pointer good; a copy would still point into the original's
    // storage.
    view.data = view.storage.data();
    view.count = static_cast<intptr_t>(view.storage.size());
    return view;
}

SystemAudioCapture::SystemAudioCapture(std::shared_ptr<Gate> gate, std::shared_ptr<SystemAudioSession> session)
    : gate_(std::move(gate)), session_(std::move(session)) {}

SystemAudioCapture::~SystemAudioCapture() { gate_->close(); }

Expected<std::unique_ptr<SystemAudioCapture>> SystemAudioCapture::start(
    const std::shared_ptr<SystemAudioSource>& source, Callback callback, MediaTime startTimeout) {
    using Started = Expected<std::shared_ptr<SystemAudioSession>>;
    if (!source) return PlatformError{kScreenRecorderErrorDomain, -1, "no system audio backend"};
    auto gate = std::make_shared<Gate>();
    gate->callback = std::move(callback);
    Completion<Started> completion;
    // A session that comes up after the wait was given up is stopped at once; its
    // samples never pass the closed gate.
    completion.onLateAnswer([](Started late) {
        if (late) late.value()->stop();
    });
    auto resolve = completion.resolver();
    // Captures by value, because the thread can outlive this call after a timeout.
    std::thread([source, gate, resolve] {
        try {
            auto started = source->start([gate](const AudioData& audio) { gate->deliver(audio); });
            if (!started) {
                resolve(Started(started.error()));
            } else {
                resolve(Started(std::shared_ptr<SystemAudioSession>(std::move(started.value()))));
            }
        } catch (...) {
            // An exception leaving the thread would terminate the process.
            resolve(Started(PlatformError{kScreenRecorderErrorDomain, -1, "the system audio backend failed"}));
        }
    }).detach();
    auto answer = completion.waitFor(startTimeout);
    if (!answer) {
        gate->close();
        return PlatformError{kScreenRecorderErrorDomain, -1, "the system audio backend did not start in time"};
    }
    // The outer optional was the timeout; this inner check is the backend's own error.
    if (!*answer) return answer->error();
    return std::unique_ptr<SystemAudioCapture>(new SystemAudioCapture(gate, answer->value()));
}

bool SystemAudioCapture::isRunning() const { return session_ && session_->isRunning(); }

bool SystemAudioCapture::stop(MediaTime timeout) {
    gate_->close();
    // Emptying the member makes a second stop return true at once, even if the first timed out,
    // and isRunning answer false.
    std::shared_ptr<SystemAudioSession> session = std::move(session_);
    if (!session) return true;
    // The lambda's own reference keeps the session alive until its stop returns.
    auto stopped = runDetachedWithTimeout<bool>(
        [session] {
            session->stop();
            return true;
        },
        timeout);
    return stopped.has_value();
}

}  // namespace vt::capture
