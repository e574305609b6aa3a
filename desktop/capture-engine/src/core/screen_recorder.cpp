/*
 * Runs one screen recording from start to finalize. start picks the target, sets up microphone,
 * writer and stream, publishes them on stateQueue_ and only then lets stream samples in. Each
 * sample handler takes an appendSnapshot, shifts the sample by the paused time and passes it to
 * the RecorderWriter; a watchdog tick looks for stalled audio, writer failure and low disk space.
 * Shared state is read and changed on stateQueue_, while events fire outside it. finalize detaches
 * that state, drains the queues, finishes the file and keeps the outcome for later callers.
 */
#include "core/screen_recorder.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/capture_start.h"
#include "core/capture_target.h"
#include "runtime/diagnostics_log.h"
#include "runtime/number_format.h"

namespace vt::capture {
namespace {

std::string describe(const PlatformError& error) { return error.description + " (" + errorCode(error) + ")"; }

// Less than this on the recording volume refuses the start (500 MiB).
constexpr int64_t kMinimumFreeBytes = 524'288'000;
// Fewer seconds of recording left than this warns at start.
constexpr double kStartWarningSeconds = 3'600;
// Refused microphone appends in a row before the track is reported incomplete.
constexpr int kMicRefusalsReported = 50;

// Separates losses during the recording from start reports such as "denied", "unavailable" and
// "fallbackDefault". reportMicLostOnce keeps a latch for each group.
bool isMidRecordingMicReason(const std::string& reason) {
    return reason == "disconnected" || reason == "runtimeError" || reason == "interrupted" || reason == "stopped";
}

// A sample without a frame status is not recorded either.
bool isRecordedFrame(const MediaSample& sample) {
    return sample.hasFrameStatus &&
           (sample.frameStatus == FrameStatus::Complete || sample.frameStatus == FrameStatus::Started);
}

// Holds a microphone problem found during setup until the Started event has fired.
struct PendingMicReport {
    std::string reason, detail;
};

}  // namespace

// Converts to host time first and subtracts the paused time second, because the offset is measured
// on the host clock. With an offset of 4 s, a frame at host time 15 s is written at 11 s. An
// invalid decode time stays invalid, and a sample that needs neither step is returned as it is.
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

// The recorder must be owned by a shared_ptr, since its callbacks are built from weak_from_this.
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

// Matters when finalize never ran; after finalize the timer has already been taken out and
// cancelled.
ScreenRecorder::~ScreenRecorder() {
    if (watchdogTimer_) watchdogTimer_->cancel();
}

// finalize waits for the video, audio and watchdog queues, so work that leads to it from one of
// those queues is moved here. The queue is static and shared by all recorders, so it also outlives
// each of them.
SerialQueue& ScreenRecorder::utilityQueue() {
    static SerialQueue queue("com.vantrel.recorder.utility");
    return queue;
}

// The order of the steps matters: checks that need no cleanup come first, and each later failure
// undoes what was set up before it. Up to the stream's creation that is done in place; once the
// state is published, failAfterStream does it through finalize. Returns nullopt on success.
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
    // A 1920x1080 recording at Balanced with both audio tracks budgets 3,110,400 + 192,000 +
    // 96,000 = 3,398,400 bits, or 424,800 bytes, per second. A microphone that fails later stays
    // in the budget, which then errs on the high side.
    if (request.micDeviceUid) budgetBits += kMicrophoneBitRate;

    // 5. Free space.
    const std::string& path = request.outputPath;
    std::optional<DiskSpaceSnapshot> space;
    if (platform_.diskSpace) space = platform_.diskSpace->snapshot(path);
    // Unknown free space does not refuse the start; only a value that was read and is too small
    // does.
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
        // The recorder will own the microphone capture, so the capture's callbacks hold the
        // recorder weakly to avoid an ownership cycle. Samples that arrive before step 14 find no
        // writer in appendSnapshot and are ignored.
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
            // A null microphone tells the following steps to add no microphone track and to expect
            // no microphone audio.
            microphone.reset();
        } else if (!started) {
            const std::string detail = microphone ? started.error().description() : "no microphone capture available";
            diagnosticsLog(LogComponent::ScreenRecorder, "mic capture unavailable, recording without it: " + detail);
            micReport = PendingMicReport{"unavailable", detail};
            microphone.reset();
        } else if (started.value().fellBackToDefault) {
            // The capture is kept here: the recording goes on with the default device, and the
            // report only tells the listener about the change.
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
    // Remembered so that a failed or empty recording can remove its file later, when the writer
    // may no longer be at hand.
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
    // Keeping the display awake is optional; a refusal is logged and the recording goes on.
    if (platform_.power) {
        auto granted = platform_.power->preventDisplaySleep("Vantrel is recording the screen");
        if (granted) {
            assertion = granted.value();
        } else {
            diagnosticsLog(LogComponent::ScreenRecorder,
                           "display sleep assertion was refused (" + std::to_string(granted.error()) + ")");
        }
    }

    // 12. Preview frames and level bands; both hold the recorder weakly.
    std::weak_ptr<ScreenRecorder> owner = weak_from_this();
    // The recorder owns the encoder and the encoder's callback refers back to the recorder, hence
    // the weak pointer. The callback is looked up at each frame and may be unset.
    auto previewEncoder =
        std::make_shared<PreviewFrameEncoder>(platform_.jpeg, platform_.clock, timings.previewMinInterval,
                                              [owner](const std::vector<uint8_t>& jpeg, int width, int height) {
                                                  auto self = owner.lock();
                                                  if (self && self->events_.callbacks().onPreviewFrame)
                                                      self->events_.callbacks().onPreviewFrame(jpeg, width, height);
                                              });
    auto levelMeter = std::make_shared<AudioLevelMeter>(platform_.clock, timings.levelsMinInterval,
                                                        [owner](std::vector<float> bands) {
                                                            if (auto self = owner.lock())
                                                                self->events_.fireLevels(std::move(bands));
                                                        });

    // 14. Publish before any stream sample can arrive.
    stateQueue_->sync([&] {
        previewEncoder_ = previewEncoder;
        levelMeter_ = levelMeter;
        stream_ = stream.value();
        writer_ = writer.value();
        micCapture_ = microphone;
        micClock_ = microphone ? microphone->clock() : nullptr;
        expectsSystemAudio_ = request.captureSystemAudio;
        hasMicrophone_ = microphone != nullptr;
        recordingBudget_ = budgetBytesPerSecond;
        recordingURL_ = path;
        lastKnownSystemLowOnSpace_ = space && space->isSystemLowOnSpace;
        sleepAssertion_ = assertion;
    });

    // 15. Watchdog and wake observer, before any sample can arrive.
    startWatchdog();
    observeWake();

    // 16-17. Outputs and capture start.
    std::weak_ptr<ScreenRecorder> weak = weak_from_this();
    auto added = stream.value()->addOutput(StreamOutputType::Screen, videoQueue_, [weak](const MediaSample& sample) {
        if (auto self = weak.lock()) self->handleVideoSample(sample);
    });
    // The value of added is an error, not a success flag: the audio output is tried only when the
    // screen output gave no error.
    if (!added && request.captureSystemAudio) {
        added = stream.value()->addOutput(StreamOutputType::Audio, audioQueue_, [weak](const MediaSample& sample) {
            if (auto self = weak.lock()) self->handleAudioSample(sample);
        });
    }
    if (added) return failAfterStream(*added);
    if (auto error = startCaptureWithin(stream.value(), timings.captureStartTimeout)) return failAfterStream(*error);
    // Taken after the capture has started, so that a slow start is not counted as silence. Until
    // it is set, watchdogTickStep uses the current time as the origin and measures no lag.
    const double origin = hostSeconds();
    stateQueue_->sync([&] { stallOriginSeconds_ = origin; });

    // 19-21. Events of the start, in this order.
    events_.fire(RecorderEventCode::Started, "");
    // Goes through the same latches as later losses, so a start problem is reported at most once
    // and always after Started.
    if (micReport) reportMicLostOnce(micReport->reason, micReport->detail);
    if (space) {
        // Test and mark are one step on the state queue, because the watchdog may already be
        // running and a disk check of its own could report the same condition. A system warning
        // takes the place of the budget warning below.
        const bool systemLow = stateQueue_->syncValue([&] {
            if (!space->isSystemLowOnSpace || diskSpaceMonitor_.hasReportedSystemLowSpace) return false;
            diskSpaceMonitor_.hasReportedSystemLowSpace = true;
            return true;
        });
        if (systemLow) {
            events_.fire(RecorderEventCode::LowDisk, systemLowSpaceMessage(true));
        } else if (budgetBytesPerSecond > 0) {
            const double secondsLeft = secondsOfRecordingLeft(space->availableBytes, budgetBytesPerSecond);
            if (secondsLeft < kStartWarningSeconds) {
                if (auto message = lowDiskBudgetMessage(true, secondsLeft))
                    events_.fire(RecorderEventCode::LowDisk, *message);
            }
        }
    }
    return std::nullopt;
}

// The stream and writer are already published here, so the cleanup goes through finalize. That
// also fires the Finalized event, without a Started event before it.
std::optional<StartFailure> ScreenRecorder::failAfterStream(const PlatformError& error) {
    finalize(std::nullopt, true);
    removeCreatedFile();  // also when samples came in meanwhile: a failed start keeps no file
    if (error.domain == kCaptureStreamErrorDomain && error.code == kCaptureStreamUserDeclined) {
        return StartFailure{StartFailure::Kind::UserDeclined, "userDeclined"};
    }
    return StartFailure{StartFailure::Kind::Other, "streamFailed: " + describe(error)};
}

// Copies what one sample needs in a single visit to the state queue, so the writer and the paused
// offset belong together. The shared pointers keep the objects alive if finalize detaches them
// meanwhile. No result means paused, not yet published or finalized, and the sample is then
// ignored.
std::optional<AppendSnapshot> ScreenRecorder::appendSnapshot() {
    return stateQueue_->syncValue([&]() -> std::optional<AppendSnapshot> {
        if (!writer_ || pauseClock_.isPaused) return std::nullopt;
        return AppendSnapshot{writer_, pauseClock_.pausedOffset, micClock_, previewEncoder_, levelMeter_};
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
    // The session starts at the time after the pause correction; the same shift is applied to
    // audio, so the tracks share one timeline.
    writer.startSessionIfNeeded(frame.pts());
    // Only a frame the writer accepted becomes the source of the tail frame, so the tail repeats
    // the last picture that is in the file.
    if (writer.appendVideo(frame, true)) stateQueue_->sync([&] { lastVideoBuffer_ = frame; });
    // The preview gets the frame even when the writer refused it, with its original time.
    if (snapshot->previewEncoder) snapshot->previewEncoder->submit(sample);
    reportWriterFailureIfNeeded(writer);
}

void ScreenRecorder::handleAudioSample(const MediaSample& sample) {
    if (!sample.isValid()) return;
    auto snapshot = appendSnapshot();
    if (!snapshot) return;
    // Checked first, so that no samples are read for bands that would not be sent.
    if (snapshot->levelMeter && snapshot->levelMeter->isDue()) snapshot->levelMeter->submit(*sample.audio);
    // The result is not needed here: the writer counts drops itself, and the watchdog notices
    // lasting silence from the append times.
    snapshot->writer->appendSystemAudio(retimed(sample, snapshot->offset, nullptr));
    reportWriterFailureIfNeeded(*snapshot->writer);
}

// Microphone times come from the device's own clock and are converted to host time in retimed;
// stream samples need no such step.
void ScreenRecorder::handleMicSample(const MediaSample& sample) {
    if (!sample.isValid()) return;
    auto snapshot = appendSnapshot();
    if (!snapshot) return;
    RecorderWriter& writer = *snapshot->writer;
    const bool appended = writer.appendMic(retimed(sample, snapshot->offset, snapshot->microphoneClock.get()));
    // Refusals before the session started are the writer waiting for its first sample.
    if (writer.sessionStarted()) observeMicAppend(appended);
    reportWriterFailureIfNeeded(writer);
}

// Counts refusals in a row, so 49 refusals followed by one accepted buffer start again from 0. The
// 50th in a row is reported, once per recording.
void ScreenRecorder::observeMicAppend(bool appended) {
    const bool report = stateQueue_->syncValue([&] {
        if (appended) {
            micAppendRefusals_ = 0;
            return false;
        }
        micAppendRefusals_ += 1;
        if (micAppendRefusals_ < kMicRefusalsReported || micAppendFailureLogged_) return false;
        micAppendFailureLogged_ = true;
        return true;
    });
    if (!report) return;
    diagnosticsLog(LogComponent::ScreenRecorder, "mic sample refused by the writer; the mic track may be incomplete");
    reportMicLostOnce("runtimeError", "the writer refused the microphone buffers");
}

// Reads shared members directly, so it must run on stateQueue_, as its callers watchdogTickStep
// and mediaPosition do.
ContinuousAudioState ScreenRecorder::continuousAudio() const {
    ContinuousAudioState state;
    state.expectsSystemAudio = expectsSystemAudio_;
    state.hasMicrophone = hasMicrophone_;
    state.microphoneLost = micLossLatch_.midRecordingReported;
    const bool systemLive = expectsSystemAudio_;
    const bool microphoneLive = hasMicrophone_ && !state.microphoneLost;
    // True only when there is at least one live source and each live one has been reported as
    // stalled. With system audio reported and the microphone lost, the result is true; with no
    // audio source at all it is false.
    state.allAudioStalled = (systemLive || microphoneLive) &&
                            (!systemLive || audioStallLatches_.systemAudioReportedAtSeconds) &&
                            (!microphoneLive || audioStallLatches_.microphoneReportedAtSeconds);
    return state;
}

// Without a timer service the recording runs unwatched: no stall events and no periodic disk
// checks.
void ScreenRecorder::startWatchdog() {
    if (!platform_.timers) return;
    std::weak_ptr<ScreenRecorder> weak = weak_from_this();
    const EngineTimings& timings = platform_.timings;
    auto timer = platform_.timers->scheduleRepeating(watchdogQueue_, timings.watchdogInterval, timings.watchdogInterval,
                                                     timings.watchdogLeeway, [weak] {
                                                         if (auto self = weak.lock()) self->runWatchdogTick();
                                                     });
    stateQueue_->sync([&] { watchdogTimer_ = timer; });
}

void ScreenRecorder::observeWake() {
    if (!platform_.wake) return;
    std::weak_ptr<ScreenRecorder> weak = weak_from_this();
    // Kept as a token because finalize has to remove the observer by it.
    const uint64_t token = platform_.wake->observeWake([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Silence while the machine slept is not a stall.
        const double now = self->hostSeconds();
        self->stateQueue_->sync([&] { self->stallDetector_.reset(now); });
    });
    stateQueue_->sync([&] { wakeObserver_ = token; });
}

namespace {

// Keeps "never appended" apart from a real time, so that the caller can put the start of the
// recording in its place.
std::optional<double> secondsIfValid(MediaTime t) {
    if (!t.isValid()) return std::nullopt;
    return t.seconds();
}

}  // namespace

// Does the part of a tick that needs shared state and must run on stateQueue_. It fires no events
// itself but returns what has to be reported, which runWatchdogTick then does outside the queue.
// Without a writer the step is empty.
ScreenRecorder::TickStep ScreenRecorder::watchdogTickStep(double now) {
    TickStep step;
    if (!writer_) return step;
    step.writer = writer_;
    const EngineTimings& timings = platform_.timings;
    const StallThresholds thresholds{timings.stallLagSeconds, timings.stallClockJumpSeconds,
                                     timings.watchdogLateTickSeconds};
    // Ticks that come late (a suspended process) restart the measurement.
    if (watchdogGaps_.observe(now, thresholds)) stallDetector_.reset(now);

    const TrackAppendHostTimes appends = writer_->appendHostTimes();
    const std::optional<double> systemAppend = secondsIfValid(appends.systemAudio);
    const std::optional<double> microphoneAppend = secondsIfValid(appends.microphone);
    // A source that delivers again is no longer held as stalled, and the measurement restarts so
    // that its old silence is not reported anew.
    if (audioStallLatches_.clearRecovered(systemAppend, microphoneAppend)) stallDetector_.reset(now);

    const ContinuousAudioState audio = continuousAudio();
    // A source already reported as stalled is left out until its latch clears, so one long silence
    // gives one event and does not hide a stall of the other source.
    const bool watchSystem = audio.expectsSystemAudio && !audioStallLatches_.systemAudioReportedAtSeconds;
    const bool watchMicrophone =
        audio.hasMicrophone && !audio.microphoneLost && !audioStallLatches_.microphoneReportedAtSeconds;
    // A source that has never delivered is measured from the start of the capture, so one that
    // stays silent from the beginning is noticed too.
    const double origin = stallOriginSeconds_.value_or(now);
    const double systemLast = systemAppend.value_or(origin);
    const double microphoneLast = microphoneAppend.value_or(origin);
    // The source that has been silent longer is the one watched.
    const bool microphoneWatched = watchMicrophone && (!watchSystem || microphoneLast < systemLast);
    WatchdogTick tick;
    tick.isPaused = pauseClock_.isPaused;
    tick.isWatching = watchSystem || watchMicrophone;
    // With the last system append at 103 s and the last microphone append at 100 s, both watched,
    // the microphone's 100 s is used.
    if (microphoneWatched) {
        tick.lastSampleSeconds = microphoneLast;
    } else if (watchSystem) {
        tick.lastSampleSeconds = systemLast;
    }
    tick.nowSeconds = now;
    step.stallLag = stallEvent(tick, stallDetector_, thresholds);
    // Latches the source that was watched and restarts the measurement, so the other source gets a
    // full period before it can be reported.
    if (step.stallLag) {
        (microphoneWatched ? audioStallLatches_.microphoneReportedAtSeconds
                           : audioStallLatches_.systemAudioReportedAtSeconds) = now;
        stallDetector_.reset(now);
    }

    // The flag stays set until finishLowDiskCheck clears it, so a slow volume never has two checks
    // queued. checkDue is asked last, only when a check could really be started.
    if (!isDiskCheckInFlight_ && recordingURL_ && recordingBudget_ && !pauseClock_.isPaused &&
        diskSpaceMonitor_.checkDue(now, timings.diskCheckPeriodSeconds)) {
        isDiskCheckInFlight_ = true;
        step.diskCheck = std::make_pair(*recordingURL_, *recordingBudget_);
    }
    return step;
}

// Events and reports are handled after the visit to the state queue, because
// reportWriterFailureIfNeeded and the event handlers may need that queue themselves.
void ScreenRecorder::runWatchdogTick() {
    const double now = hostSeconds();
    TickStep step = stateQueue_->syncValue([&] { return watchdogTickStep(now); });
    if (!step.writer) return;
    reportWriterFailureIfNeeded(*step.writer);
    if (step.stallLag) {
        if (auto lag = formatFixed1(*step.stallLag))
            diagnosticsLog(LogComponent::ScreenRecorder, "no samples reached the writer for " + *lag + "s");
        if (auto message = stalledMessage(*step.stallLag)) events_.fire(RecorderEventCode::Stalled, *message);
    }
    if (step.diskCheck) reportLowDisk(step.diskCheck->first, step.diskCheck->second);
}

// Reads the volume on the disk queue and returns to the watchdog queue for the decision, which
// finalize drains along with the ticks.
void ScreenRecorder::reportLowDisk(const std::string& location, double bytesPerSecond) {
    std::weak_ptr<ScreenRecorder> weak = weak_from_this();
    // The file system is read off the capture and state queues.
    diskCheckQueue_->async([weak, location, bytesPerSecond] {
        std::optional<DiskSpaceSnapshot> snapshot;
        std::shared_ptr<SerialQueue> watchdog;
        {
            // The strong reference ends with this block, and the queue is copied out so that the
            // next step can be posted without holding the recorder.
            auto self = weak.lock();
            if (!self) return;
            if (self->platform_.diskSpace) snapshot = self->platform_.diskSpace->snapshot(location);
            watchdog = self->watchdogQueue_;
        }
        watchdog->async([weak, snapshot, bytesPerSecond] {
            if (auto self = weak.lock()) self->finishLowDiskCheck(snapshot, bytesPerSecond);
        });
    });
}

// The in-flight flag is cleared even when the volume could not be read, or no further check would
// ever start. After finalize has taken the writer, no warnings are produced.
void ScreenRecorder::finishLowDiskCheck(const std::optional<DiskSpaceSnapshot>& snapshot, double bytesPerSecond) {
    const DiskSpaceMonitor::Warnings warnings = stateQueue_->syncValue([&] {
        isDiskCheckInFlight_ = false;
        if (snapshot) lastKnownSystemLowOnSpace_ = snapshot->isSystemLowOnSpace;
        if (!writer_) return DiskSpaceMonitor::Warnings{};
        return diskSpaceMonitor_.decide(snapshot, bytesPerSecond);
    });
    if (warnings.systemLowSpace) {
        diagnosticsLog(LogComponent::ScreenRecorder, "the system reports the recording volume is low on space");
        events_.fire(RecorderEventCode::LowDisk, systemLowSpaceMessage(false));
    }
    if (warnings.secondsLeft) {
        if (auto seconds = truncateToInteger(*warnings.secondsLeft)) {
            diagnosticsLog(LogComponent::ScreenRecorder,
                           "the recording volume has about " + formatInteger(*seconds) + " s of space left");
        }
        if (auto message = lowDiskBudgetMessage(false, *warnings.secondsLeft))
            events_.fire(RecorderEventCode::LowDisk, *message);
    }
}

// Each group of reasons has its own latch: "fallbackDefault" at the start and "disconnected" later
// are both sent, but a "stopped" after that is not. The latch for losses during the recording also
// makes continuousAudio treat the microphone as gone.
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

// The swap empties createdFile_, so a second call does nothing. The identity goes along with the
// path so that a different file now at that path is kept.
void ScreenRecorder::removeCreatedFile() {
    std::optional<CreatedFile> file;
    stateQueue_->sync([&] { file.swap(createdFile_); });
    if (file) (void)removeIfSameFile(file->path, file->identity);
}

// The clock is read before entering the queue, so waiting for the queue does not move the start of
// the pause. A second pause keeps the first start time.
void ScreenRecorder::pause() {
    const MediaTime now = platform_.clock->now();
    stateQueue_->sync([&] {
        if (pauseClock_.isPaused) return;
        pauseClock_.isPaused = true;
        pauseClock_.pauseBegan = now;
    });
}

// Adds the finished pause to the total that retimed subtracts. Paused from 10 s to 14 s and again
// from 20 s to 21 s, the offset grows to 4 s and then 5 s.
void ScreenRecorder::resume() {
    const MediaTime now = platform_.clock->now();
    stateQueue_->sync([&] {
        // Paused or not, the silence so far is not counted.
        stallDetector_.reset(now.seconds());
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

void ScreenRecorder::setPreviewEnabled(bool enabled) {
    auto encoder = stateQueue_->syncValue([&] { return previewEncoder_; });
    if (encoder) encoder->setEnabled(enabled);
}

// Must run on stateQueue_. While paused, the position stands still at the start of the pause. For
// now = 100 s and 4 s paused the position is 96 s; if the last audio is at 95 s and the slack were
// 0.5 s, it would be held at 95.5 s. Stalled or lost audio no longer holds it back.
MediaTime ScreenRecorder::mediaPosition(MediaTime now, const RecorderWriter& writer) const {
    // Audio still arriving bounds the position: a clock that runs ahead of the
    // last audio would promise more than the file will hold.
    MediaTime audioEnd;
    const ContinuousAudioState audio = continuousAudio();
    const bool audioExpected =
        !audio.allAudioStalled && (audio.expectsSystemAudio || (audio.hasMicrophone && !audio.microphoneLost));
    if (audioExpected) audioEnd = writer.latestAudioTime();
    const MediaTime reference = pauseClock_.isPaused && pauseClock_.pauseBegan.isValid() ? pauseClock_.pauseBegan : now;
    MediaTime position = reference - pauseClock_.pausedOffset;
    if (audioEnd.isValid() && position > audioEnd + platform_.timings.audioSlack)
        position = audioEnd + platform_.timings.audioSlack;
    return position;
}

// Milliseconds since the session start, never below 0. Both times already exclude the pauses, so
// they can be subtracted directly.
double ScreenRecorder::mediaTimeOf(MediaTime now, const RecorderWriter& writer) const {
    const MediaTime span = mediaPosition(now, writer) - writer.sessionStartTime();
    if (!span.isValid()) return 0;
    return std::max(0.0, span.seconds() * 1000.0);
}

// Before the first sample this answers 0, and after finalize the stored duration, so the value
// does not go on counting once the recording has ended.
double ScreenRecorder::mediaTimeMs(MediaTime now) {
    return stateQueue_->syncValue([&] {
        if (!writer_ || !writer_->sessionStarted()) return finalizedDurationMs_.value_or(0.0);
        return mediaTimeOf(now, *writer_);
    });
}

// Finalizes without stopping the stream, which has already ended by itself. The reason is worked
// out now from the last known disk state and handed on as text.
void ScreenRecorder::streamDidStop(const PlatformError& error) {
    const bool lowSpace = stateQueue_->syncValue([&] { return lastKnownSystemLowOnSpace_; });
    std::string reason = stopReason(error, lowSpace);
    std::weak_ptr<ScreenRecorder> weak = weak_from_this();
    utilityQueue().async([weak, reason] {
        if (auto self = weak.lock()) self->finalize(reason, false);
    });
}

// Sample handlers and the watchdog may all see the same failure; the latch lets only the first one
// send the event and queue the finalisation.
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

// Screen frames come only when the picture changes, so the last one is repeated at the end of the
// recording. If the last change was at 3 s and the position is 10 s, a copy at 10 s makes the
// video track reach that far.
void ScreenRecorder::appendTailFrame(RecorderWriter& writer, const std::optional<MediaSample>& tail) {
    const MediaTime now = platform_.clock->now();
    const MediaTime tailTime = stateQueue_->syncValue([&] { return mediaPosition(now, writer); });
    if (!tail || !writer.sessionStarted()) return;
    if (!tailTime.isValid() || tailTime <= tail->pts()) return;
    // Only the presentation time is set; the old duration and decode time belong to the frame's
    // first appearance.
    const MediaSample copy = tail->withTiming(SampleTiming{MediaTime::invalid(), tailTime, MediaTime::invalid()});
    for (int attempt = 0; attempt < platform_.timings.tailFrameAttempts; ++attempt) {
        if (writer.tryAppendTailFrame(copy)) return;
        sleepFor(platform_.timings.tailFrameRetryInterval);
    }
    diagnosticsLog(LogComponent::ScreenRecorder,
                   "tail frame was never accepted; the video track ends at the last screen change");
}

// Can be reached from a failed start, a stopped stream and a failed writer. The lock is held
// throughout, so a second caller waits and then gets the stored outcome, without new events or
// another finish.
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
    std::shared_ptr<TimerHandle> watchdog;
    std::optional<uint64_t> wakeObserver;
    std::shared_ptr<PreviewFrameEncoder> previewEncoder;
    const MediaTime now = platform_.clock->now();
    stateQueue_->sync([&] {
        previewEncoder = std::exchange(previewEncoder_, nullptr);
        levelMeter_.reset();
        stream = std::exchange(stream_, nullptr);
        writer = std::exchange(writer_, nullptr);
        microphone = std::exchange(micCapture_, nullptr);
        micClock_.reset();
        tail = std::exchange(lastVideoBuffer_, std::nullopt);
        assertion = std::exchange(sleepAssertion_, std::nullopt);
        watchdog = std::exchange(watchdogTimer_, nullptr);
        wakeObserver = std::exchange(wakeObserver_, std::nullopt);
        recordingBudget_.reset();
        recordingURL_.reset();
        // Uses the local writer because writer_ has just been emptied. Computed in the same visit
        // to the queue, so mediaTimeMs never finds the writer gone and no duration in its place.
        finalizedDurationMs_ = writer && writer->sessionStarted() ? mediaTimeOf(now, *writer) : 0.0;
    });
    if (assertion && platform_.power) platform_.power->release(*assertion);
    if (wakeObserver && platform_.wake) platform_.wake->remove(*wakeObserver);
    if (watchdog) watchdog->cancel();
    // An unconfirmed stop does not hold up the file: late samples find no writer any more and are
    // ignored.
    if (stopStream && stream && !stopCaptureWithin(stream, platform_.timings.streamStopTimeout)) {
        diagnosticsLog(LogComponent::ScreenRecorder, "stopCapture did not confirm; proceeding with finalize");
    }
    // Samples and ticks already queued are handled before the file is finished.
    for (auto* queue : {videoQueue_.get(), audioQueue_.get(), watchdogQueue_.get()}) queue->sync([] {});
    // Then the frame being encoded, if any: no preview frame follows the finalisation.
    if (previewEncoder) previewEncoder->drain();
    if (microphone) microphone->stop();

    RecorderFinishOutcome outcome;
    bool sessionStarted = false;
    if (writer) {
        // Decides below whether the file is kept: without a session it holds no samples.
        sessionStarted = writer->sessionStarted();
        // Has to come before finish, which ends the session, and after the queues are drained, so
        // that no other video append runs at the same time.
        appendTailFrame(*writer, tail);
        outcome = writer->finish();
    }
    // The outcome is stored even when there was no writer, so later calls return at once. The
    // duration from the file replaces the frozen estimate only when it is positive; a writer that
    // failed reports 0 and the estimate stays.
    stateQueue_->sync([&] {
        finalizedOutcome_ = outcome;
        if (outcome.durationMs > 0) finalizedDurationMs_ = outcome.durationMs;
    });
    if (!sessionStarted) removeCreatedFile();
    // The reason goes out before Finalized, which is the last event fired here, after the file has
    // been finished or removed.
    if (reason) events_.fire(RecorderEventCode::StoppedByOs, *reason);
    events_.fire(RecorderEventCode::Finalized, "");
    return outcome;
}

}  // namespace vt::capture
