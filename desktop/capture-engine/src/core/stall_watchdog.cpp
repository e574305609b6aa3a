/*
 * Judges stalls, recoveries and late ticks purely from the times passed in, with no clock or lock
 * of its own. The caller keeps the state structs between ticks and must not run two calls on one
 * struct at once. The functions don't call each other: the caller carries a true from observe into
 * StallDetector::reset.
 */
#include "core/stall_watchdog.h"

#include <cmath>

namespace vt::capture {

std::optional<double> stallEvent(const WatchdogTick& tick, StallDetector& detector, const StallThresholds& thresholds) {
    if (tick.isPaused || !tick.isWatching || !tick.lastSampleSeconds) return std::nullopt;
    double reference = *tick.lastSampleSeconds;
    // A later baseline wins: sample at 100, baseline 108, now 112 gives a lag of 4, not 12.
    if (detector.baselineSeconds && *detector.baselineSeconds >= reference) reference = *detector.baselineSeconds;
    const double lag = tick.nowSeconds - reference;
    // NaN fails both threshold comparisons, so without this test it would count as lagging.
    if (std::isnan(lag) || lag <= thresholds.lagSeconds) {
        detector.consecutiveLaggingObservations = 0;
        return std::nullopt;
    }
    if (lag >= thresholds.clockJumpSeconds) {
        detector.consecutiveLaggingObservations = 0;
        detector.baselineSeconds = tick.nowSeconds;
        return std::nullopt;
    }
    detector.consecutiveLaggingObservations += 1;
    if (detector.consecutiveLaggingObservations >= 2 && !detector.hasReported) {
        detector.hasReported = true;
        return lag;
    }
    return std::nullopt;
}

bool AudioStallLatches::clearRecovered(std::optional<double> systemAudioAppendSeconds,
                                       std::optional<double> microphoneAppendSeconds) {
    auto clear = [](std::optional<double>& latch, std::optional<double> append) {
        // Strictly later: an append at the latch time itself does not clear it.
        if (!latch || !append || *append <= *latch) return false;
        latch.reset();
        return true;
    };
    // Both run before the ||, which would otherwise skip the microphone once system audio cleared.
    const bool systemCleared = clear(systemAudioReportedAtSeconds, systemAudioAppendSeconds);
    const bool microphoneCleared = clear(microphoneReportedAtSeconds, microphoneAppendSeconds);
    return systemCleared || microphoneCleared;
}

bool WatchdogGapStreak::observe(double now, const StallThresholds& thresholds) {
    if (!previousTickSeconds) {
        previousTickSeconds = now;
        consecutiveGaps = 0;
        return false;
    }
    const double gap = now - *previousTickSeconds;
    previousTickSeconds = now;
    if (gap > thresholds.lateTickSeconds) {
        consecutiveGaps += 1;
        // With the 3 s limit, ticks at 0, 4, 8, 12, 16 answer false, true, true, true, false.
        return consecutiveGaps <= 3;
    }
    consecutiveGaps = 0;
    return false;
}

}  // namespace vt::capture
