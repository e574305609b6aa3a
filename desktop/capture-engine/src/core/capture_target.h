// The capture target of a recording and the pixel size of its video.
#pragma once

#include <cstdint>
#include <optional>

#include "core/recording_types.h"
#include "platform/capture_source.h"

namespace vt::capture {

struct VideoDimensions {
    int width = 2;
    int height = 2;
    bool operator==(const VideoDimensions&) const = default;
};

// Source size in points times the scale, reduced so that the long side keeps
// `maxLongSide` (0 or less: no cap) and the frame fits 4096 x 2304; never
// enlarged; both sides even and at least 2.
VideoDimensions videoDimensions(double pointWidth, double pointHeight, double scaleFactor, int maxLongSide);

// Long-side cap of a quality: 1920, 2560, none.
int maxLongSide(RecordingQuality quality);

struct CaptureTarget {
    ContentFilter filter;
    VideoDimensions dimensions;
};

// Nothing when the display or window is not in the content (start error sourceNotFound).
std::optional<CaptureTarget> resolveTarget(const ShareableContent& content, SourceKind kind, uint32_t id,
                                           RecordingQuality quality);

}  // namespace vt::capture
