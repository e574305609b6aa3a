// One libswscale converter kept for as long as the sizes and formats stay the same.
// sws_getCachedContext builds a new context on every call here (FFmpeg 5.1), which costs
// more than the conversion itself.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace vt::capture {

class Scaler {
public:
    Scaler() = default;
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;
    ~Scaler() { reset(); }

    // The converter for these sizes and formats, or null when libswscale refuses them.
    SwsContext* get(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int dstWidth, int dstHeight,
                    AVPixelFormat dstFormat, int flags) {
        const Key key{srcWidth, srcHeight, srcFormat, dstWidth, dstHeight, dstFormat, flags};
        if (context_ && key == key_) return context_;
        reset();
        context_ = sws_getContext(srcWidth, srcHeight, srcFormat, dstWidth, dstHeight, dstFormat, flags, nullptr,
                                  nullptr, nullptr);
        key_ = key;
        return context_;
    }
    void reset() {
        sws_freeContext(context_);
        context_ = nullptr;
    }

private:
    struct Key {
        int srcWidth = 0, srcHeight = 0;
        AVPixelFormat srcFormat = AV_PIX_FMT_NONE;
        int dstWidth = 0, dstHeight = 0;
        AVPixelFormat dstFormat = AV_PIX_FMT_NONE;
        int flags = 0;
        bool operator==(const Key&) const = default;
    };
    SwsContext* context_ = nullptr;
    Key key_;
};

}  // namespace vt::capture
