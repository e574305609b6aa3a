/*
 * Implements the scripted microphone, power, wake, JPEG and system audio fakes, the log capture
 * and the assembly of a whole platform. Tests set answers in public fields, the engine calls in
 * through the platform interfaces, and counters and stored handlers show what happened. platform()
 * hands out the same objects the test holds, so a fake can still be changed while the engine runs
 * on it.
 */
#include "platform/fake/fake_services.h"

#include <algorithm>

#include "runtime/completion.h"

namespace vt::capture::fake {

Expected<MicStartOutcome, MicStartFailure> FakeMicrophoneCapture::start(const std::string& uid, MicSampleHandler sample,
                                                                        MicFailureHandler failure) {
    requestedUid = uid;
    // A refused start leaves the handlers as they were, though requestedUid is already recorded.
    if (startAnswer.ok()) {
        onSample = std::move(sample);
        onFailure = std::move(failure);
    }
    return startAnswer;
}

void FakeMicrophoneCapture::stop() {
    ++stopCalls;
    Completion<bool> stopped;
    auto resolve = stopped.resolver();
    // The answer captures the resolver, not the local Completion, because stop() can time out and
    // return before a held answer runs.
    held.run(stopScript, [resolve] { resolve(true); });
    (void)stopped.waitFor(stopTimeout);
}

std::unique_ptr<MicrophoneCapture> FakeMicrophones::makeCapture() {
    // Moving empties next, so a prepared capture is handed out once and the following call makes a
    // default one.
    if (next) return std::move(next);
    return std::make_unique<FakeMicrophoneCapture>();
}

Expected<uint32_t, int64_t> FakePowerAssertions::preventDisplaySleep(const std::string&) {
    // A refusal uses up no id and adds nothing to held.
    if (refusal) return *refusal;
    held.push_back(next_);
    return next_++;
}

void FakePowerAssertions::release(uint32_t id) { held.erase(std::remove(held.begin(), held.end(), id), held.end()); }

uint64_t FakeWakeNotifications::observeWake(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.emplace_back(next_, std::move(handler));
    return next_++;
}

void FakeWakeNotifications::remove(uint64_t token) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(handlers_, [token](auto& entry) { return entry.first == token; });
}

void FakeWakeNotifications::postWake() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Handlers are copied under the lock and called outside it, so a handler may itself call
        // observeWake() or remove(). One removed during the round still runs in that round.
        for (auto& entry : handlers_) handlers.push_back(entry.second);
    }
    for (auto& handler : handlers) handler();
}

size_t FakeWakeNotifications::observers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handlers_.size();
}

std::optional<JpegEncoder::Image> FakeJpegEncoder::encode(const PixelBuffer& image, int maxLongSide, double) {
    ++encodes;
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    // With maxLongSide 960, a 1920x1080 image gets factor 0.5 and becomes 960x540. A 640x360 image
    // would get 1.5, which min() cuts to 1.0, so it keeps its size.
    const double factor = std::min(1.0, static_cast<double>(maxLongSide) / std::max(image.width, image.height));
    return Image{{0xFF, 0xD8, 0xFF, 0xD9},
                 static_cast<int>(std::lround(image.width * factor)),
                 static_cast<int>(std::lround(image.height * factor))};
}

Expected<std::unique_ptr<SystemAudioSession>> FakeSystemAudio::start(SystemAudioSamplesHandler h) {
    // Waits before counting, so a start that hangs here is not yet in starts. One refused by
    // startError is counted.
    startHold->wait();
    ++starts;
    if (startError) return *startError;
    handler = std::move(h);
    ended->store(false);
    return std::unique_ptr<SystemAudioSession>(std::make_unique<FakeSystemAudioSession>(stops, ended, stopHold));
}

CapturedLog::CapturedLog() {
    // The sink captures the shared pointers instead of this, so it never reaches into a destroyed
    // CapturedLog.
    auto mutex = mutex_;
    auto lines = lines_;
    previous_ = setLogSink([mutex, lines](std::string_view line) {
        std::lock_guard<std::mutex> lock(*mutex);
        lines->emplace_back(line);
    });
}

CapturedLog::~CapturedLog() { setLogSink(std::move(previous_)); }

std::vector<std::string> CapturedLog::lines() {
    std::lock_guard<std::mutex> lock(*mutex_);
    return *lines_;
}

bool CapturedLog::contains(const std::string& text) {
    // lines() returns a copy, so the search runs without the lock and logging can go on meanwhile.
    for (const auto& line : lines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

EngineTimings FakePlatform::shrunkTimings() {
    EngineTimings t;
    t.shareableContentTimeout = milliseconds(100);
    t.captureStartTimeout = milliseconds(100);
    t.streamStopTimeout = milliseconds(50);
    t.tailFrameRetryInterval = milliseconds(1);
    // 100'000 ns is 0.1 ms, finer than the whole milliseconds used for the other values.
    t.audioAppendRetryInterval = MediaTime::fromNanoseconds(100'000);
    t.writerFinishTimeout = milliseconds(50);
    t.writerFinishPollInterval = milliseconds(2);
    t.micAccessTimeout = milliseconds(100);
    t.micStopTimeout = milliseconds(50);
    t.probeTimeout = milliseconds(300);
    // Long enough for a thread to start on a busy machine: only the hung cases wait them out.
    t.systemAudioStartTimeout = milliseconds(2'000);
    t.systemAudioStopTimeout = milliseconds(1'000);
    return t;
}

CapturePlatform FakePlatform::platform(EngineTimings timings) const {
    // The pointers are shared but the timings are copied, so later changes to the caller's timings
    // do not reach this platform.
    CapturePlatform p;
    p.captureSource = captureSource;
    p.assetWriters = assetWriters;
    p.microphones = microphones;
    p.diskSpace = diskSpace;
    p.power = power;
    p.wake = wake;
    p.jpeg = jpeg;
    p.systemAudio = systemAudio;
    p.windows = windows;
    p.clock = clock;
    p.timers = timers;
    p.timings = timings;
    return p;
}

}  // namespace vt::capture::fake
