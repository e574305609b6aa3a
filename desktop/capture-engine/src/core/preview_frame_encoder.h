// Preview frames of a running recording: JPEG images of the captured frames,
// at most one every `minInterval` and never two at a time, made off the
// capture queues. A frame that arrives too early or while one is encoding is
// dropped, so a slow encoder never holds up capture or writing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture_services.h"
#include "runtime/host_clock.h"
#include "runtime/serial_queue.h"
#include "values/media_sample.h"

namespace vt::capture {

// Long side of a preview image, in pixels; larger frames are scaled down, smaller ones kept.
inline constexpr int kPreviewMaxLongSide = 1280;
inline constexpr double kPreviewJpegQuality = 0.7;

class PreviewFrameEncoder {
public:
    using Handler = std::function<void(const std::vector<uint8_t>& jpeg, int width, int height)>;

    // `handler` runs on the preview queue, one frame at a time.
    PreviewFrameEncoder(std::shared_ptr<JpegEncoder> jpeg, std::shared_ptr<Clock> clock, MediaTime minInterval,
                        Handler handler);
    ~PreviewFrameEncoder();

    // Any thread (the recorder's video queue); returns at once.
    void submit(const MediaSample& frame);
    // Off: no new frame is accepted (one being encoded is still delivered). On: the next
    // frame that keeps the spacing is accepted.
    void setEnabled(bool enabled);
    // Returns once the frame being encoded, if any, has been delivered.
    void drain();

private:
    struct State {
        std::mutex lock;
        MediaTime lastEncodeTime;  // invalid until the first accepted frame
        bool isEncoding = false;
        bool isEnabled = true;
    };
    std::shared_ptr<JpegEncoder> jpeg_;
    std::shared_ptr<Clock> clock_;
    MediaTime minInterval_;
    Handler handler_;
    std::shared_ptr<State> state_;
    SerialQueue queue_;
};

}  // namespace vt::capture
