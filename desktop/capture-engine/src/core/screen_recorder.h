// ScreenRecorder: one display or window recording over the platform
// facilities. Owns the recording's serial queues, its writer and stream, its
// events, the pause clock and its finalisation.
//
// Built so far: the start sequence with its waits, free-space refusal and
// start-time warnings, the display-sleep assertion, sample routing into the
// writer on the pause-adjusted clock, the media time with its audio clamp, the
// tail frame, the microphone track with its loss reports, events,
// writer-failure and system-stop handling, the stall watchdog with wake
// handling, the mid-recording disk checks, preview frames and level bands, and
// the one-time finalisation.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/disk_space_monitor.h"
#include "core/audio_level_meter.h"
#include "core/preview_frame_encoder.h"
#include "core/recorder.h"
#include "core/recorder_events.h"
#include "core/recorder_writer.h"
#include "core/stall_watchdog.h"
#include "platform/capture_platform.h"
#include "runtime/serial_queue.h"

namespace vt::capture {

// The recording's timeline is the host clock minus the time spent paused.
struct PauseClock {
    bool isPaused = false;
    MediaTime pauseBegan;                        // invalid unless paused
    MediaTime pausedOffset = MediaTime::zero();  // total of the finished pauses
};

// What the sample paths need to append one sample; taken on the state queue.
struct AppendSnapshot {
    std::shared_ptr<RecorderWriter> writer;
    MediaTime offset;
    std::shared_ptr<const MediaClock> microphoneClock;
    std::shared_ptr<PreviewFrameEncoder> previewEncoder;
    std::shared_ptr<AudioLevelMeter> levelMeter;
};

// Which audio sources are live and whether every live one has stalled.
struct ContinuousAudioState {
    bool expectsSystemAudio = false;
    bool hasMicrophone = false;
    bool microphoneLost = false;
    bool allAudioStalled = false;
};

// A copy of `sample` moved onto the recording's timeline: converted from
// `sourceClock` to the host clock when one is given, then shifted back by
// `offset`. The sample itself when nothing changes.
MediaSample retimed(const MediaSample& sample, MediaTime offset, const MediaClock* sourceClock);

class ScreenRecorder final : public Recorder,
                             public CaptureStreamDelegate,
                             public std::enable_shared_from_this<ScreenRecorder> {
public:
    static std::shared_ptr<ScreenRecorder> create(ScreenRecorderCallbacks callbacks, CapturePlatform platform);
    ~ScreenRecorder() override;

    std::optional<StartFailure> start(const RecorderStartRequest& request) override;
    void disarmEvents() override { events_.disarm(); }
    void pause() override;
    void resume() override;
    void setPreviewEnabled(bool enabled) override;
    double mediaTimeMs(MediaTime now) override;
    RecorderFinishOutcome stop() override { return finalize(std::nullopt, true); }

    // The stream stopped by itself (any thread): finalised off the caller's thread,
    // with the stop reason sent as stoppedByOs.
    void streamDidStop(const PlatformError& error) override;

    // Called after appends and by the watchdog: a failed writer is reported once
    // (writerFailed) and the recording is then finalised off the caller's thread.
    void reportWriterFailureIfNeeded(const RecorderWriter& writer);

    // Runs at most once; later calls answer the stored outcome and send nothing.
    RecorderFinishOutcome finalize(std::optional<std::string> reason, bool stopStream);

    PauseClock pauseClock();
    RecorderEvents& events() { return events_; }
    SerialQueue& stateQueue() { return *stateQueue_; }
    SerialQueue& watchdogQueue() { return *watchdogQueue_; }
    SerialQueue& diskCheckQueue() { return *diskCheckQueue_; }
    // The queue on which finalisations after a stream stop or writer failure run.
    static SerialQueue& utilityQueue();

private:
    ScreenRecorder(ScreenRecorderCallbacks callbacks, CapturePlatform platform);
    void handleVideoSample(const MediaSample& sample);
    void handleAudioSample(const MediaSample& sample);
    void handleMicSample(const MediaSample& sample);
    void reportMicLostOnce(const std::string& reason, const std::string& detail);
    void observeMicAppend(bool appended);
    void startWatchdog();
    void observeWake();
    void runWatchdogTick();
    struct TickStep {
        std::shared_ptr<RecorderWriter> writer;
        std::optional<double> stallLag;
        std::optional<std::pair<std::string, double>> diskCheck;  // location and bytes per second
    };
    TickStep watchdogTickStep(double now);  // on the state queue
    void reportLowDisk(const std::string& location, double bytesPerSecond);
    void finishLowDiskCheck(const std::optional<DiskSpaceSnapshot>& snapshot, double bytesPerSecond);
    ContinuousAudioState continuousAudio() const;  // on the state queue
    double hostSeconds() const { return platform_.clock->now().seconds(); }
    std::optional<AppendSnapshot> appendSnapshot();
    // On the state queue: the recording position at `now` on the source timeline
    // (pause start while paused, minus the pause offset, held within the audio
    // slack of the latest audio written while audio is expected).
    MediaTime mediaPosition(MediaTime now, const RecorderWriter& writer) const;
    double mediaTimeOf(MediaTime now, const RecorderWriter& writer) const;
    void appendTailFrame(RecorderWriter& writer, const std::optional<MediaSample>& tail);
    std::optional<StartFailure> failAfterStream(const PlatformError& error);
    // Deletes the file this recording created, once, and only while the path still names it.
    void removeCreatedFile();

    CapturePlatform platform_;
    RecorderEvents events_;
    std::shared_ptr<SerialQueue> videoQueue_, audioQueue_, watchdogQueue_, diskCheckQueue_, stateQueue_;

    // On the state queue once published.
    std::shared_ptr<CaptureStream> stream_;
    std::shared_ptr<RecorderWriter> writer_;
    std::shared_ptr<MicrophoneCapture> micCapture_;
    std::shared_ptr<const MediaClock> micClock_;
    std::shared_ptr<PreviewFrameEncoder> previewEncoder_;
    std::shared_ptr<AudioLevelMeter> levelMeter_;
    PauseClock pauseClock_;
    std::optional<MediaSample> lastVideoBuffer_;
    struct CreatedFile {
        std::string path;
        FileIdentity identity;
    };
    std::optional<CreatedFile> createdFile_;
    bool expectsSystemAudio_ = false;
    bool hasMicrophone_ = false;
    bool writerFailureReported_ = false;
    struct MicLossLatch {
        bool startReported = false, midRecordingReported = false;
    } micLossLatch_;
    int micAppendRefusals_ = 0;
    bool micAppendFailureLogged_ = false;
    std::shared_ptr<TimerHandle> watchdogTimer_;
    std::optional<uint64_t> wakeObserver_;
    StallDetector stallDetector_;
    AudioStallLatches audioStallLatches_;
    WatchdogGapStreak watchdogGaps_;
    std::optional<double> stallOriginSeconds_;
    DiskSpaceMonitor diskSpaceMonitor_;
    bool isDiskCheckInFlight_ = false;
    std::optional<double> recordingBudget_;  // bytes per second
    std::optional<std::string> recordingURL_;
    bool lastKnownSystemLowOnSpace_ = false;
    std::optional<uint32_t> sleepAssertion_;
    std::optional<double> finalizedDurationMs_;
    std::optional<RecorderFinishOutcome> finalizedOutcome_;

    std::mutex finalizeLock_;
};

}  // namespace vt::capture
