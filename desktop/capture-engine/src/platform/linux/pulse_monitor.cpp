/*
 * Records what the default output plays, using PulseAudio's blocking API on a dedicated thread.
 * That thread reads fixed blocks, stamps them by sample count and passes them to a buffer handler
 * until it is told to stop or a read fails. The session layer moves each block onto a serial
 * queue, so the client's handler does not run on the reading thread. Stopping goes in the same
 * direction: the thread is joined first, then the queue is drained.
 */
#include "platform/linux/pulse_monitor.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <mutex>

#include "runtime/diagnostics_log.h"
#include "runtime/serial_queue.h"

namespace vt::capture {
namespace {

constexpr int kChannels = 2;

}  // namespace

// Keeps the numeric code next to the readable text, which is the caller's phrase, a colon and the
// library's message.
PlatformError pulseAudioError(int code, const std::string& what) {
    return PlatformError{kPulseAudioErrorDomain, code, what + ": " + pa_strerror(code)};
}

// Owned by both the capture object and the reading thread, so the connection is freed only after
// both have let go.
struct PulseMonitorCapture::State {
    pa_simple* connection = nullptr;
    std::shared_ptr<Clock> clock;
    BufferHandler onBuffer;
    FailureHandler onFailure;
    std::atomic<bool> stopping{false};

    ~State() {
        if (connection) pa_simple_free(connection);
    }

    void run() {
        MediaTime origin;
        int64_t framesRead = 0;
        while (!stopping.load()) {
            // Each block gets its own buffer, because receivers may hold the shared pointer long
            // after the next read.
            auto audio = std::make_shared<AudioData>();
            audio->sampleRate = kPulseRate;
            audio->channels = kChannels;
            audio->interleaved = true;
            audio->frames = kPulseBlockFrames;
            audio->samples.resize(static_cast<size_t>(kPulseBlockFrames) * kChannels);
            int error = 0;
            // Blocks until the whole buffer is filled: 480 frames of 2 channels are 960 floats, or
            // 3840 bytes.
            if (pa_simple_read(connection, audio->samples.data(), audio->samples.size() * sizeof(float), &error) < 0) {
                // An error during a stop is not reported. The return ends the thread, so at most
                // one failure is reported per capture.
                if (!stopping.load()) onFailure(pulseAudioError(error, "reading system audio failed"));
                return;
            }
            // The first block ended just now; every later one follows it by its sample count.
            if (!origin.isValid())
                origin =
                    clock->now() - MediaTime::fromNanoseconds(int64_t{kPulseBlockFrames} * 1'000'000'000 / kPulseRate);
            MediaSample sample;
            sample.audio = std::move(audio);
            // The third block, with 960 frames already read, starts 20 ms after the origin.
            sample.timing.presentationTime =
                origin + MediaTime::fromNanoseconds(framesRead * 1'000'000'000 / kPulseRate);
            sample.timing.duration =
                MediaTime::fromNanoseconds(int64_t{kPulseBlockFrames} * 1'000'000'000 / kPulseRate);
            framesRead += kPulseBlockFrames;
            // Checked again because a stop may have been requested while the read was blocking.
            if (!stopping.load()) onBuffer(sample);
        }
    }
};

PulseMonitorCapture::PulseMonitorCapture(std::shared_ptr<State> state) : state_(std::move(state)) {}

Expected<std::unique_ptr<PulseMonitorCapture>> PulseMonitorCapture::start(std::shared_ptr<Clock> clock,
                                                                          BufferHandler onBuffer,
                                                                          FailureHandler onFailure) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kPulseRate;
    spec.channels = kChannels;
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    // One fragment equals one read in run(), 3840 bytes, so audio arrives block by block rather
    // than in larger batches.
    attributes.fragsize = kPulseBlockFrames * kChannels * sizeof(float);
    int error = 0;
    pa_simple* connection = pa_simple_new(nullptr, "Vantrel", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "system audio",
                                          &spec, nullptr, &attributes, &error);
    if (connection == nullptr) return pulseAudioError(error, "cannot open the system audio monitor");
    auto state = std::make_shared<State>();
    state->connection = connection;
    state->clock = std::move(clock);
    state->onBuffer = std::move(onBuffer);
    state->onFailure = std::move(onFailure);
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<PulseMonitorCapture> capture(new PulseMonitorCapture(state));
    // Started last, once every field the thread uses is filled in.
    capture->thread_ = std::thread([state] { state->run(); });
    return capture;
}

PulseMonitorCapture::~PulseMonitorCapture() { stop(); }

// A second call finds nothing to join and returns. It must not be called from a buffer or failure
// handler, since the reading thread would then join itself.
void PulseMonitorCapture::stop() {
    state_->stopping.store(true);
    // The monitor delivers a block every 10 ms, silence included, so the read returns soon.
    if (thread_.joinable()) thread_.join();
}

namespace {

class PulseSystemAudioSession final : public SystemAudioSession {
public:
    explicit PulseSystemAudioSession(std::shared_ptr<SerialQueue> queue) : queue_(std::move(queue)) {}
    void setCapture(std::unique_ptr<PulseMonitorCapture> capture) { capture_ = std::move(capture); }
    void stop() override {
        // The capture stops first so that nothing more is queued, and the empty task below then
        // waits for blocks already queued.
        if (capture_) capture_->stop();
        capture_.reset();
        queue_->sync([] {});  // no callback after the stop returned
    }
    bool isRunning() const override { return !ended_->load(); }
    const std::shared_ptr<std::atomic<bool>>& ended() const { return ended_; }
    ~PulseSystemAudioSession() override { stop(); }

private:
    std::shared_ptr<SerialQueue> queue_;
    std::unique_ptr<PulseMonitorCapture> capture_;
    // Shared with the failure handler, which can set the flag without holding a pointer to the
    // session.
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

Expected<std::unique_ptr<SystemAudioSession>> PulseSystemAudio::start(SystemAudioSamplesHandler handler) {
    auto queue = std::make_shared<SerialQueue>("com.vantrel.systemaudio.audio");
    // Created before the capture because the failure handler needs its `ended` flag. If the
    // capture cannot open, the session is destroyed without one.
    auto session = std::make_unique<PulseSystemAudioSession>(queue);
    auto capture = PulseMonitorCapture::start(
        HostClock::shared(),
        [queue, handler](const MediaSample& buffer) {
            auto audio = buffer.audio;
            // Queued so that a slow handler does not delay the next read.
            queue->async([handler, audio] { handler(*audio); });
        },
        [ended = session->ended()](const PlatformError& error) {
            ended->store(true);
            diagnosticsLog(LogComponent::SystemAudio, "capture ended: " + error.description);
        });
    if (!capture) return capture.error();
    session->setCapture(std::move(capture.value()));
    return std::unique_ptr<SystemAudioSession>(std::move(session));
}

}  // namespace vt::capture
