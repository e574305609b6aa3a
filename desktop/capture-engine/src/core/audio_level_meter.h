// Level bands of the system audio: 16 bands in 0..1, each the root mean square
// of one sixteenth of a buffer (in time order) times 4, clipped to 1, at most
// one set every `minInterval`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/host_clock.h"
#include "values/media_sample.h"

namespace vt::capture {

inline constexpr int kLevelBands = 16;

// The bands of `count` samples; samples past the last whole sixteenth are left out, and a
// value that is not a number counts as silence. Nothing for fewer than 16 samples.
std::vector<float> levelBands(const float* samples, intptr_t count);

class AudioLevelMeter {
public:
    using Handler = std::function<void(std::vector<float> bands)>;

    // Used from one queue only (the recorder's audio queue).
    AudioLevelMeter(std::shared_ptr<Clock> clock, MediaTime minInterval, Handler handler);

    // Whether a set of bands may be made now; lets the caller skip preparing samples.
    bool isDue() const;
    void submit(const float* samples, intptr_t count);
    // The first channel of a system-audio buffer (all of it when it is interleaved).
    void submit(const AudioData& audio);

private:
    bool isDueAt(MediaTime now) const;
    std::shared_ptr<Clock> clock_;
    MediaTime minInterval_;
    Handler handler_;
    MediaTime lastEmitTime_;  // invalid until the first set
};

}  // namespace vt::capture
