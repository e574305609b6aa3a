/*
 * Records one PulseAudio source through the asynchronous API and lists the sources that can be
 * recorded. A connection object owns an event thread and its lock, and the capture state builds a
 * stream on top of it. Audio goes from the stream's read callback, on the event thread, through a
 * timestamping step to a serial queue, where the sample handler runs. Failures skip that queue and
 * reach the failure handler straight from the event thread. Stopping first silences both handlers,
 * then tears down the stream and connection on a detached thread that shares ownership of the
 * state.
 */
#include "platform/linux/pulse_microphone.h"

#include <pulse/pulseaudio.h>

#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/linux/pulse_monitor.h"
#include "runtime/completion.h"
#include "runtime/diagnostics_log.h"
#include "runtime/serial_queue.h"

namespace vt::capture {
namespace {

// The index matches the source against server events and lookups, while the name in `device` is
// what a stream connects to.
struct SourceEntry {
    uint32_t index = PA_INVALID_INDEX;
    AudioInputDevice device;
};

// A connection to the sound server with its own event thread. Every pa_* call
// outside the event thread's callbacks runs under lock().
class PulseConnection {
public:
    ~PulseConnection() { close(); }

    std::optional<PlatformError> open(const char* clientName) {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return PlatformError{kPulseAudioErrorDomain, PA_ERR_INTERNAL, "cannot create an event loop"};
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName);
        pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);
        // Connecting before the loop starts needs no lock, because no event thread exists yet.
        // With PA_CONTEXT_NOAUTOSPAWN a missing server is an error instead of being launched. An
        // early return leaves the loop and context for close().
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop_) < 0) {
            return pulseAudioError(pa_context_errno(context_), "cannot reach the sound server");
        }
        started_ = true;
        pa_threaded_mainloop_lock(loop_);
        pa_context_state_t state;
        // The wait gives up the lock while it sleeps, and onContextState signals at each state
        // change. The state is read again after every wake-up, so the loop ends on READY or on a
        // failed or terminated context.
        while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state)) {
            pa_threaded_mainloop_wait(loop_);
        }
        const int error = pa_context_errno(context_);
        pa_threaded_mainloop_unlock(loop_);
        if (state != PA_CONTEXT_READY) return pulseAudioError(error, "cannot reach the sound server");
        return std::nullopt;
    }

    void close() {
        // Stopping joins the event thread, so close() must be called without the lock and never
        // from a callback. Once the thread is gone, the calls below need no lock.
        if (loop_ && started_) pa_threaded_mainloop_stop(loop_);
        started_ = false;
        if (context_) {
            // Cleared before the disconnect, whose own state change would otherwise look like a
            // lost server and call onServerLost.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        if (loop_) pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }

    void lock() { pa_threaded_mainloop_lock(loop_); }
    void unlock() { pa_threaded_mainloop_unlock(loop_); }
    void signal() { pa_threaded_mainloop_signal(loop_, 0); }
    void wait() { pa_threaded_mainloop_wait(loop_); }
    // Under lock(): waits for `operation` to finish.
    void await(pa_operation* operation) {
        // A null operation means the request could not be issued. There is nothing to wait for,
        // and the caller's results stay as they were.
        if (!operation) return;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
        // The reference returned by the request belongs to await(), so callers must not release
        // it. A cancelled operation also ends the loop above and is released here.
        pa_operation_unref(operation);
    }
    pa_context* context() const { return context_; }

    // Called on the event thread when the context leaves the good states after being ready.
    std::function<void()> onServerLost;

    // Under lock(): the input sources and the default source's name.
    std::vector<SourceEntry> sources(std::string* defaultSource = nullptr) {
        // The callbacks write into this local object from the event thread, so each request that
        // is given its address has to be awaited before the function returns.
        struct Listing {
            PulseConnection* self;
            std::vector<SourceEntry> entries;
            std::string defaultSource;
        } listing{this, {}, {}};
        await(pa_context_get_source_info_list(
            context_,
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* l = static_cast<Listing*>(data);
                // The list callback runs once per source with `eol` at 0, then once more without
                // an entry at the end or on an error. That last call wakes await(), and a failed
                // listing yields whatever was collected.
                if (eol != 0 || info == nullptr) {
                    l->self->signal();
                    return;
                }
                if (info->monitor_of_sink != PA_INVALID_INDEX) return;  // a sink's monitor, not an input
                l->entries.push_back(SourceEntry{
                    info->index, {info->name ? info->name : "", info->description ? info->description : ""}});
            },
            &listing));
        if (defaultSource) {
            await(pa_context_get_server_info(
                context_,
                [](pa_context*, const pa_server_info* info, void* data) {
                    auto* l = static_cast<Listing*>(data);
                    if (info && info->default_source_name) l->defaultSource = info->default_source_name;
                    l->self->signal();
                },
                &listing));
            *defaultSource = listing.defaultSource;
        }
        return listing.entries;
    }

private:
    static void onContextState(pa_context* context, void* data) {
        auto* self = static_cast<PulseConnection*>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        // A failure while still connecting is returned by open(), so only a context that had been
        // ready counts as a lost server.
        if (state == PA_CONTEXT_READY) self->wasReady_ = true;
        if (!PA_CONTEXT_IS_GOOD(state) && self->wasReady_ && self->onServerLost) self->onServerLost();
        self->signal();
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool started_ = false;
    bool wasReady_ = false;
};

// One microphone capture. Its state lives on after stop() while a slow stop
// finishes on its own thread.
struct CaptureState : std::enable_shared_from_this<CaptureState> {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("com.vantrel.recorder.mic");
    PulseConnection connection;
    MicSampleHandler onSample;  // only on `queue`
    MicFailureHandler onFailure;

    // Under the connection's lock.
    pa_stream* stream = nullptr;
    // Copied from the listing in start() and kept for a restart, so the second stream asks for the
    // same source name.
    SourceEntry source;
    bool isStopping = false;
    // Not cleared anywhere, so one capture gets at most one restart.
    bool hasAttemptedRestart = false;
    bool lost = false;  // disconnected or server gone: nothing more to report or restart
    // Set by the first delivered block and kept, like framesRead, when the stream is restarted, so
    // both streams share one timeline.
    MediaTime origin;
    int64_t framesRead = 0;

    // Runs on the event thread, which holds the lock during callbacks, so `isStopping` is read
    // consistently. The handler must therefore not call stop() directly: the event thread may not
    // take this lock itself.
    void report(const std::string& reason, const std::string& detail) {
        if (isStopping || !onFailure) return;
        onFailure(reason, detail);
    }

    // Under the lock.
    std::optional<PlatformError> connectStream() {
        // The server converts the source to this format, which lets deliver() treat the bytes as
        // mono floats whatever the hardware produces.
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32LE;
        spec.rate = kPulseRate;
        spec.channels = 1;
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<uint32_t>(-1);
        // One fragment is 480 frames of 4 bytes, 1920 bytes or 10 ms. The maximum of -1 above
        // leaves the total buffer length to the server.
        attributes.fragsize = static_cast<uint32_t>(kPulseBlockFrames * sizeof(float));
        pa_stream* s = pa_stream_new(connection.context(), "microphone", &spec, nullptr);
        if (!s) return pulseAudioError(pa_context_errno(connection.context()), "cannot create the microphone stream");
        // Installed before connecting, so that no state change or first block passes unseen.
        pa_stream_set_state_callback(s, &CaptureState::onStreamState, this);
        pa_stream_set_read_callback(s, &CaptureState::onRead, this);
        pa_stream_set_suspended_callback(s, &CaptureState::onSuspended, this);
        // Never moved to another source: a vanished microphone is reported, not replaced.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(s, source.device.uniqueId.c_str(), &attributes, flags) < 0) {
            const int error = pa_context_errno(connection.context());
            pa_stream_unref(s);
            return pulseAudioError(error, "cannot record from " + source.device.uniqueId);
        }
        // Success here only means the request was sent. start() waits for READY afterwards, while
        // a restart learns of a later failure through onStreamState.
        stream = s;
        return std::nullopt;
    }

    // Under the lock.
    void dropStream() {
        if (!stream) return;
        // The callbacks are detached first, so the disconnect and any late event of the old stream
        // no longer reach this object.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_suspended_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    static void onStreamState(pa_stream* s, void* data) {
        auto* self = static_cast<CaptureState*>(data);
        // Signalled before any early return, because start() sleeps until the stream's state
        // changes, including changes that need no other handling here.
        self->connection.signal();
        if (pa_stream_get_state(s) != PA_STREAM_FAILED || self->isStopping || self->lost) return;
        const std::string error = pa_strerror(pa_context_errno(self->connection.context()));
        // A source that went away is a disconnection; otherwise the stream itself failed.
        auto* operation = pa_context_get_source_info_by_index(
            self->connection.context(), self->source.index,
            [](pa_context*, const pa_source_info* info, int eol, void* d) {
                auto* pending = static_cast<std::pair<std::weak_ptr<CaptureState>, std::string>*>(d);
                if (auto state = pending->first.lock()) {
                    if (info) {
                        state->afterStreamFailure(true, pending->second);
                    } else if (eol != 0) {
                        state->afterStreamFailure(false, pending->second);
                    }
                }
                if (eol != 0 || info == nullptr) delete pending;
            },
            new std::pair<std::weak_ptr<CaptureState>, std::string>(self->weak_from_this(), error));
        if (operation) pa_operation_unref(operation);
    }

    // On the event thread, once per failed stream.
    void afterStreamFailure(bool sourceRemains, const std::string& error) {
        if (isStopping || lost) return;
        if (!sourceRemains) {
            // Set before reporting, because the subscription may also announce the removal of this
            // source, and that callback stays quiet once `lost` is true.
            lost = true;
            report("disconnected", source.device.name);
            return;
        }
        if (!hasAttemptedRestart) {
            // Marked before the attempt, so a failure of the new stream goes to the report below.
            // If the new stream cannot even be requested, the error of the first one is reported.
            hasAttemptedRestart = true;
            dropStream();
            if (!connectStream()) return;  // silently back; a failure of this stream is reported
        }
        report("runtimeError", "VtPulseAudio: " + error);
    }

    static void onSuspended(pa_stream* s, void* data) {
        auto* self = static_cast<CaptureState*>(data);
        // This callback also runs when the source resumes, and the query can return a negative
        // error. Only 1 means suspended.
        if (pa_stream_is_suspended(s) == 1) self->report("interrupted", "another process took the audio hardware");
    }

    static void onRead(pa_stream* s, size_t, void* data) {
        auto* self = static_cast<CaptureState*>(data);
        const void* bytes = nullptr;
        size_t length = 0;
        // Reads until the buffer is empty, since one callback may cover several fragments. A
        // length of 0 means there is nothing to read, and then pa_stream_drop must not be called.
        while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &bytes, &length) == 0 && length > 0) {
            // Null data with a length is a hole in the recording. It has no samples to deliver but
            // must still be dropped for the next peek to advance.
            if (bytes != nullptr) self->deliver(static_cast<const float*>(bytes), length / sizeof(float));
            pa_stream_drop(s);
        }
    }

    void deliver(const float* samples, size_t frames) {
        if (frames == 0) return;
        // The first block has just ended, so it began its own length ago: 480 frames are 480 *
        // 1'000'000'000 / 48'000 = 10'000'000 ns, and the origin is 10 ms before now.
        if (!origin.isValid())
            origin =
                clock->now() - MediaTime::fromNanoseconds(static_cast<int64_t>(frames) * 1'000'000'000 / kPulseRate);
        auto audio = std::make_shared<AudioData>();
        audio->sampleRate = kPulseRate;
        audio->channels = 1;
        audio->interleaved = false;
        audio->frames = static_cast<int>(frames);
        // A copy is needed because the peeked memory is only valid until onRead drops the
        // fragment.
        audio->samples.assign(samples, samples + frames);
        MediaSample sample;
        sample.audio = std::move(audio);
        // Computed from the total count rather than by adding rounded durations, so rounding does
        // not build up. After 48'000 frames the offset is exactly one second.
        sample.timing.presentationTime = origin + MediaTime::fromNanoseconds(framesRead * 1'000'000'000 / kPulseRate);
        sample.timing.duration = MediaTime::fromNanoseconds(static_cast<int64_t>(frames) * 1'000'000'000 / kPulseRate);
        framesRead += static_cast<int64_t>(frames);
        // A queued block does not keep a finished capture alive. Blocks that arrive before start()
        // installs the handler or after stop() clears it are discarded on the queue.
        std::weak_ptr<CaptureState> weak = weak_from_this();
        queue->async([weak, sample] {
            auto self = weak.lock();
            if (self && self->onSample) self->onSample(sample);
        });
    }
};

// Serves one start and one stop, since stop() closes the connection and leaves `isStopping` set.
class PulseMicCapture final : public MicrophoneCapture {
public:
    PulseMicCapture(std::shared_ptr<Clock> clock, MediaTime stopTimeout) : stopTimeout_(stopTimeout) {
        state_->clock = std::move(clock);
    }
    ~PulseMicCapture() override {
        if (started_) stop();
    }

    Expected<MicStartOutcome, MicStartFailure> start(const std::string& deviceUid, MicSampleHandler onSample,
                                                     MicFailureHandler onFailure) override {
        CaptureState& s = *state_;
        if (auto error = s.connection.open("Vantrel microphone"))
            return MicStartFailure{MicStartError::Platform, *error};
        s.connection.lock();
        std::string defaultName;
        const std::vector<SourceEntry> sources = s.connection.sources(&defaultName);
        auto find = [&](const std::string& name) -> const SourceEntry* {
            for (const SourceEntry& entry : sources)
                if (entry.device.uniqueId == name) return &entry;
            return nullptr;
        };
        bool fellBack = false;
        // An empty id asks for the default and is no fallback. A named id that is not listed also
        // takes the default, but then `fellBack` is true.
        const SourceEntry* chosen = deviceUid.empty() ? nullptr : find(deviceUid);
        if (!chosen) {
            // The server's default source, unless it is a monitor (then there is no input at all).
            chosen = find(defaultName);
            fellBack = chosen && !deviceUid.empty();
        }
        if (!chosen) {
            s.connection.unlock();
            return MicStartFailure{MicStartError::DeviceNotFound, std::nullopt};
        }
        // Copied because `chosen` points into the local list.
        s.source = *chosen;
        std::weak_ptr<CaptureState> weak = state_;
        s.onFailure = std::move(onFailure);
        // The state owns the connection that stores this function, so a strong pointer here would
        // form a cycle and neither would be freed.
        s.connection.onServerLost = [weak] {
            auto self = weak.lock();
            if (!self || self->lost) return;
            self->lost = true;
            self->report("stopped", "the capture session stopped running");
        };
        pa_context_set_subscribe_callback(
            s.connection.context(),
            [](pa_context*, pa_subscription_event_type_t type, uint32_t index, void* data) {
                auto* self = static_cast<CaptureState*>(data);
                // The event value packs the object kind and the change together, and the mask
                // keeps the change. Only source events are subscribed to, so the index can be
                // compared directly.
                const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
                if (!removed || index != self->source.index || self->lost) return;
                self->lost = true;
                self->report("disconnected", self->source.device.name);
            },
            &s);
        // Subscribed before the stream is connected, so a removal during the connection is noticed
        // too.
        s.connection.await(pa_context_subscribe(
            s.connection.context(), PA_SUBSCRIPTION_MASK_SOURCE,
            [](pa_context*, int, void* data) { static_cast<CaptureState*>(data)->connection.signal(); }, &s));
        auto error = s.connectStream();
        if (!error) {
            pa_stream_state_t state;
            while ((state = pa_stream_get_state(s.stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state)) {
                s.connection.wait();
            }
            if (state != PA_STREAM_READY) {
                // The error is read before the stream is dropped, as later calls on the context
                // may change it.
                error = pulseAudioError(pa_context_errno(s.connection.context()),
                                        "cannot record from " + s.source.device.uniqueId);
                s.dropStream();
            }
        }
        s.connection.unlock();
        if (error) return MicStartFailure{MicStartError::CannotAddDevice, *error};
        // The handler is touched only on the queue, so it is installed there. Samples reach it
        // only after the stream has become ready.
        s.queue->sync([&] { s.onSample = std::move(onSample); });
        started_ = true;
        return MicStartOutcome{fellBack};
    }

    void stop() override {
        if (!started_) return;
        started_ = false;
        // This extra owner goes to the detached thread, so the state outlives the capture object
        // when the server is slow.
        std::shared_ptr<CaptureState> state = state_;
        state->connection.lock();
        // Taking the lock waits out a report in progress, and none can begin afterwards.
        state->isStopping = true;
        state->connection.unlock();
        // Waits for a running sample handler and then removes it, so no sample is handed out after
        // this line even if the teardown times out.
        state->queue->sync([&] { state->onSample = nullptr; });
        Completion<bool> stopped;
        auto resolve = stopped.resolver();
        // Ending the stream and the connection waits on the server; it may take long.
        std::thread([state, resolve] {
            state->connection.lock();
            state->dropStream();
            // Released before close(), which joins the event thread. That thread needs the lock to
            // finish, so holding it would deadlock.
            state->connection.unlock();
            state->connection.close();
            resolve(true);
        }).detach();
        if (!stopped.waitFor(stopTimeout_)) {
            diagnosticsLog(LogComponent::MicCapture, "the capture session did not stop within " +
                                                         std::to_string(stopTimeout_.nanoseconds() / 1'000'000'000) +
                                                         "s; the recording is finalized without waiting for it");
        }
    }

    // Samples already carry host-clock times.
    std::shared_ptr<const MediaClock> clock() const override { return nullptr; }

private:
    std::shared_ptr<CaptureState> state_ = std::make_shared<CaptureState>();
    MediaTime stopTimeout_;
    bool started_ = false;
};

}  // namespace

std::vector<AudioInputDevice> PulseMicrophones::inputDevices() {
    PulseConnection connection;
    // open() returns an error or nothing, so a true value here means failure.
    if (connection.open("Vantrel device list")) return {};
    connection.lock();
    std::vector<SourceEntry> sources = connection.sources();
    // Unlocked before the return, because the connection's destructor stops the event thread.
    connection.unlock();
    std::vector<AudioInputDevice> devices;
    for (SourceEntry& entry : sources) devices.push_back(std::move(entry.device));
    return devices;
}

std::unique_ptr<MicrophoneCapture> PulseMicrophones::makeCapture() {
    return std::make_unique<PulseMicCapture>(clock_, stopTimeout_);
}

}  // namespace vt::capture
