/*
 * Puts the samples of one recording into the tracks of a movie file. create adds the wanted tracks
 * and starts writing, but the timeline begins only with startSessionIfNeeded: audio appends call
 * it themselves, while video appends rely on the caller having done so. An append checks the
 * writer's status and the track's last time, hands the sample to the input and then records the
 * new times under timingLock_, the lock the getters also take. finish ends the session at the
 * latest recorded time and waits a bounded while for the platform.
 */
#include "core/recorder_writer.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "runtime/completion.h"
#include "runtime/diagnostics_log.h"
#include "runtime/number_format.h"

namespace vt::capture {
namespace {

// Applied last, whatever the quality: 5120x2880 at Sharper computes 35,389,440 bits per second and
// is cut to 25,000,000.
constexpr int64_t kBitRateCap = 25'000'000;

// Invalid, negative and non-finite spans all become 0, so a caller can take any positive result as
// a real length.
double durationMsBetween(MediaTime start, MediaTime end) {
    const MediaTime span = end - start;
    if (!span.isValid()) return 0;
    const double ms = span.seconds() * 1000.0;
    return std::isfinite(ms) && ms > 0 ? ms : 0;
}

}  // namespace

std::string RecorderWriterError::description() const {
    std::string text = kind == Kind::CannotAddInput ? "cannotAddInput" : "writerFailed";
    if (underlying) text += " (" + errorCode(*underlying) + ": " + underlying->description + ")";
    return text;
}

// An underlying platform error passes through unchanged, so its domain and code survive. Without
// one, the code is -2 for a refused input and -1 for a failed writer.
PlatformError RecorderWriterError::asPlatformError() const {
    if (underlying) return *underlying;
    return PlatformError{kRecorderWriterErrorDomain, kind == Kind::CannotAddInput ? -2 : -1, description()};
}

std::string WriterSetupError::description() const {
    return isRecorderWriterError ? writerError.description()
                                 : errorCode(creationError) + ": " + creationError.description;
}

// Multiplies pixels per frame by 30 frames per second and a per-quality factor, then clamps.
// 1920x1080 at Balanced gives 2,073,600 * 30 * 0.05 = 3,110,400; 1280x720 gives 1,382,400 and is
// raised to the floor of 1,500,000.
int64_t videoBitRate(VideoDimensions d, RecordingQuality quality) {
    double bitsPerPixel = 0.05;
    int64_t floor = 1'500'000;
    switch (quality) {
        case RecordingQuality::Smaller: bitsPerPixel = 0.04; break;
        case RecordingQuality::Balanced: bitsPerPixel = 0.05; break;
        case RecordingQuality::Sharper:
            bitsPerPixel = 0.08;
            floor = 3'000'000;
            break;
    }
    // The cast comes first so that the whole product is computed in floating point and cannot
    // overflow the integer type of the dimensions.
    const double raw = static_cast<double>(d.width) * d.height * 30.0 * bitsPerPixel;
    const int64_t truncated = static_cast<int64_t>(std::trunc(raw));
    return std::clamp<int64_t>(truncated, floor, kBitRateCap);
}

VideoTrackSettings videoSettings(VideoDimensions d, RecordingQuality quality) {
    return VideoTrackSettings{d.width, d.height, videoBitRate(d, quality), false};
}

AudioTrackSettings audioSettings(int channels, int64_t bitRate) {
    return AudioTrackSettings{48'000, channels, bitRate};
}

RecorderWriter::RecorderWriter(std::unique_ptr<AssetWriter> writer, std::shared_ptr<Clock> clock,
                               const EngineTimings& timings)
    : writer_(std::move(writer)), clock_(std::move(clock)), timings_(timings) {}

// Tracks must be added before startWriting, and a wanted track that is refused fails the whole
// setup. No session is started here, because its start time comes from the first sample.
Expected<std::shared_ptr<RecorderWriter>, WriterSetupError> RecorderWriter::create(
    AssetWriterFactory& factory, const std::string& path, VideoDimensions dimensions, RecordingQuality quality,
    bool systemAudio, bool microphone, std::shared_ptr<Clock> hostClock, const EngineTimings& timings) {
    auto created = factory.create(path);
    if (!created) {
        WriterSetupError error;
        error.creationError = created.error();
        return error;
    }
    std::shared_ptr<RecorderWriter> self(new RecorderWriter(std::move(created.value()), std::move(hostClock), timings));
    // Carries the identity of the file already on disk, so that the caller can remove exactly that
    // file after the writer object is gone.
    auto writerError = [&self](RecorderWriterError::Kind kind, std::optional<PlatformError> underlying) {
        WriterSetupError error;
        error.createdFile = self->createdFile();
        error.isRecorderWriterError = true;
        error.writerError = RecorderWriterError{kind, std::move(underlying)};
        return error;
    };
    AssetWriter& writer = *self->writer_;
    writer.configure(AssetWriterOptions{timings.fragmentInterval, false});

    // A track that was not requested keeps a null input, which is how appendAudio, droppedCounts
    // and finish recognise an absent track.
    auto addTrack = [&](const TrackSettings& settings, Track& track) {
        if (!writer.canAddInput(settings)) return false;
        track.input = writer.addInput(settings);
        if (track.input == nullptr) return false;
        track.input->setExpectsMediaDataInRealTime(true);
        return true;
    };
    // Track order in the file: video, system audio, microphone.
    if (!addTrack(videoSettings(dimensions, quality), self->video_)) {
        return writerError(RecorderWriterError::Kind::CannotAddInput, std::nullopt);
    }
    if (systemAudio && !addTrack(audioSettings(2, kSystemAudioBitRate), self->systemAudio_)) {
        return writerError(RecorderWriterError::Kind::CannotAddInput, std::nullopt);
    }
    if (microphone && !addTrack(audioSettings(1, kMicrophoneBitRate), self->mic_)) {
        return writerError(RecorderWriterError::Kind::CannotAddInput, std::nullopt);
    }
    if (!writer.startWriting()) return writerError(RecorderWriterError::Kind::WriterFailed, writer.error());
    return self;
}

// The test and the start share one lock, because the first samples of different tracks can arrive
// on different threads and only one of them may set the start time.
void RecorderWriter::startSessionIfNeeded(MediaTime t) {
    std::lock_guard<std::mutex> lock(timingLock_);
    if (sessionStarted_) return;
    writer_->startSession(t);
    sessionStartTime_ = t;
    sessionStarted_ = true;
}

bool RecorderWriter::sessionStarted() const {
    std::lock_guard<std::mutex> lock(timingLock_);
    return sessionStarted_;
}

MediaTime RecorderWriter::sessionStartTime() const {
    std::lock_guard<std::mutex> lock(timingLock_);
    return sessionStartTime_;
}

// Frames that are not later than the last one are refused without counting a drop; only a busy or
// refusing input counts, and only with countingDrops. The time check and the later update take the
// lock separately, so calls for the video track must not overlap. ScreenRecorder ensures this with
// its video queue.
bool RecorderWriter::appendVideo(const MediaSample& sample, bool countingDrops) {
    if (!sessionStarted()) return false;
    if (writer_->status() != AssetWriterStatus::Writing) return false;
    const MediaTime pts = sample.pts();
    if (!pts.isValid()) return false;
    {
        std::lock_guard<std::mutex> lock(timingLock_);
        if (video_.lastPts.isValid() && pts <= video_.lastPts) return false;
    }
    if (video_.input->isReadyForMoreMediaData() && video_.input->append(sample)) {
        std::lock_guard<std::mutex> lock(timingLock_);
        video_.lastPts = laterOf(video_.lastPts, pts);
        latestOverallTime_ = laterOf(latestOverallTime_, pts);
        // Host time of the append, not the sample's own time: the stall watchdog measures silence
        // by it, and pauses do not shift it.
        video_.lastAppendHost = clock_->now();
        return true;
    }
    if (countingDrops) {
        std::lock_guard<std::mutex> lock(timingLock_);
        ++video_.dropped;
    }
    return false;
}

// Applies the same checks as appendVideo but makes no drop count, since the caller repeats the
// call and one tail frame could otherwise be counted several times.
bool RecorderWriter::tryAppendTailFrame(const MediaSample& tail) {
    const MediaTime pts = tail.pts();
    if (!sessionStarted() || writer_->status() != AssetWriterStatus::Writing || !pts.isValid()) return false;
    {
        std::lock_guard<std::mutex> lock(timingLock_);
        if (video_.lastPts.isValid() && pts <= video_.lastPts) return false;
    }
    if (!video_.input->isReadyForMoreMediaData() || !video_.input->append(tail)) return false;
    std::lock_guard<std::mutex> lock(timingLock_);
    video_.lastPts = laterOf(video_.lastPts, pts);
    latestOverallTime_ = laterOf(latestOverallTime_, pts);
    video_.lastAppendHost = clock_->now();
    return true;
}

bool RecorderWriter::appendSystemAudio(const MediaSample& sample) { return appendAudio(systemAudio_, sample); }
bool RecorderWriter::appendMic(const MediaSample& sample) { return appendAudio(mic_, sample); }

// Unlike video, a busy audio input is retried, because a lost buffer leaves a gap in the sound.
// The calling thread sleeps between attempts, so this must run on a queue that may block.
bool RecorderWriter::appendAudio(Track& track, const MediaSample& sample) {
    if (track.input == nullptr) return false;
    if (writer_->status() != AssetWriterStatus::Writing) return false;
    const MediaTime pts = sample.pts();
    if (!pts.isValid()) return false;
    startSessionIfNeeded(pts);
    {
        std::lock_guard<std::mutex> lock(timingLock_);
        // Another track may have started the session at a later time than this sample; such a
        // sample lies before the start of the file and is not counted as dropped.
        if (pts < sessionStartTime_) return false;
        if (track.lastPts.isValid() && pts <= track.lastPts) return false;
    }
    for (int attempt = 0; attempt < timings_.audioAppendAttempts; ++attempt) {
        if (track.input->isReadyForMoreMediaData()) {
            // An input that was ready and still refused the sample is not retried; the sample
            // counts as one drop.
            if (!track.input->append(sample)) break;
            const MediaTime duration = sample.timing.duration;
            // The end of the buffer extends the file, while lastPts keeps its beginning for the
            // order check. A buffer at 10.00 s lasting 0.02 s sets latestOverallTime_ to 10.02 s
            // and lastPts to 10.00 s.
            const MediaTime end = duration.isValid() && duration.nanoseconds() > 0 ? pts + duration : pts;
            std::lock_guard<std::mutex> lock(timingLock_);
            track.lastPts = laterOf(track.lastPts, pts);
            latestOverallTime_ = laterOf(latestOverallTime_, end);
            track.lastAppendHost = clock_->now();
            return true;
        }
        sleepFor(timings_.audioAppendRetryInterval);
    }
    std::lock_guard<std::mutex> lock(timingLock_);
    ++track.dropped;
    return false;
}

MediaTime RecorderWriter::latestAudioTime() const {
    std::lock_guard<std::mutex> lock(timingLock_);
    return laterOf(systemAudio_.lastPts, mic_.lastPts);
}

MediaTime RecorderWriter::lastVideoPts() const {
    std::lock_guard<std::mutex> lock(timingLock_);
    return video_.lastPts;
}

MediaTime RecorderWriter::latestOverallTime() const {
    std::lock_guard<std::mutex> lock(timingLock_);
    return latestOverallTime_;
}

TrackAppendHostTimes RecorderWriter::appendHostTimes() const {
    std::lock_guard<std::mutex> lock(timingLock_);
    return TrackAppendHostTimes{video_.lastAppendHost, systemAudio_.lastAppendHost, mic_.lastAppendHost};
}

// Adds the samples refused at append time to those the input reports as lost after it had accepted
// them.
DroppedSampleCounts RecorderWriter::droppedCounts() const {
    auto later = [](const Track& track) { return track.input ? track.input->droppedAfterAppend() : 0; };
    std::lock_guard<std::mutex> lock(timingLock_);
    return DroppedSampleCounts{video_.dropped + later(video_), systemAudio_.dropped + later(systemAudio_),
                               mic_.dropped + later(mic_)};
}

PlatformError RecorderWriter::failureError() const {
    if (auto error = writer_->error()) return *error;
    return RecorderWriterError{RecorderWriterError::Kind::WriterFailed, std::nullopt}.asPlatformError();
}

// Copies the timing state under the lock and releases it before going on, because droppedCounts
// takes the same non-recursive mutex.
RecorderFinishOutcome RecorderWriter::finish() {
    bool started;
    MediaTime start, latest;
    {
        std::lock_guard<std::mutex> lock(timingLock_);
        started = sessionStarted_;
        start = sessionStartTime_;
        latest = latestOverallTime_;
    }
    const AssetWriterStatus status = writer_->status();
    // Without a session there is no media to finish, so the writing is cancelled instead and the
    // duration is 0.
    if (!started) {
        if (status == AssetWriterStatus::Writing) writer_->cancelWriting();
        return RecorderFinishOutcome{0, true, {}};
    }
    if (status != AssetWriterStatus::Writing) return RecorderFinishOutcome{0, true, droppedCounts()};

    // The latest time is still invalid when a session started but no sample was accepted; the
    // session then ends where it began and the duration is 0.
    const MediaTime end = latest.isValid() ? latest : start;
    writer_->endSession(end);
    for (Track* track : {&video_, &systemAudio_, &mic_}) {
        if (track->input) track->input->markAsFinished();
    }
    Completion<bool> finished;
    auto resolve = finished.resolver();
    // The callback holds its own copy of the resolver, as it may run after the wait below has
    // given up.
    writer_->finishWriting([resolve] { resolve(true); });
    if (!finished.waitFor(timings_.writerFinishTimeout)) {
        diagnosticsLog(LogComponent::RecorderWriter, "finishWriting timed out; fragments remain playable");
        // After the timeout the status is polled a limited number of times, so a writer that
        // finishes late still counts as settled.
        for (int check = 0; check < timings_.writerFinishPolls; ++check) {
            if (writer_->status() != AssetWriterStatus::Writing) break;
            sleepFor(timings_.writerFinishPollInterval);
        }
    }
    const bool settled = writer_->status() != AssetWriterStatus::Writing;
    const DroppedSampleCounts dropped = droppedCounts();
    if (dropped.video != 0 || dropped.systemAudio != 0 || dropped.microphone != 0) {
        diagnosticsLog(LogComponent::RecorderWriter, "dropped samples (video: " + formatInteger(dropped.video) +
                                                         ", system audio: " + formatInteger(dropped.systemAudio) +
                                                         ", microphone: " + formatInteger(dropped.microphone) + ")");
    }
    return RecorderFinishOutcome{durationMsBetween(start, end), settled, dropped};
}

}  // namespace vt::capture
