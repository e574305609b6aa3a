/*
 * Plays screen capture from scripts: the source answers content requests and makes streams, and a
 * stream passes on the samples a test delivers. makeStream() copies the source's scripts and
 * errors into the new stream, so later changes reach only later streams. Start, stop and content
 * answers go through held.run() with their script, while samples go through the queue registered
 * for their output type.
 */
#include "platform/fake/fake_capture_source.h"

namespace vt::capture::fake {

std::optional<PlatformError> FakeCaptureStream::addOutput(StreamOutputType type, std::shared_ptr<SerialQueue> queue,
                                                          SampleHandler handler) {
    if (addOutputError) return addOutputError;
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call for the same type replaces the earlier queue and handler.
    outputs_[type] = {std::move(queue), std::move(handler)};
    return std::nullopt;
}

void FakeCaptureStream::startCapture(StreamCompletion completion) {
    ++startCalls;
    // The error is copied now, so changing startError while the answer is held does not alter it.
    std::optional<PlatformError> error = startError;
    // The callback owns a reference, so the stream is still there when a late answer runs.
    auto self = shared_from_this();
    held.run(startScript, [self, error, completion = std::move(completion)] {
        // Set before the completion, which therefore already sees the stream as running.
        if (!error) self->running.store(true);
        completion(error);
    });
}

void FakeCaptureStream::stopCapture(StreamCompletion completion) {
    ++stopCalls;
    auto self = shared_from_this();
    held.run(stopScript, [self, completion = std::move(completion)] {
        self->running.store(false);
        completion(std::nullopt);
    });
}

void FakeCaptureStream::deliver(StreamOutputType type, const MediaSample& sample) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = outputs_.find(type);
    if (it == outputs_.end()) return;
    // The task gets its own copies of handler and sample, so replacing the output later does not
    // affect samples already queued.
    SampleHandler handler = it->second.second;
    it->second.first->async([handler, sample] { handler(sample); });
}

void FakeCaptureStream::drainOutputs() {
    std::vector<std::shared_ptr<SerialQueue>> queues;
    {
        // Only the list is copied under the lock. Waiting with it held would deadlock with a
        // handler that calls deliver() or addOutput().
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [type, output] : outputs_) queues.push_back(output.first);
    }
    for (auto& queue : queues) queue->sync([] {});
}

void FakeCaptureStream::stopWithError(const PlatformError& error) {
    running.store(false);
    if (auto d = delegate.lock()) d->streamDidStop(error);
}

void FakeCaptureSource::requestShareableContent(bool, bool, ContentCompletion completion) {
    Expected<ShareableContent> answer = contentAnswer;
    held.run(contentScript, [answer, completion = std::move(completion)] { completion(answer); });
}

Expected<std::shared_ptr<CaptureStream>> FakeCaptureSource::makeStream(const ContentFilter& filter,
                                                                       const StreamConfiguration& configuration,
                                                                       std::weak_ptr<CaptureStreamDelegate> delegate) {
    if (makeStreamError) return *makeStreamError;
    auto stream = std::make_shared<FakeCaptureStream>();
    stream->startScript = streamStartScript;
    stream->stopScript = streamStopScript;
    stream->startError = streamStartError;
    stream->addOutputError = streamAddOutputError;
    stream->filter = filter;
    stream->configuration = configuration;
    stream->delegate = std::move(delegate);
    lastStream = stream;
    return std::shared_ptr<CaptureStream>(stream);
}

}  // namespace vt::capture::fake
