// Events of a recording and the texts they carry. Events and level bands leave
// through the recorder's events queue, one at a time, in the order raised, and
// only while the recording's events are armed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "values/platform_error.h"
#include "core/recording_types.h"
#include "runtime/serial_queue.h"

namespace vt::capture {

// What the recorder tells the host; the C entries fill these from the host's callbacks.
struct ScreenRecorderCallbacks {
    std::function<void(int32_t code, const std::string& message)> onEvent;
    std::function<void(const std::vector<float>& bands)> onSystemLevels;
    std::function<void(const std::vector<uint8_t>& jpeg, int width, int height)> onPreviewFrame;
};

class RecorderEvents {
public:
    explicit RecorderEvents(ScreenRecorderCallbacks callbacks);
    ~RecorderEvents();

    // Queues the event and returns at once; dropped when disarmed by then.
    void fire(RecorderEventCode code, std::string message);
    // Queues 16 bands; values that are not numbers become 0, all are kept in 0..1.
    void fireLevels(std::vector<float> bands);
    // Every event queued before is delivered; none after. Must not be called from the events queue.
    void disarm();
    bool isArmed() const;

    // Preview frames are not gated by arming and come on the preview queue.
    const ScreenRecorderCallbacks& callbacks() const;
    SerialQueue& queue() { return queue_; }

private:
    struct State {
        ScreenRecorderCallbacks callbacks;
        std::atomic<bool> armed{true};
    };
    SerialQueue queue_;  // destroyed last: its remaining tasks find the state gone
    std::shared_ptr<State> state_;
};

// Stop reasons of a stream the system stopped.
std::string stopReasonLiteral(const std::string& domain, int64_t code, bool isSystemLowOnSpace);
// The literal, "|", and the error's "domain:code".
std::string stopReason(const PlatformError& error, bool isSystemLowOnSpace);

std::string writerFailedMessage(const PlatformError& error);
std::string micLostMessage(const std::string& reason, const std::string& detail);
// "noSamples|lag=7.0s"; nothing when the lag is not a finite number.
std::optional<std::string> stalledMessage(double lagSeconds);
// "atStart|59" / "midRecording|8": whole minutes of `secondsLeft`, truncated;
// nothing when the seconds are not a finite number.
std::optional<std::string> lowDiskBudgetMessage(bool atStart, double secondsLeft);
std::string systemLowSpaceMessage(bool atStart);

}  // namespace vt::capture
