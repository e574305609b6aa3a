#include "core/screen_recorder.h"

#include "core/capture_start.h"
#include "core/capture_target.h"
#include "runtime/diagnostics_log.h"

namespace vt::capture {
namespace {

std::string describe(const PlatformError& error) { return error.description + " (" + errorCode(error) + ")"; }

}  // namespace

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

    // Movie writer. The microphone track comes with the microphone capture.
    const std::string& path = request.outputPath;
    auto writer = RecorderWriter::create(*platform_.assetWriters, path, target->dimensions, request.quality,
                                         request.captureSystemAudio, false, platform_.clock, timings);
    if (!writer) {
        const WriterSetupError& error = writer.error();
        // Only a file the writer made goes; whatever else is at the path stays.
        if (error.createdFile) (void)removeIfSameFile(path, *error.createdFile);
        if (!error.isRecorderWriterError) return StartFailure{StartFailure::Kind::Other, error.description()};
        return StartFailure{StartFailure::Kind::WriterSetup, error.description()};
    }
    if (auto identity = writer.value()->createdFile()) {
        stateQueue_->sync([&] { createdFile_ = CreatedFile{path, *identity}; });
    }

    StreamConfiguration configuration;
    configuration.width = target->dimensions.width;
    configuration.height = target->dimensions.height;
    configuration.capturesAudio = request.captureSystemAudio;

    auto stream = platform_.captureSource->makeStream(target->filter, configuration, weak_from_this());
    if (!stream) {
        writer.value()->finish();  // no session yet: cancels the writing
        removeCreatedFile();
        return StartFailure{StartFailure::Kind::Other, describe(stream.error())};
    }

    stateQueue_->sync([&] {
        stream_ = stream.value();
        writer_ = writer.value();
        expectsSystemAudio_ = request.captureSystemAudio;
    });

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

    events_.fire(RecorderEventCode::Started, "");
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

// Samples are not routed into the writer yet: they are dropped here.
void ScreenRecorder::handleVideoSample(const MediaSample&) {}
void ScreenRecorder::handleAudioSample(const MediaSample&) {}

void ScreenRecorder::removeCreatedFile() {
    std::optional<CreatedFile> file;
    stateQueue_->sync([&] { file.swap(createdFile_); });
    if (file) (void)removeIfSameFile(file->path, file->identity);
}

void ScreenRecorder::pause() {
    stateQueue_->sync([] {});
}
void ScreenRecorder::resume() {
    stateQueue_->sync([] {});
}
void ScreenRecorder::setPreviewEnabled(bool) {
    stateQueue_->sync([] {});
}

double ScreenRecorder::mediaTimeMs(MediaTime) {
    return stateQueue_->syncValue([&] { return finalizedDurationMs_.value_or(0.0); });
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

RecorderFinishOutcome ScreenRecorder::finalize(std::optional<std::string> reason, bool stopStream) {
    std::lock_guard<std::mutex> lock(finalizeLock_);
    if (auto done = stateQueue_->syncValue([&] { return finalizedOutcome_; })) return *done;

    std::shared_ptr<CaptureStream> stream;
    std::shared_ptr<RecorderWriter> writer;
    stateQueue_->sync([&] {
        stream = std::move(stream_);
        writer = std::move(writer_);
        stream_.reset();
        writer_.reset();
        finalizedDurationMs_ = 0.0;
    });
    if (stopStream && stream && !stopCaptureWithin(stream, platform_.timings.streamStopTimeout)) {
        diagnosticsLog(LogComponent::ScreenRecorder, "stopCapture did not confirm; proceeding with finalize");
    }
    // Samples and ticks already queued are handled before the file is finished.
    for (auto* queue : {videoQueue_.get(), audioQueue_.get(), watchdogQueue_.get()}) queue->sync([] {});

    RecorderFinishOutcome outcome;
    bool sessionStarted = false;
    if (writer) {
        sessionStarted = writer->sessionStarted();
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
