/*
 * Finds the requested display or window in the listed content and works out the pixel size of its
 * video. resolveTarget picks the size in points and the scale, videoDimensions multiplies them and
 * applies the tighter of the quality cap and the frame limit, and evenSide rounds each side on its
 * own.
 */
#include "core/capture_target.h"

#include <algorithm>
#include <cmath>

namespace vt::capture {
namespace {

constexpr double kMaxWidth = 4096;
constexpr double kMaxHeight = 2304;
constexpr double kFallbackScale = 2.0;

int evenSide(double value) {
    long rounded = std::lround(value);  // halves away from zero
    // Anything that rounds below 3, zero included, becomes 2; above that, clearing the low bit
    // takes an odd 1663 down to 1662.
    if (rounded < 3) rounded = 2;
    return static_cast<int>(rounded & ~1L);
}

double scaleOf(const CaptureDisplay& display) {
    // A mode 1440 points wide with 2880 pixels has scale 2; a zero width would divide by zero, so
    // it takes the fallback.
    if (display.mode && display.mode->width > 0) return display.mode->pixelWidth / display.mode->width;
    return kFallbackScale;
}

}  // namespace

int maxLongSide(RecordingQuality quality) {
    switch (quality) {
        case RecordingQuality::Smaller: return 1920;
        case RecordingQuality::Balanced: return 2560;
        case RecordingQuality::Sharper: return 0;
    }
    return 2560;
}

VideoDimensions videoDimensions(double pointWidth, double pointHeight, double scaleFactor, int maxLong) {
    double pw = pointWidth * scaleFactor;
    double ph = pointHeight * scaleFactor;
    // A NaN size (a broken display mode) must not reach the encoder.
    pw = std::isfinite(pw) ? std::max(2.0, pw) : 2.0;
    ph = std::isfinite(ph) ? std::max(2.0, ph) : 2.0;
    // This factor may exceed 1 for a small source; the 1.0 in frameFactor is what prevents
    // enlarging. For 1512 x 982 points at scale 2 and a cap of 2560, 3024 x 1964 shrinks by 0.847
    // to 2560 x 1662.
    const double longSideFactor = maxLong > 0 ? maxLong / std::max(pw, ph) : 1.0;
    // Without a cap, 5120 x 2880 gets 0.8 from both limits and becomes 4096 x 2304.
    const double frameFactor = std::min({1.0, kMaxWidth / pw, kMaxHeight / ph});
    const double factor = std::min(longSideFactor, frameFactor);
    return VideoDimensions{evenSide(pw * factor), evenSide(ph * factor)};
}

std::optional<CaptureTarget> resolveTarget(const ShareableContent& content, SourceKind kind, uint32_t id,
                                           RecordingQuality quality) {
    if (kind == SourceKind::Display) {
        for (const CaptureDisplay& display : content.displays) {
            if (display.displayId != id) continue;
            return CaptureTarget{
                ContentFilter{ContentFilter::Kind::Display, id},
                videoDimensions(display.width, display.height, scaleOf(display), maxLongSide(quality))};
        }
        return std::nullopt;
    }
    for (const CaptureWindow& window : content.windows) {
        if (window.windowId != id) continue;
        // The window's centre decides whose scale counts when it spans several displays; a centre
        // on no listed display keeps the fallback scale.
        const double cx = window.frame.x + window.frame.width / 2;
        const double cy = window.frame.y + window.frame.height / 2;
        double scale = kFallbackScale;
        for (const CaptureDisplay& display : content.displays) {
            if (display.frame.contains(cx, cy)) {
                scale = scaleOf(display);
                break;
            }
        }
        return CaptureTarget{ContentFilter{ContentFilter::Kind::Window, id},
                             videoDimensions(window.frame.width, window.frame.height, scale, maxLongSide(quality))};
    }
    return std::nullopt;
}

}  // namespace vt::capture
