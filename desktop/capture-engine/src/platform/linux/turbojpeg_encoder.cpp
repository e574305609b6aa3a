/*
 * Turns a captured frame into a JPEG no larger than a given long side. The frame's size and plane
 * bounds are checked first, then libswscale resizes it into a temporary buffer and TurboJPEG
 * compresses that. NV12 stays in YUV throughout, while other frames are treated as BGRA and pass
 * through RGB. A failing step returns nothing, and the converter is shared between calls under a
 * mutex.
 */
#include "platform/linux/turbojpeg_encoder.h"

#include <turbojpeg.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace vt::capture {

// Shrinks but never enlarges: 1920x1080 with a limit of 640 gives 640x360, and a smaller image
// keeps its size. The lower bound of 1 keeps a very thin image from rounding to zero.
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
    const bool nv12 = image.format == PixelFormat::Nv12;
    // NV12 goes to the JPEG's own planes (full-range 4:2:0) in one scaling pass; nothing is
    // converted to RGB and back. Other images are scaled to RGB.
    // A recording's frames keep their size, so its previews share one converter.
    std::lock_guard<std::mutex> lock(mutex_);
    // The returned context belongs to the cache and the next call may replace it, so the lock is
    // held until the function returns.
    SwsContext* scaler =
        scaler_.get(image.width, image.height, nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA, size->width, size->height,
                    nv12 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB24, nv12 ? SWS_BILINEAR : SWS_LANCZOS);
    if (!scaler) return std::nullopt;
    // Chroma has half the resolution, rounded up so an odd last column or row is covered: a width
    // of 5 needs 3.
    const int chromaWidth = (size->width + 1) / 2, chromaHeight = (size->height + 1) / 2;
    // At 640x360 the YUV planes take 230'400 + 2 * 57'600 = 345'600 bytes.
    std::vector<uint8_t> pixels(nv12 ? size_t(size->width) * size->height + 2 * size_t(chromaWidth) * chromaHeight
                                     : size_t(size->width) * size->height * 3);
    uint8_t* dst[3] = {pixels.data(), nullptr, nullptr};
    int dstStride[3] = {nv12 ? size->width : size->width * 3, chromaWidth, chromaWidth};
    if (nv12) {
        dst[1] = dst[0] + size_t(size->width) * size->height;
        dst[2] = dst[1] + size_t(chromaWidth) * chromaHeight;
        // Video range in, the JPEG's full range out.
        const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        // The last three values are neutral brightness, contrast and saturation, the latter two in
        // 16.16 fixed point, where 1 << 16 is 1.0.
        sws_setColorspaceDetails(scaler, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    const uint8_t* src[2] = {image.plane(0), nv12 ? image.plane(1) : nullptr};
    const int srcStride[2] = {image.strides[0], nv12 ? image.strides[1] : 0};
    const int scaled = sws_scale(scaler, src, srcStride, 0, image.height, dst, dstStride);
    if (scaled <= 0) return std::nullopt;

    tjhandle compressor = tjInitCompress();
    if (!compressor) return std::nullopt;
    // A null pointer makes TurboJPEG allocate the output, which must go back through tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    // A quality of 0.8 becomes 80, and values outside the range are pulled to 1 or 100.
    const int q = std::clamp(int(std::lround(quality * 100.0)), 1, 100);
    const unsigned char* planes[3] = {dst[0], dst[1], dst[2]};
    const int status = nv12 ? tjCompressFromYUVPlanes(compressor, planes, size->width, dstStride, size->height,
                                                      TJSAMP_420, &jpeg, &length, q, TJFLAG_FASTDCT)
                            : tjCompress2(compressor, pixels.data(), size->width, 0, size->height, TJPF_RGB, &jpeg,
                                          &length, TJSAMP_420, q, TJFLAG_FASTDCT);
    std::optional<Image> result;
    // Copied out before the library's buffer is freed. Both releases below also run when
    // compression failed.
    if (status == 0 && jpeg && length > 0)
        result = Image{std::vector<uint8_t>(jpeg, jpeg + length), size->width, size->height};
    tjFree(jpeg);
    tjDestroy(compressor);
    return result;
}

}  // namespace vt::capture
