// The blocking helpers of the start sequence: waits on asynchronous platform
// answers with a time limit, safe against answers that come after it.
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "platform/capture_source.h"
#include "runtime/media_time.h"

namespace vt::capture {

// No answer within the limit, or an answer without content and error.
struct NoShareableContent {};

std::variant<ShareableContent, PlatformError, NoShareableContent> fetchShareableContent(CaptureSource& source,
                                                                                        MediaTime timeout);

// Starts the stream's capture and waits at most `timeout`. A time-out is the
// error VtScreenRecorder -1 "startCapture timed out"; a capture that reports
// success after that is stopped at once, so no stream runs unowned.
std::optional<PlatformError> startCaptureWithin(const std::shared_ptr<CaptureStream>& stream, MediaTime timeout);

// Asks the stream to stop and waits at most `timeout`; false when not confirmed.
bool stopCaptureWithin(const std::shared_ptr<CaptureStream>& stream, MediaTime timeout);

}  // namespace vt::capture
