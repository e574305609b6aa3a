/*
 * Carries events and level bands to the host's callbacks over a serial queue, and builds the texts
 * that events carry. fire and fireLevels clean their values on the caller's thread, then queue a
 * task that holds the shared state weakly. The task tests the armed flag when it runs, not when it
 * was queued. The text functions keep no state.
 */
#include "core/recorder_events.h"

#include <cmath>

#include "runtime/number_format.h"
#include "runtime/utf8.h"

namespace vt::capture {

RecorderEvents::RecorderEvents(ScreenRecorderCallbacks callbacks)
    : queue_("com.vantrel.recorder.events"), state_(std::make_shared<State>()) {
    state_->callbacks = std::move(callbacks);
}

// Waiting tasks now fail to lock their weak pointer and do nothing; a task already running holds
// its own reference, which keeps the callbacks alive until it ends.
RecorderEvents::~RecorderEvents() { state_.reset(); }

void RecorderEvents::fire(RecorderEventCode code, std::string message) {
    std::weak_ptr<State> weak = state_;
    // Messages carry system texts (device names, error descriptions) on their way into JSON.
    queue_.async([weak, code, message = sanitizeUtf8(message)] {
        auto state = weak.lock();
        if (!state || !state->armed.load() || !state->callbacks.onEvent) return;
        state->callbacks.onEvent(static_cast<int32_t>(code), message);
    });
}

void RecorderEvents::fireLevels(std::vector<float> bands) {
    // The finite test comes before the clamp, so infinity becomes 0 and not 1, while 1.7 becomes
    // 1.
    for (float& band : bands) band = std::isfinite(band) ? std::fmin(std::fmax(band, 0.0f), 1.0f) : 0.0f;
    std::weak_ptr<State> weak = state_;
    queue_.async([weak, bands = std::move(bands)] {
        auto state = weak.lock();
        if (!state || !state->armed.load() || !state->callbacks.onSystemLevels) return;
        state->callbacks.onSystemLevels(bands);
    });
}

void RecorderEvents::disarm() {
    std::shared_ptr<State> state = state_;
    // Clearing the flag from within the queue gives the order: tasks queued earlier still see it
    // armed, later ones do not. Calling this from the events queue would wait on itself.
    queue_.sync([state] { state->armed.store(false); });
}

bool RecorderEvents::isArmed() const { return state_->armed.load(); }

const ScreenRecorderCallbacks& RecorderEvents::callbacks() const { return state_->callbacks; }

std::string stopReasonLiteral(const std::string& domain, int64_t code, bool isSystemLowOnSpace) {
    if (domain == kCaptureStreamErrorDomain) {
        if (code == kCaptureStreamUserStopped) return "userStopped";
        if (code == kCaptureStreamUserDeclined) return "userDeclined";
        // A system stop without low space falls through to "osStopped", as does any other code or
        // domain.
        if (code == kCaptureStreamSystemStopped && isSystemLowOnSpace) return "osStoppedLowDisk";
    }
    return "osStopped";
}

std::string stopReason(const PlatformError& error, bool isSystemLowOnSpace) {
    return stopReasonLiteral(error.domain, error.code, isSystemLowOnSpace) + "|" + errorCode(error);
}

std::string writerFailedMessage(const PlatformError& error) { return "writerFailed|" + errorCode(error); }

std::string micLostMessage(const std::string& reason, const std::string& detail) { return reason + "|" + detail; }

std::optional<std::string> stalledMessage(double lagSeconds) {
    auto lag = formatFixed1(lagSeconds);
    if (!lag) return std::nullopt;
    return "noSamples|lag=" + *lag + "s";
}

std::optional<std::string> lowDiskBudgetMessage(bool atStart, double secondsLeft) {
    // 3599 seconds are 59.98 minutes and give 59. The infinity that secondsOfRecordingLeft answers
    // without a budget yields no message.
    auto minutes = truncateToInteger(secondsLeft / 60.0);
    if (!minutes) return std::nullopt;
    return std::string(atStart ? "atStart|" : "midRecording|") + formatInteger(*minutes);
}

std::string systemLowSpaceMessage(bool atStart) {
    return atStart ? "systemLowSpace|atStart" : "systemLowSpace|midRecording";
}

}  // namespace vt::capture
