/*
 * Allocates zero-filled pixel buffers with unpadded rows and sets the strides and offsets by which
 * plane() finds its data.
 */
#include "values/media_sample.h"

namespace vt::capture {

std::shared_ptr<PixelBuffer> PixelBuffer::makeNv12(int width, int height) {
    auto buffer = std::make_shared<PixelBuffer>();
    buffer->width = width;
    buffer->height = height;
    buffer->format = PixelFormat::Nv12;
    buffer->strides[0] = width;
    buffer->strides[1] = width;
    buffer->planeOffsets[0] = 0;
    buffer->planeOffsets[1] = static_cast<size_t>(width) * height;
    // A 4x2 image has 8 luma bytes, chroma from offset 8 and 12 bytes in all. The cast comes first
    // so that the product is not computed in int.
    buffer->bytes.assign(static_cast<size_t>(width) * height * 3 / 2, 0);
    return buffer;
}

std::shared_ptr<PixelBuffer> PixelBuffer::makeBgra(int width, int height) {
    auto buffer = std::make_shared<PixelBuffer>();
    buffer->width = width;
    buffer->height = height;
    buffer->format = PixelFormat::Bgra;
    buffer->strides[0] = width * 4;
    buffer->bytes.assign(static_cast<size_t>(width) * height * 4, 0);
    return buffer;
}

}  // namespace vt::capture
