/*
 * Spaces out the disk checks of a recording and turns each reading into warnings. checkDue answers
 * whether to measure now, and decide takes the reading and sets the flags that silence repeats
 * and, once both are set, end the checks. The state has no lock, so calls must not overlap.
 */
#include "core/disk_space_monitor.h"

#include <algorithm>
#include <limits>

namespace vt::capture {

bool DiskSpaceMonitor::checkDue(double now, double periodSeconds) {
    if (hasReportedBudgetWarning && hasReportedSystemLowSpace) return false;
    if (!nextCheckTime) {
        nextCheckTime = now + periodSeconds;
        return false;
    }
    if (now < *nextCheckTime) return false;
    // Counted from this tick, not from the missed deadline: with a period of 10, a check due at 20
    // but made at 24 puts the next at 34.
    nextCheckTime = now + periodSeconds;
    return true;
}

DiskSpaceMonitor::Warnings DiskSpaceMonitor::decide(const std::optional<DiskSpaceSnapshot>& snapshot,
                                                    double bytesPerSecond, double warningSeconds) {
    Warnings warnings;
    if (!snapshot) return warnings;
    if (snapshot->isSystemLowOnSpace && !hasReportedSystemLowSpace) {
        hasReportedSystemLowSpace = true;
        warnings.systemLowSpace = true;
    }
    const double left = secondsOfRecordingLeft(snapshot->availableBytes, bytesPerSecond);
    if (left < warningSeconds && !hasReportedBudgetWarning) {
        hasReportedBudgetWarning = true;
        warnings.secondsLeft = left;
    }
    return warnings;
}

double secondsOfRecordingLeft(int64_t availableBytes, double bytesPerSecond) {
    // Written as a negation so that a NaN rate also counts as no budget; the infinity never falls
    // below the warning limit.
    if (!(bytesPerSecond > 0)) return std::numeric_limits<double>::infinity();
    return static_cast<double>(std::max<int64_t>(availableBytes, 0)) / bytesPerSecond;
}

}  // namespace vt::capture
