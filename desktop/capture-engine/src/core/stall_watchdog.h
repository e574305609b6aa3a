// The stall watchdog's decisions, as plain values: whether a watched audio
// source has been silent too long, when a stall latch clears, and which ticks
// came too late to count. All times are host-clock seconds.
#pragma once

#include <optional>

namespace vt::capture {

struct StallThresholds {
    double lagSeconds = 5.0;         // silence beyond this is lagging
    double clockJumpSeconds = 60.0;  // silence this long is a clock jump, not a stall
    double lateTickSeconds = 3.0;    // a tick this late after the previous one is a gap
};

struct StallDetector {
    int consecutiveLaggingObservations = 0;
    bool hasReported = false;
    std::optional<double> baselineSeconds;  // silence before this is not counted

    void reset(double t) { *this = StallDetector{0, false, t}; }
};

struct WatchdogTick {
    bool isPaused = false;
    bool isWatching = false;
    std::optional<double> lastSampleSeconds;
    double nowSeconds = 0;
};

// The lag to report, once per reset, on the second lagging tick in a row.
std::optional<double> stallEvent(const WatchdogTick& tick, StallDetector& detector, const StallThresholds& thresholds);

struct AudioStallLatches {
    std::optional<double> systemAudioReportedAtSeconds;
    std::optional<double> microphoneReportedAtSeconds;

    // Clears each latch whose source delivered after it was set; true when one cleared.
    bool clearRecovered(std::optional<double> systemAudioAppendSeconds, std::optional<double> microphoneAppendSeconds);
};

struct WatchdogGapStreak {
    std::optional<double> previousTickSeconds;
    int consecutiveGaps = 0;

    // Records the tick at `now`; true when it should reset the detector (one of the
    // first three late ticks in a row).
    bool observe(double now, const StallThresholds& thresholds);
};

}  // namespace vt::capture
