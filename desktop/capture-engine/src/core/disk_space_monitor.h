// When the recording volume is measured during a recording, and which of the
// two warnings (system low space, little recording time left) a reading gives.
// Each warning is given at most once per recording.
#pragma once

#include <optional>

#include "platform/capture_services.h"

namespace vt::capture {

struct DiskSpaceMonitor {
    std::optional<double> nextCheckTime;  // host-clock seconds
    bool hasReportedBudgetWarning = false;
    bool hasReportedSystemLowSpace = false;

    // One eligible tick at `now`: true when a check is due now. The first check
    // comes one period after the first eligible tick; none once both warnings went out.
    bool checkDue(double now, double periodSeconds);

    struct Warnings {
        bool systemLowSpace = false;
        std::optional<double> secondsLeft;  // the budget warning
    };
    // Marks and answers the warnings a mid-recording reading gives.
    Warnings decide(const std::optional<DiskSpaceSnapshot>& snapshot, double bytesPerSecond,
                    double warningSeconds = 600);
};

// Seconds of recording that fit in the available bytes (negative counts as 0);
// infinite without a budget.
double secondsOfRecordingLeft(int64_t availableBytes, double bytesPerSecond);

}  // namespace vt::capture
