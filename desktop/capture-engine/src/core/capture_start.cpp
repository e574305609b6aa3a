/*
 * Turns callback-style capture calls into blocking ones. Each function makes a Completion, hands
 * its resolver to the platform call and waits up to the limit on the calling thread. The callbacks
 * capture the resolver, not the Completion, because that is a local which is gone once the
 * function returns.
 */
#include "core/capture_start.h"

#include "runtime/completion.h"

namespace vt::capture {

std::variant<ShareableContent, PlatformError, NoShareableContent> fetchShareableContent(CaptureSource& source,
                                                                                        MediaTime timeout) {
    Completion<Expected<ShareableContent>> answer;
    auto resolve = answer.resolver();
    source.requestShareableContent(false, false,
                                   [resolve](Expected<ShareableContent> content) { resolve(std::move(content)); });
    auto result = answer.waitFor(timeout);
    if (!result) return NoShareableContent{};
    if (!result->ok()) return result->error();
    return std::move(result->value());
}

std::optional<PlatformError> startCaptureWithin(const std::shared_ptr<CaptureStream>& stream, MediaTime timeout) {
    // The result nests two optionals: an empty outer one is a time-out, an empty inner one means
    // the capture runs.
    Completion<std::optional<PlatformError>> answer;
    // Held strongly: the recorder drops the stream after a failed start, and a
    // capture that starts now would run with nobody to stop it.
    answer.onLateAnswer([stream](std::optional<PlatformError> error) {
        if (!error) stream->stopCapture([](std::optional<PlatformError>) {});
    });
    auto resolve = answer.resolver();
    stream->startCapture([resolve](std::optional<PlatformError> error) { resolve(std::move(error)); });
    auto result = answer.waitFor(timeout);
    if (!result) return PlatformError{kScreenRecorderErrorDomain, -1, "startCapture timed out"};
    return *result;
}

bool stopCaptureWithin(const std::shared_ptr<CaptureStream>& stream, MediaTime timeout) {
    Completion<bool> answer;
    auto resolve = answer.resolver();
    // An error from the stop still counts as confirmed; false means only that no answer came in
    // time.
    stream->stopCapture([resolve](std::optional<PlatformError>) { resolve(true); });
    return answer.waitFor(timeout).has_value();
}

}  // namespace vt::capture
