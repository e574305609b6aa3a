#include "core/screen_recorder.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/capture_start.h"
#include "core/capture_target.h"
#include "runtime/diagnostics_log.h"

namespace vt::capture {
namespace {

std::string describe(const PlatformError& error) { return error.description + " (" + errorCode(error) + ")"; }

// Less than this on the recording volume refuses the start (500 MiB).
constexpr int64_t kMinimumFreeBytes = 524'288'000;
// Fewer seconds of recording left than this warns at start.
constexpr double kStartWarningSeconds = 3'600;

bool isMidRecordingMicReason(const std::string& reason) {
    return reason == "disconnected" || reason == "runtimeError" || reason == "interrupted" || reason == "stopped";
}

bool isRecordedFrame(const MediaSample& sample) {
    return sample.hasFrameStatus &&
           (sample.frameStatus == FrameStatus::Complete || sample.frameStatus == FrameStatus::Started);
}

struct PendingMicReport {
    std::string reason, detail;
};

}  // namespace

MediaSample retimed(const MediaSample& sample, MediaTime offset, const MediaClock* sourceClock) {
    if (sourceClock == nullptr && offset == MediaTime::zero()) return sample;
    SampleTiming timing = sample.timing;
    if (sourceClock != nullptr) {
        timing.presentationTime = sourceClock->toHostTime(timing.presentationTime);
        if (timing.decodeTime.isValid()) timing.decodeTime = sourceClock->toHostTime(timing.decodeTime);
    }
    timing.presentationTime = timing.presentationTime - offset;
    if (timing.decodeTime.isValid()) timing.decodeTime = timing.decodeTime - offset;
    return sample.withTiming(timing);
}

std::shared_ptr<ScreenRecorder> ScreenRecorder::create(ScreenRecorderCallbacks callbacks, CapturePlatform platform) {
    return std::shared_ptr<ScreenRecorder>(new ScreenRecorder(std::move(callbacks), std::move(platform)));
}

ScreenRecorder::ScreenRecorder(ScreenRecorderCallbacks callbacks, CapturePlatform platform)
    : platform_(std::move(platform)),
      events_(std::move(callbacks)),
      videoQueue_(std::make_shared<SerialQueue>("com.vantrel.recorder.video")),
      audioQueue_(std::make_shared<SerialQueue>("com.vantrel.recorder.audio")),
      watchdogQueue_(std::make_shared<SerialQueue>("com.vantrel.recorder.watchdog")),
      diskCheckQueue_(std::make_shared<SerialQueue>("com.vantrel.recorder.disk")),
      stateQueue_(std::make_shared<SerialQueue>("com.vantrel.recorder.state")) {}

ScreenRecorder::~ScreenRecorder() = default;

SerialQueue& ScreenRecorder::utilityQueue() {
    static SerialQueue queue("com.vantrel.recorder.utility");
    return queue;
}

std::optional<StartFailure> ScreenRecorder::start(const RecorderStartRequest& request) {
    const EngineTimings& timings = platform_.timings;
    if (!platform_.captureSource || !platform_.assetWriters) {
        return StartFailure{StartFailure::Kind::Other, "no capture backend"};
    }
    // 1. Shareable content.
    auto content = fetchShareableContent(*platform_.captureSource, timings.shareableContentTimeout);
    if (std::holds_alternative<NoShareableContent>(content)) {
        return StartFailure{StartFailure::Kind::SourceNotFound, "sourceNotFound"};
    }
    if (auto* error = std::get_if<PlatformError>(&content))
        return StartFailure{StartFailure::Kind::Other, describe(*error)};
    // 2. Capture target and video size.
    auto target = resolveTarget(std::get<ShareableContent>(content), request.kind, request.sourceId, request.quality);
    if (!target) return StartFailure{StartFailure::Kind::SourceNotFound, "sourceNotFound"};

    // 3-4. The bit-rate budget counts a requested microphone before it is tried.
    int64_t budgetBits = std::max<int64_t>(0, videoBitRate(target->dimensions, request.quality));
    if (request.captureSystemAudio) budgetBits += kSystemAudioBitRate;
    if (request.micDeviceUid) budgetBits += kMicrophoneBitRate;

    // 5. Free space.
    const std::string& path = request.outputPath;
    std::optional<DiskSpaceSnapshot> space;
    if (platform_.diskSpace) space = platform_.diskSpace->snapshot(path);
    if (!space) {
        diagnosticsLog(LogComponent::ScreenRecorder, "could not read the free space on the recording volume");
    } else if (space->availableBytes < kMinimumFreeBytes) {
        return StartFailure{StartFailure::Kind::LowDisk, "lowDisk"};
    }

    // 6. Microphone: never a reason to fail; at most one report after started.
    std::shared_ptr<MicrophoneCapture> microphone;
    std::optional<PendingMicReport> micReport;
    if (request.micDeviceUid) {
        if (platform_.microphones) microphone = platform_.microphones->makeCapture();
        std::weak_ptr<ScreenRecorder> weak = weak_from_this();
        auto started = microphone ? microphone->start(
                                        *request.micDeviceUid,
                                        [weak](const MediaSample& sample) {
                                            if (auto self = weak.lock()) self->handleMicSample(sample);
                                        },
                                        [weak](const std::string& reason, const std::string& detail) {
                                            if (auto self = weak.lock()) self->reportMicLostOnce(reason, detail);
                                        })
                                  : Expected<MicStartOutcome, MicStartFailure>(MicStartFailure{});
        if (!started && started.error().kind == MicStartError::AccessDenied) {
            diagnosticsLog(LogComponent::ScreenRecorder, "microphone access is not granted, recording without it");
            micReport = PendingMicReport{"denied", "microphone access was not granted"};
            microphone.reset();
        } else if (!started) {
            const std::string detail = microphone ? started.error().description() : "no microphone capture available";
            diagnosticsLog(LogComponent::ScreenRecorder, "mic capture unavailable, recording without it: " + detail);
            micReport = PendingMicReport{"unavailable", detail};
            microphone.reset();
        } else if (started.value().fellBackToDefault) {
            micReport = PendingMicReport{"fallbackDefault", "requested device " + *request.micDeviceUid + " not found"};
        }
    }

    // 7. Movie writer.
    auto writer = RecorderWriter::create(*platform_.assetWriters, path, target->dimensions, request.quality,
                                         request.captureSystemAudio, microphone != nullptr, platform_.clock, timings);
    if (!writer) {
        if (microphone) microphone->stop();
        const WriterSetupError& error = writer.error();
        // Only a file the writer made goes; whatever else is at the path stays.
        if (error.createdFile) (void)removeIfSameFile(path, *error.createdFile);
        if (!error.isRecorderWriterError) return StartFailure{StartFailure::Kind::Other, error.description()};
        return StartFailure{StartFailure::Kind::WriterSetup, error.description()};
    }
    if (auto identity = writer.value()->createdFile()) {
        stateQueue_->sync([&] { createdFile_ = CreatedFile{path, *identity}; });
    }

    // 8-10. Stream configuration and stream.
    const double budgetBytesPerSecond = static_cast<double>(budgetBits) * 0.125;
    StreamConfiguration configuration;
    configuration.width = target->dimensions.width;
    configuration.height = target->dimensions.height;
    configuration.capturesAudio = request.captureSystemAudio;

    auto stream = platform_.captureSource->makeStream(target->filter, configuration, weak_from_this());
    if (!stream) {
        if (microphone) microphone->stop();
        writer.value()->finish();  // no session yet: cancels the writing
        removeCreatedFile();
        return StartFailure{StartFailure::Kind::Other, describe(stream.error())};
    }

    // 13. Display sleep.
    std::optional<uint32_t> assertion;
    if (platform_.power) {
        auto granted = platform_.power->preventDisplaySleep("Vantrel is recording the screen");
        if (granted) {
            assertion = granted.value();
        } else {
            diagnosticsLog(LogComponent::ScreenRecorder,
                           "display sleep assertion was refused (" + std::to_string(granted.error()) + ")");
        }
    }

    // 14. Publish before any stream sample can arrive.
    stateQueue_->sync([&] {
        stream_ = stream.value();
        writer_ = writer.value();
        micCapture_ = microphone;
        micClock_ = microphone ? microphone->clock() : nullptr;
        expectsSystemAudio_ = request.captureSystemAudio;
        hasMicrophone_ = microphone != nullptr;
        lastKnownSystemLowOnSpace_ = space && space->isSystemLowOnSpace;
        sleepAssertion_ = assertion;
    });

    // 16-17. Outputs and capture start.
    std::weak_ptr<ScreenRecorder> weak = weak_from_this();
    auto added = stream.value()->addOutput(StreamOutputType::Screen, videoQueue_, [weak](const MediaSample& sample) {
        if (auto self = weak.lock()) self->handleVideoSample(sample);
    });
    if (!added && request.captureSystemAudio) {
        added = stream.value()->addOutput(StreamOutputType::Audio, audioQueue_, [weak](const MediaSample& sample) {
            if (auto self = weak.lock()) self->handleAudioSample(sample);
        });
    }
    if (added) return failAfterStream(*added);
    if (auto error = startCaptureWithin(stream.value(), timings.captureStartTimeout)) return failAfterStream(*error);

    // 19-21. Events of the start, in this order.
    events_.fire(RecorderEventCode::Started, "");
    if (micReport) reportMicLostOnce(micReport->reason, micReport->detail);
    if (space) {
        const bool systemLow = stateQueue_->syncValue([&] {
            if (!space->isSystemLowOnSpace || hasReportedSystemLowSpace_) return false;
            hasReportedSystemLowSpace_ = true;
            return true;
        });
        if (systemLow) {
            events_.fire(RecorderEventCode::LowDisk, systemLowSpaceMessage(true));
        } else if (budgetBytesPerSecond > 0) {
            const double secondsLeft =
                static_cast<double>(std::max<int64_t>(0, space->availableBytes)) / budgetBytesPerSecond;
            if (secondsLeft < kStartWarningSeconds) {
                if (auto message = lowDiskBudgetMessage(true, secondsLeft))
                    events_.fire(RecorderEventCode::LowDisk, *message);
            }
        }
    }
    return std::nullopt;
}

std::optional<StartFailure> ScreenRecorder::failAfterStream(const PlatformError& error) {
    finalize(std::nullopt, true);
    removeCreatedFile();  // also when samples came in meanwhile: a failed start keeps no file
    if (error.domain == kCaptureStreamErrorDomain && error.code == kCaptureStreamUserDeclined) {
        return StartFailure{StartFailure::Kind::UserDeclined, "userDeclined"};
    }
    return StartFailure{StartFailure::Kind::Other, "streamFailed: " + describe(error)};
}

std::optional<AppendSnapshot> ScreenRecorder::appendSnapshot() {
    return stateQueue_->syncValue([&]() -> std::optional<AppendSnapshot> {
        if (!writer_ || pauseClock_.isPaused) return std::nullopt;
        return AppendSnapshot{writer_, pauseClock_.pausedOffset, micClock_};
    });
}

void ScreenRecorder::handleVideoSample(const MediaSample& sample) {
    // Idle, blank and suspended frames carry no new picture: the tail frame
    // carries the last one to the end.
    if (!sample.isValid() || !isRecordedFrame(sample)) return;
    auto snapshot = appendSnapshot();
    if (!snapshot) return;
    const MediaSample frame = retimed(sample, snapshot->offset, nullptr);
    RecorderWriter& writer = *snapshot->writer;
    writer.startSessionIfNeeded(frame.pts());
    if (writer.appendVideo(frame, true)) stateQueue_->sync([&] { lastVideoBuffer_ = frame; });
    reportWriterFailureIfNeeded(writer);
}

void ScreenRecorder::handleAudioSample(const MediaSample& sample) {
    if (!sample.isValid()) return;
    auto snapshot = appendSnapshot();
    if (!snapshot) return;
    snapshot->writer->appendSystemAudio(retimed(sample, snapshot->offset, nullptr));
    reportWriterFailureIfNeeded(*snapshot->writer);
}

void ScreenRecorder::handleMicSample(const MediaSample& sample) {
    if (!sample.isValid()) return;
    auto snapshot = appendSnapshot();
    if (!snapshot) return;
    snapshot->writer->appendMic(retimed(sample, snapshot->offset, snapshot->microphoneClock.get()));
    reportWriterFailureIfNeeded(*snapshot->writer);
}

void ScreenRecorder::reportMicLostOnce(const std::string& reason, const std::string& detail) {
    const bool first = stateQueue_->syncValue([&] {
        bool& flag = isMidRecordingMicReason(reason) ? micLossLatch_.midRecordingReported : micLossLatch_.startReported;
        if (flag) return false;
        flag = true;
        return true;
    });
    if (!first) return;
    diagnosticsLog(LogComponent::ScreenRecorder, "mic degraded (" + reason + "): " + detail);
    events_.fire(RecorderEventCode::MicLost, micLostMessage(reason, detail));
}

void ScreenRecorder::removeCreatedFile() {
    std::optional<CreatedFile> file;
    stateQueue_->sync([&] { file.swap(createdFile_); });
    if (file) (void)removeIfSameFile(file->path, file->identity);
}

void ScreenRecorder::pause() {
    const MediaTime now = platform_.clock->now();
    stateQueue_->sync([&] {
        if (pauseClock_.isPaused) return;
        pauseClock_.isPaused = true;
        pauseClock_.pauseBegan = now;
    });
}

void ScreenRecorder::resume() {
    const MediaTime now = platform_.clock->now();
    stateQueue_->sync([&] {
        if (!pauseClock_.isPaused) return;
        if (pauseClock_.pauseBegan.isValid())
            pauseClock_.pausedOffset = pauseClock_.pausedOffset + (now - pauseClock_.pauseBegan);
        pauseClock_.pauseBegan = MediaTime::invalid();
        pauseClock_.isPaused = false;
    });
}

PauseClock ScreenRecorder::pauseClock() {
    return stateQueue_->syncValue([&] { return pauseClock_; });
}

void ScreenRecorder::setPreviewEnabled(bool) {
    stateQueue_->sync([] {});
}

MediaTime ScreenRecorder::mediaPosition(MediaTime now, const RecorderWriter& writer) const {
    // Audio still arriving bounds the position: a clock that runs ahead of the
    // last audio would promise more than the file will hold.
    MediaTime audioEnd;
    const bool audioExpected = expectsSystemAudio_ || (hasMicrophone_ && !micLossLatch_.midRecordingReported);
    if (audioExpected) audioEnd = writer.latestAudioTime();
    const MediaTime reference = pauseClock_.isPaused && pauseClock_.pauseBegan.isValid() ? pauseClock_.pauseBegan : now;
    MediaTime position = reference - pauseClock_.pausedOffset;
    if (audioEnd.isValid() && position > audioEnd + platform_.timings.audioSlack)
        position = audioEnd + platform_.timings.audioSlack;
    return position;
}

double ScreenRecorder::mediaTimeOf(MediaTime now, const RecorderWriter& writer) const {
    const MediaTime span = mediaPosition(now, writer) - writer.sessionStartTime();
    if (!span.isValid()) return 0;
    return std::max(0.0, span.seconds() * 1000.0);
}

double ScreenRecorder::mediaTimeMs(MediaTime now) {
    return stateQueue_->syncValue([&] {
        if (!writer_ || !writer_->sessionStarted()) return finalizedDurationMs_.value_or(0.0);
        return mediaTimeOf(now, *writer_);
    });
}

void ScreenRecorder::streamDidStop(const PlatformError& error) {
    const bool lowSpace = stateQueue_->syncValue([&] { return lastKnownSystemLowOnSpace_; });
    std::string reason = stopReason(error, lowSpace);
    std::weak_ptr<ScreenRecorder> weak = weak_from_this();
    utilityQueue().async([weak, reason] {
        if (auto self = weak.lock()) self->finalize(reason, false);
    });
}

void ScreenRecorder::reportWriterFailureIfNeeded(const RecorderWriter& writer) {
    if (!writer.hasFailed()) return;
    const PlatformError error = writer.failureError();
    const bool first = stateQueue_->syncValue([&] {
        if (writerFailureReported_) return false;
        writerFailureReported_ = true;
        return true;
    });
    if (!first) return;
    events_.fire(RecorderEventCode::WriterFailed, writerFailedMessage(error));
    std::weak_ptr<ScreenRecorder> weak = weak_from_this();
    utilityQueue().async([weak] {
        if (auto self = weak.lock()) self->finalize(std::nullopt, true);
    });
}

void ScreenRecorder::appendTailFrame(RecorderWriter& writer, const std::optional<MediaSample>& tail) {
    const MediaTime now = platform_.clock->now();
    const MediaTime tailTime = stateQueue_->syncValue([&] { return mediaPosition(now, writer); });
    if (!tail || !writer.sessionStarted()) return;
    if (!tailTime.isValid() || tailTime <= tail->pts()) return;
    const MediaSample copy = tail->withTiming(SampleTiming{MediaTime::invalid(), tailTime, MediaTime::invalid()});
    for (int attempt = 0; attempt < platform_.timings.tailFrameAttempts; ++attempt) {
        if (writer.tryAppendTailFrame(copy)) return;
        sleepFor(platform_.timings.tailFrameRetryInterval);
    }
    diagnosticsLog(LogComponent::ScreenRecorder,
                   "tail frame was never accepted; the video track ends at the last screen change");
}

RecorderFinishOutcome ScreenRecorder::finalize(std::optional<std::string> reason, bool stopStream) {
    std::lock_guard<std::mutex> lock(finalizeLock_);
    if (auto done = stateQueue_->syncValue([&] { return finalizedOutcome_; })) return *done;

    // Detach everything: from here the sample paths find no writer, and the
    // media time answers the value frozen now.
    std::shared_ptr<CaptureStream> stream;
    std::shared_ptr<RecorderWriter> writer;
    std::shared_ptr<MicrophoneCapture> microphone;
    std::optional<MediaSample> tail;
    std::optional<uint32_t> assertion;
    const MediaTime now = platform_.clock->now();
    stateQueue_->sync([&] {
        stream = std::exchange(stream_, nullptr);
        writer = std::exchange(writer_, nullptr);
        microphone = std::exchange(micCapture_, nullptr);
        micClock_.reset();
        tail = std::exchange(lastVideoBuffer_, std::nullopt);
        assertion = std::exchange(sleepAssertion_, std::nullopt);
        finalizedDurationMs_ = writer && writer->sessionStarted() ? mediaTimeOf(now, *writer) : 0.0;
    });
    if (assertion && platform_.power) platform_.power->release(*assertion);
    if (stopStream && stream && !stopCaptureWithin(stream, platform_.timings.streamStopTimeout)) {
        diagnosticsLog(LogComponent::ScreenRecorder, "stopCapture did not confirm; proceeding with finalize");
    }
    // Samples and ticks already queued are handled before the file is finished.
    for (auto* queue : {videoQueue_.get(), audioQueue_.get(), watchdogQueue_.get()}) queue->sync([] {});
    if (microphone) microphone->stop();

    RecorderFinishOutcome outcome;
    bool sessionStarted = false;
    if (writer) {
        sessionStarted = writer->sessionStarted();
        appendTailFrame(*writer, tail);
        outcome = writer->finish();
    }
    stateQueue_->sync([&] {
        finalizedOutcome_ = outcome;
        if (outcome.durationMs > 0) finalizedDurationMs_ = outcome.durationMs;
    });
    if (!sessionStarted) removeCreatedFile();
    if (reason) events_.fire(RecorderEventCode::StoppedByOs, *reason);
    events_.fire(RecorderEventCode::Finalized, "");
    return outcome;
}

}  // namespace vt::capture
