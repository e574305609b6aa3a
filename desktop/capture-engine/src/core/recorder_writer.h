// The movie writer of one recording: a video track, optionally a system-audio
// and a microphone track, over the platform's asset writer. Starts the session
// at the first sample of any track, takes samples per track only in increasing
// time, counts what it had to drop and finishes the file in bounded time.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/capture_target.h"
#include "values/engine_timings.h"
#include "core/recording_types.h"
#include "platform/asset_writer.h"
#include "runtime/host_clock.h"

namespace vt::capture {

struct RecorderWriterError {
    enum class Kind { WriterFailed, CannotAddInput } kind = Kind::WriterFailed;
    std::optional<PlatformError> underlying;
    std::string description() const;
    // The engine's own error when the asset writer failed without one.
    PlatformError asPlatformError() const;
};

// Why a writer could not be set up.
struct WriterSetupError {
    // False: the asset writer itself could not be created (for example the file
    // exists); nothing was created then, so there is nothing to delete.
    bool isRecorderWriterError = false;
    RecorderWriterError writerError;          // when isRecorderWriterError
    PlatformError creationError;              // otherwise
    std::optional<FileIdentity> createdFile;  // the file the asset writer had created
    std::string description() const;
};

int64_t videoBitRate(VideoDimensions dimensions, RecordingQuality quality);
VideoTrackSettings videoSettings(VideoDimensions dimensions, RecordingQuality quality);
AudioTrackSettings audioSettings(int channels, int64_t bitRate);

inline constexpr int64_t kSystemAudioBitRate = 192'000;
inline constexpr int64_t kMicrophoneBitRate = 96'000;

struct TrackAppendHostTimes {
    MediaTime video, systemAudio, microphone;
};

class RecorderWriter {
public:
    static Expected<std::shared_ptr<RecorderWriter>, WriterSetupError> create(
        AssetWriterFactory& factory, const std::string& path, VideoDimensions dimensions, RecordingQuality quality,
        bool systemAudio, bool microphone, std::shared_ptr<Clock> hostClock, const EngineTimings& timings);

    // Starts the session at `t` unless it started already; the one start time every track sees.
    void startSessionIfNeeded(MediaTime t);
    bool sessionStarted() const;
    MediaTime sessionStartTime() const;

    bool appendVideo(const MediaSample& sample, bool countingDrops);
    bool appendSystemAudio(const MediaSample& sample);
    bool appendMic(const MediaSample& sample);

    // One attempt to append the tail frame at its presentation time; not counted as a drop.
    bool tryAppendTailFrame(const MediaSample& tail);

    // The later of the last system-audio and microphone presentation times (may be invalid).
    MediaTime latestAudioTime() const;
    MediaTime lastVideoPts() const;
    MediaTime latestOverallTime() const;
    TrackAppendHostTimes appendHostTimes() const;
    DroppedSampleCounts droppedCounts() const;

    AssetWriterStatus status() const { return writer_->status(); }
    bool hasFailed() const { return writer_->status() == AssetWriterStatus::Failed; }
    // The asset writer's error, or the engine's own writer-failed error.
    PlatformError failureError() const;
    // The file the asset writer created at the path, if any.
    std::optional<FileIdentity> createdFile() const { return writer_->createdFile(); }

    // Ends the session and finishes the file; blocks at most about
    // writerFinishTimeout + writerFinishPolls * writerFinishPollInterval. Never throws.
    RecorderFinishOutcome finish();

private:
    struct Track {
        AssetWriterInput* input = nullptr;
        MediaTime lastPts;
        MediaTime lastAppendHost;
        int64_t dropped = 0;
    };
    RecorderWriter(std::unique_ptr<AssetWriter> writer, std::shared_ptr<Clock> clock, const EngineTimings& timings);
    bool appendAudio(Track& track, const MediaSample& sample);

    std::unique_ptr<AssetWriter> writer_;
    std::shared_ptr<Clock> clock_;
    EngineTimings timings_;
    Track video_, systemAudio_, mic_;

    mutable std::mutex timingLock_;
    bool sessionStarted_ = false;
    MediaTime sessionStartTime_;
    MediaTime latestOverallTime_;
};

}  // namespace vt::capture
