// JPEG images of captured frames: scaled with libswscale (Lanczos) to RGB,
// compressed with libjpeg-turbo.
#pragma once

#include "platform/capture_services.h"

namespace vt::capture {

// The size of a `width` x `height` image scaled so that its long side is at most
// `maxLongSide`, each side rounded to the nearest pixel and at least 1; never enlarged.
// Nothing for an empty image.
struct ImageSize {
    int width = 0;
    int height = 0;
};
std::optional<ImageSize> fittedLongSide(int width, int height, int maxLongSide);

class TurboJpegEncoder final : public JpegEncoder {
public:
    std::optional<Image> encode(const PixelBuffer& image, int maxLongSide, double quality) override;
};

}  // namespace vt::capture
