/*
 * Reads the monotonic clock as a nanosecond count, so 2 s and 5 ns become 2000000005, and shares
 * one clock instance across the process.
 */
#include "runtime/host_clock.h"

#include <time.h>

namespace vt::capture {

MediaTime HostClock::now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return MediaTime::fromNanoseconds(static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
}

std::shared_ptr<Clock> HostClock::shared() {
    static const std::shared_ptr<Clock> clock = std::make_shared<HostClock>();
    return clock;
}

}  // namespace vt::capture
