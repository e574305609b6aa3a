#include "platform/linux/turbojpeg_encoder.h"

#include <turbojpeg.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace vt::capture {

std::optional<ImageSize> fittedLongSide(int width, int height, int maxLongSide) {
    if (width <= 0 || height <= 0 || maxLongSide <= 0) return std::nullopt;
    const double factor = double(maxLongSide) / double(std::max(width, height));
    if (factor >= 1.0) return ImageSize{width, height};
    return ImageSize{std::max(1, int(std::lround(width * factor))), std::max(1, int(std::lround(height * factor)))};
}

std::optional<JpegEncoder::Image> TurboJpegEncoder::encode(const PixelBuffer& image, int maxLongSide, double quality) {
    const auto size = fittedLongSide(image.width, image.height, maxLongSide);
    if (!size) return std::nullopt;
    // The planes must lie inside the buffer before anything reads them.
    const size_t rows = size_t(image.height), chromaRows = (rows + 1) / 2;
    const size_t needed = image.format == PixelFormat::Nv12
                              ? std::max(image.planeOffsets[0] + size_t(image.strides[0]) * rows,
                                         image.planeOffsets[1] + size_t(image.strides[1]) * chromaRows)
                              : image.planeOffsets[0] + size_t(image.strides[0]) * rows;
    if (image.strides[0] <= 0 || image.bytes.size() < needed) return std::nullopt;
    const AVPixelFormat source = image.format == PixelFormat::Nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
    SwsContext* scaler = sws_getContext(image.width, image.height, source, size->width, size->height, AV_PIX_FMT_RGB24,
                                        SWS_LANCZOS, nullptr, nullptr, nullptr);
    if (!scaler) return std::nullopt;
    std::vector<uint8_t> rgb(size_t(size->width) * size->height * 3);
    const uint8_t* src[2] = {image.plane(0), image.format == PixelFormat::Nv12 ? image.plane(1) : nullptr};
    const int srcStride[2] = {image.strides[0], image.format == PixelFormat::Nv12 ? image.strides[1] : 0};
    uint8_t* dst[1] = {rgb.data()};
    const int dstStride[1] = {size->width * 3};
    const int scaled = sws_scale(scaler, src, srcStride, 0, image.height, dst, dstStride);
    sws_freeContext(scaler);
    if (scaled <= 0) return std::nullopt;

    tjhandle compressor = tjInitCompress();
    if (!compressor) return std::nullopt;
    unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    const int q = std::clamp(int(std::lround(quality * 100.0)), 1, 100);
    const int status = tjCompress2(compressor, rgb.data(), size->width, 0, size->height, TJPF_RGB, &jpeg, &length,
                                   TJSAMP_420, q, TJFLAG_FASTDCT);
    std::optional<Image> result;
    if (status == 0 && jpeg && length > 0)
        result = Image{std::vector<uint8_t>(jpeg, jpeg + length), size->width, size->height};
    tjFree(jpeg);
    tjDestroy(compressor);
    return result;
}

}  // namespace vt::capture
