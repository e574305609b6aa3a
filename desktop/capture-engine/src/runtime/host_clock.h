// The host clock (CLOCK_MONOTONIC) behind an interface, so tests can set time.
#pragma once

#include <atomic>
#include <memory>

#include "runtime/media_time.h"

namespace vt::capture {

class Clock {
public:
    virtual ~Clock() = default;
    virtual MediaTime now() const = 0;
};

class HostClock final : public Clock {
public:
    MediaTime now() const override;
    static std::shared_ptr<Clock> shared();
};

// Manually driven clock for tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(MediaTime start = MediaTime::fromNanoseconds(1'000'000'000)) : ns_(start.nanoseconds()) {}
    MediaTime now() const override { return MediaTime::fromNanoseconds(ns_.load()); }
    void set(MediaTime t) { ns_.store(t.nanoseconds()); }
    void advance(MediaTime d) { ns_.fetch_add(d.nanoseconds()); }

private:
    std::atomic<int64_t> ns_;
};

}  // namespace vt::capture
