// Captured media handed between the capture sources, the recorder and the writer.
// Payloads are immutable and shared; retiming copies only the timing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/media_time.h"

namespace vt::capture {

enum class PixelFormat {
    Nv12,  // 8-bit bi-planar 4:2:0 YCbCr, video range (what the capture is configured for)
    Bgra,  // 8-bit packed B, G, R, A
};

struct PixelBuffer {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Nv12;
    // Nv12: plane 0 luma, plane 1 interleaved CbCr; Bgra: plane 0 only.
    int strides[2] = {0, 0};
    size_t planeOffsets[2] = {0, 0};
    std::vector<uint8_t> bytes;

    const uint8_t* plane(int i) const { return bytes.data() + planeOffsets[i]; }
    static std::shared_ptr<PixelBuffer> makeNv12(int width, int height);
    static std::shared_ptr<PixelBuffer> makeBgra(int width, int height);
};

struct AudioData {
    int sampleRate = 48'000;
    int channels = 1;
    bool interleaved = true;  // otherwise one plane per channel, one after another
    int frames = 0;
    std::vector<float> samples;  // channels * frames values

    float sample(int channel, int frame) const {
        return interleaved ? samples[static_cast<size_t>(frame) * channels + channel]
                           : samples[static_cast<size_t>(channel) * frames + frame];
    }
};

struct SampleTiming {
    MediaTime duration;
    MediaTime presentationTime;
    MediaTime decodeTime;
};

// The capture stream's frame status of a screen sample.
enum class FrameStatus { Complete = 0, Idle = 1, Blank = 2, Suspended = 3, Started = 4, Stopped = 5 };

struct MediaSample {
    SampleTiming timing;
    std::shared_ptr<const PixelBuffer> image;  // video samples
    std::shared_ptr<const AudioData> audio;    // audio samples
    bool hasFrameStatus = false;
    FrameStatus frameStatus = FrameStatus::Complete;

    MediaTime pts() const { return timing.presentationTime; }
    bool isValid() const { return (image != nullptr) != (audio != nullptr) && timing.presentationTime.isValid(); }

    // A copy with other timing; the payload is shared.
    MediaSample withTiming(SampleTiming t) const {
        MediaSample copy = *this;
        copy.timing = t;
        return copy;
    }
};

}  // namespace vt::capture
