/*
 * Translates the engine's numbers into what the host reports: event codes become state events,
 * start statuses become structured errors. An event message may carry its reason in front of a
 * bar, and reason_of cuts it out for the event. An unknown event code yields nothing, while an
 * unknown status still yields an error.
 */
#include "screen_capture/recorder/codes.h"

#include "vt_capture_engine.h"

namespace app_lib::screen_capture::recorder::codes {

// A message that begins with a bar gives an empty reason, not the fallback, because the bar is
// found at position 0.
std::string reason_of(std::string_view message, std::string_view fallback) {
    auto bar = message.find('|');
    return std::string(bar == std::string_view::npos ? fallback : message.substr(0, bar));
}

std::optional<RecordingStateEvent> state_event_for(std::int32_t code, std::string_view message) {
    switch (code) {
        case VT_EVENT_STOPPED_BY_OS: return RecordingStateEvent{"stopped", reason_of(message, "osStopped")};
        // The reason is fixed here; the engine's own text for this case goes to the log through
        // log_event.
        case VT_EVENT_WRITER_FAILED: return RecordingStateEvent{"failed", "writerFailed"};
        case VT_EVENT_MIC_LOST: return RecordingStateEvent{"micLost", reason_of(message, "unavailable")};
        case VT_EVENT_STALLED: return RecordingStateEvent{"stalled", reason_of(message, "noSamples")};
        case VT_EVENT_LOW_DISK: return RecordingStateEvent{"lowDisk", reason_of(message, "midRecording")};
        default: return std::nullopt;
    }
}

// VT_STATUS_OK has no case and would come out as a failure, so the caller has to rule it out
// first.
StartRecordingError start_error_for(std::int32_t status) {
    using Kind = StartRecordingErrorKind;
    switch (status) {
        case VT_STATUS_FAILED: return {Kind::Failed, "Failed to start native capture"};
        case VT_STATUS_USER_DECLINED: return {Kind::Permission, "Screen capture was declined"};
        case VT_STATUS_SOURCE_NOT_FOUND:
            return {Kind::SourceNotFound, "Capture source not found (was the display or window closed?)"};
        case VT_STATUS_WRITER_FAILED: return {Kind::Failed, "Video writer setup failed"};
        case VT_STATUS_ALREADY_ACTIVE: return {Kind::Failed, "A screen recording is already active"};
        case VT_STATUS_LOW_DISK: return {Kind::LowDisk, "Less than 500 MB free on the recording volume"};
        default: return {Kind::Failed, "Failed to start native capture (status " + std::to_string(status) + ")"};
    }
}

}  // namespace app_lib::screen_capture::recorder::codes
