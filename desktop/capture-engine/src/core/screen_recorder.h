// ScreenRecorder: one display or window recording over the platform
// facilities. Owns the recording's serial queues, its writer and stream, its
// events, and its finalisation.
//
// Built so far: the capture target, the writer, the stream and its start with
// a time limit, events and their arming, writer-failure and system-stop
// handling, and a finalisation that finishes the file. Not built yet (the
// hooks below do nothing): sample routing into the writer with the pause clock,
// the tail frame, the microphone, the watchdog, disk checks, the display-sleep
// assertion, preview frames and level bands.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/recorder.h"
#include "core/recorder_events.h"
#include "core/recorder_writer.h"
#include "platform/capture_platform.h"
#include "runtime/serial_queue.h"

namespace vt::capture {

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

    RecorderEvents& events() { return events_; }
    SerialQueue& stateQueue() { return *stateQueue_; }
    // The queue on which finalisations after a stream stop or writer failure run.
    static SerialQueue& utilityQueue();

private:
    ScreenRecorder(ScreenRecorderCallbacks callbacks, CapturePlatform platform);
    void handleVideoSample(const MediaSample& sample);
    void handleAudioSample(const MediaSample& sample);
    std::optional<StartFailure> failAfterStream(const PlatformError& error);
    // Deletes the file this recording created, once, and only while the path still names it.
    void removeCreatedFile();

    CapturePlatform platform_;
    RecorderEvents events_;
    std::shared_ptr<SerialQueue> videoQueue_, audioQueue_, watchdogQueue_, diskCheckQueue_, stateQueue_;

    // On the state queue once published.
    std::shared_ptr<CaptureStream> stream_;
    std::shared_ptr<RecorderWriter> writer_;
    struct CreatedFile {
        std::string path;
        FileIdentity identity;
    };
    std::optional<CreatedFile> createdFile_;
    bool expectsSystemAudio_ = false;
    bool writerFailureReported_ = false;
    bool lastKnownSystemLowOnSpace_ = false;
    std::optional<double> finalizedDurationMs_;
    std::optional<RecorderFinishOutcome> finalizedOutcome_;

    std::mutex finalizeLock_;
};

}  // namespace vt::capture
