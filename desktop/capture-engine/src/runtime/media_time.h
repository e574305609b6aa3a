// A point or span on the host clock's timeline, in nanoseconds, or invalid.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace vt::capture {

class MediaTime {
public:
    constexpr MediaTime() = default;  // invalid
    static constexpr MediaTime invalid() { return MediaTime(); }
    static constexpr MediaTime zero() { return fromNanoseconds(0); }
    static constexpr MediaTime fromNanoseconds(int64_t ns) {
        MediaTime t;
        t.ns_ = ns;
        t.valid_ = true;
        return t;
    }
    // Not-a-number or out-of-range seconds give an invalid time.
    static MediaTime fromSeconds(double seconds) {
        if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e9) return MediaTime();
        return fromNanoseconds(static_cast<int64_t>(std::llround(seconds * 1e9)));
    }
    template <class Rep, class Period>
    static constexpr MediaTime fromDuration(std::chrono::duration<Rep, Period> d) {
        return fromNanoseconds(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    }

    constexpr bool isValid() const { return valid_; }
    constexpr int64_t nanoseconds() const { return ns_; }
    constexpr double seconds() const { return static_cast<double>(ns_) / 1e9; }

    // Arithmetic on invalid times stays invalid.
    constexpr MediaTime operator+(MediaTime o) const {
        return valid_ && o.valid_ ? fromNanoseconds(ns_ + o.ns_) : MediaTime();
    }
    constexpr MediaTime operator-(MediaTime o) const {
        return valid_ && o.valid_ ? fromNanoseconds(ns_ - o.ns_) : MediaTime();
    }
    // Comparisons are meant for valid times; an invalid time compares as the smallest.
    constexpr bool operator==(const MediaTime& o) const = default;
    constexpr bool operator<(MediaTime o) const {
        if (!valid_ || !o.valid_) return !valid_ && o.valid_;
        return ns_ < o.ns_;
    }
    constexpr bool operator>(MediaTime o) const { return o < *this; }
    constexpr bool operator<=(MediaTime o) const { return !(o < *this); }
    constexpr bool operator>=(MediaTime o) const { return !(*this < o); }

private:
    int64_t ns_ = 0;
    bool valid_ = false;
};

// The later of two times, ignoring invalid ones.
constexpr MediaTime laterOf(MediaTime a, MediaTime b) {
    if (!a.isValid()) return b;
    if (!b.isValid()) return a;
    return a < b ? b : a;
}

constexpr MediaTime milliseconds(int64_t ms) { return MediaTime::fromNanoseconds(ms * 1'000'000); }

// Sleeps for a valid, positive span; does nothing otherwise.
inline void sleepFor(MediaTime span) {
    if (span.isValid() && span.nanoseconds() > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(span.nanoseconds()));
}

}  // namespace vt::capture
