/*
 * Encodes accepted frames to JPEG on a serial queue and passes the bytes to the handler. submit
 * claims the single encoding slot under the lock, and the queued task frees it only after the
 * handler has returned, so a slow handler makes frames drop too. The task holds its own shared
 * references, not the encoder object.
 */
#include "core/preview_frame_encoder.h"

namespace vt::capture {

PreviewFrameEncoder::PreviewFrameEncoder(std::shared_ptr<JpegEncoder> jpeg, std::shared_ptr<Clock> clock,
                                         MediaTime minInterval, Handler handler)
    : jpeg_(std::move(jpeg)),
      clock_(std::move(clock)),
      minInterval_(minInterval),
      handler_(std::move(handler)),
      state_(std::make_shared<State>()),
      queue_("com.vantrel.recorder.preview") {}

PreviewFrameEncoder::~PreviewFrameEncoder() { drain(); }

void PreviewFrameEncoder::submit(const MediaSample& frame) {
    const MediaTime now = clock_->now();
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (!state_->isEnabled || state_->isEncoding) return;
        if (state_->lastEncodeTime.isValid() && now - state_->lastEncodeTime < minInterval_) return;
        // Set under the same lock as the checks, so two threads cannot both claim the slot.
        state_->lastEncodeTime = now;
        state_->isEncoding = true;
    }
    std::shared_ptr<const PixelBuffer> image = frame.image;
    // A frame without an image gives the slot back but keeps its time, so the next one still waits
    // out the interval.
    if (!image || !jpeg_) {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->isEncoding = false;
        return;
    }
    queue_.async([state = state_, jpeg = jpeg_, handler = handler_, image] {
        // An exception leaving here would skip the reset below, and isEncoding would then refuse
        // every later frame. Exceptions from the handler are swallowed too.
        try {
            if (image->width > 0 && image->height > 0) {
                if (auto encoded = jpeg->encode(*image, kPreviewMaxLongSide, kPreviewJpegQuality)) {
                    if (!encoded->bytes.empty() && handler) handler(encoded->bytes, encoded->width, encoded->height);
                }
            }
        } catch (...) {
            // A frame that cannot be encoded is a frame the preview misses.
        }
        std::lock_guard<std::mutex> guard(state->lock);
        state->isEncoding = false;
    });
}

void PreviewFrameEncoder::setEnabled(bool enabled) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->isEnabled = enabled;
}

void PreviewFrameEncoder::drain() {
    // The queue is serial, so this empty task runs only after the work queued before it.
    queue_.sync([] {});
}

}  // namespace vt::capture
