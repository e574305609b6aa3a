/*
 * Cuts a block of float samples into sixteen stretches and turns each into one loudness value for
 * a handler. The AudioData form of submit only works out how many samples to use and passes on to
 * the pointer form. That one reads the clock once, decides, records the time and calls the handler
 * on the caller's own thread.
 */
#include "core/audio_level_meter.h"

#include <algorithm>
#include <cmath>

namespace vt::capture {

std::vector<float> levelBands(const float* samples, intptr_t count) {
    if (samples == nullptr || count < kLevelBands) return {};
    // With 1000 samples n is 62, so 992 are used and the last 8 are not read.
    const intptr_t n = count / kLevelBands;
    std::vector<float> bands(kLevelBands);
    for (int band = 0; band < kLevelBands; ++band) {
        float sum = 0;
        const float* part = samples + band * n;
        for (intptr_t i = 0; i < n; ++i) {
            const float s = std::isfinite(part[i]) ? part[i] : 0.0f;
            sum += s * s;
        }
        // An RMS of 0.1 gives 0.4; from 0.25 upwards the band is full.
        const float level = std::sqrt(sum / static_cast<float>(n)) * 4.0f;
        // Squaring very large finite samples can overflow the sum to infinity; such a band becomes
        // 0, not 1.
        bands[band] = std::isfinite(level) ? std::fmin(level, 1.0f) : 0.0f;
    }
    return bands;
}

AudioLevelMeter::AudioLevelMeter(std::shared_ptr<Clock> clock, MediaTime minInterval, Handler handler)
    : clock_(std::move(clock)), minInterval_(minInterval), handler_(std::move(handler)) {}

bool AudioLevelMeter::isDueAt(MediaTime now) const {
    return !lastEmitTime_.isValid() || now - lastEmitTime_ >= minInterval_;
}

bool AudioLevelMeter::isDue() const { return isDueAt(clock_->now()); }

void AudioLevelMeter::submit(const float* samples, intptr_t count) {
    const MediaTime now = clock_->now();
    // A refused buffer leaves lastEmitTime_ alone, so one that is too short does not use up the
    // interval.
    if (!isDueAt(now) || samples == nullptr || count < kLevelBands) return;
    lastEmitTime_ = now;
    if (handler_) handler_(levelBands(samples, count));
}

void AudioLevelMeter::submit(const AudioData& audio) {
    const size_t available = audio.samples.size();
    // A negative frame count becomes 0, and a count beyond the stored samples is cut to them
    // below.
    size_t count = audio.interleaved ? available : static_cast<size_t>(std::max(0, audio.frames));
    if (count > available) count = available;
    submit(audio.samples.data(), static_cast<intptr_t>(count));
}

}  // namespace vt::capture
