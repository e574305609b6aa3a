// JPEG images of captured frames, scaled with libswscale and compressed with
// libjpeg-turbo: NV12 frames straight to the JPEG's YCbCr planes (bilinear),
// other images through RGB (Lanczos).
#pragma once

#include <mutex>

#include "platform/capture_services.h"
#include "platform/linux/scaler.h"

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

private:
    std::mutex mutex_;
    Scaler scaler_;
};

}  // namespace vt::capture
