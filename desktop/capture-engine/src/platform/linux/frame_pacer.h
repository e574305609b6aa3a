// When the capture loop may take its next frame. Frames are due on a grid of the interval, not
// an interval after the last grab: the loop always wakes a little late (poll's millisecond
// timeout, the grab itself), and measuring from the grab would let that lateness add up, so a
// scene changing at the full rate would be recorded at fewer frames a second.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vt::capture {

class FramePacer {
public:
    explicit FramePacer(int64_t intervalNs) : interval_(std::max<int64_t>(1, intervalNs)) {}

    bool due(int64_t nowNs) const { return !started_ || nowNs >= next_; }

    // A frame was taken at nowNs. After a frame that was more than an interval late (nothing
    // changed for a while, or the loop fell behind), the grid starts again from it, so the frames
    // after it are not rushed to catch up.
    void took(int64_t nowNs) {
        next_ = started_ && nowNs - next_ < interval_ ? next_ + interval_ : nowNs + interval_;
        started_ = true;
    }

    // How long the loop may sleep before the next frame is due (0 when it is due now).
    int64_t waitNs(int64_t nowNs) const { return started_ ? std::max<int64_t>(0, next_ - nowNs) : 0; }

private:
    int64_t interval_;
    int64_t next_ = 0;
    bool started_ = false;
};

}  // namespace vt::capture
