// Scriptable capture source and stream.
#pragma once

#include <atomic>
#include <map>

#include "platform/capture_source.h"
#include "platform/fake/scripted_answer.h"

namespace vt::capture::fake {

// Has to be owned by a shared_ptr, as makeStream() arranges: startCapture() and stopCapture() call
// shared_from_this(), which throws without such an owner.
class FakeCaptureStream final : public CaptureStream, public std::enable_shared_from_this<FakeCaptureStream> {
public:
    AnswerScript startScript, stopScript;
    std::optional<PlatformError> startError, addOutputError;
    HeldAnswers held;
    std::atomic<int> startCalls{0}, stopCalls{0};
    // Turns true when a start answer without error runs, not when startCapture() is called. A stop
    // answer or stopWithError() clears it.
    std::atomic<bool> running{false};
    ContentFilter filter;
    StreamConfiguration configuration;
    std::weak_ptr<CaptureStreamDelegate> delegate;

    std::optional<PlatformError> addOutput(StreamOutputType type, std::shared_ptr<SerialQueue> queue,
                                           SampleHandler handler) override;
    void startCapture(StreamCompletion completion) override;
    void stopCapture(StreamCompletion completion) override;
    // Hands a sample to the output of `type` on its queue.
    void deliver(StreamOutputType type, const MediaSample& sample);
    // Waits until every sample handed over so far was handled.
    void drainOutputs();
    // The system stops the stream.
    void stopWithError(const PlatformError& error);

private:
    // Guards outputs_ alone. The scripts, errors and other plain fields have no lock, so set them
    // before other threads use the stream.
    std::mutex mutex_;
    std::map<StreamOutputType, std::pair<std::shared_ptr<SerialQueue>, SampleHandler>> outputs_;
};

class FakeCaptureSource final : public CaptureSource {
public:
    AnswerScript contentScript;
    // By default the request succeeds with no displays and no windows. The two filter flags of the
    // request are ignored, so put in exactly what the caller should see.
    Expected<ShareableContent> contentAnswer = ShareableContent{};
    std::optional<PlatformError> makeStreamError;
    // Scripts copied into every stream made.
    AnswerScript streamStartScript, streamStopScript;
    // Unlike makeStreamError, these let the stream be made and fail it later, in startCapture() or
    // addOutput().
    std::optional<PlatformError> streamStartError, streamAddOutputError;
    HeldAnswers held;
    // Keeps the newest stream alive after the caller has let go of it, until the next makeStream()
    // replaces it.
    std::shared_ptr<FakeCaptureStream> lastStream;

    void requestShareableContent(bool, bool, ContentCompletion completion) override;
    Expected<std::shared_ptr<CaptureStream>> makeStream(const ContentFilter& filter,
                                                        const StreamConfiguration& configuration,
                                                        std::weak_ptr<CaptureStreamDelegate> delegate) override;
};

}  // namespace vt::capture::fake
