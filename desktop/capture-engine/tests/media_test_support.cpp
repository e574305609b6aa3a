#include "media_test_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vt::capture::testing {

MediaSample syntheticFrame(int width, int height, int index, MediaTime pts) {
    auto image = PixelBuffer::makeNv12(width, height);
    uint8_t* y = image->bytes.data() + image->planeOffsets[0];
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            y[row * image->strides[0] + col] = static_cast<uint8_t>((col + row + index * 4) & 0xFF);
        }
    }
    const int box = (index * 6) % std::max(1, width - 32);
    for (int row = 16; row < std::min(height, 48); ++row) {
        for (int col = box; col < box + 32; ++col) y[row * image->strides[0] + col] = 235;
    }
    uint8_t* uv = image->bytes.data() + image->planeOffsets[1];
    for (size_t i = 0; i < static_cast<size_t>(width) * height / 2; ++i) uv[i] = static_cast<uint8_t>(128 + (i % 7));
    MediaSample sample;
    sample.image = image;
    sample.timing = SampleTiming{MediaTime::invalid(), pts, MediaTime::invalid()};
    sample.hasFrameStatus = true;
    return sample;
}

MediaSample sineBuffer(int channels, int64_t firstSample, int frames, double hz, MediaTime pts) {
    auto audio = std::make_shared<AudioData>();
    audio->channels = channels;
    audio->frames = frames;
    audio->samples.resize(static_cast<size_t>(channels) * frames);
    for (int f = 0; f < frames; ++f) {
        const float v =
            static_cast<float>(0.3 * std::sin(2 * M_PI * hz * static_cast<double>(firstSample + f) / 48'000.0));
        for (int c = 0; c < channels; ++c) audio->samples[static_cast<size_t>(f) * channels + c] = v;
    }
    MediaSample sample;
    sample.audio = audio;
    sample.timing =
        SampleTiming{MediaTime::fromNanoseconds(int64_t{frames} * 1'000'000'000 / 48'000), pts, MediaTime::invalid()};
    return sample;
}

bool feed(RecorderWriter& writer, const FeedPlan& plan, MediaTime origin, double* fedSeconds, double startSeconds) {
    constexpr int kAudioFrames = 480;                            // 10 ms
    const int64_t startTick = std::llround(startSeconds * 100);  // 10 ms ticks
    const int64_t endTick = std::llround(plan.seconds * 100);
    int frameIndex = static_cast<int>(startTick * 30 / 100);
    for (int64_t tick = startTick; tick < endTick; ++tick) {
        const double t = tick / 100.0;
        const MediaTime pts = origin + MediaTime::fromSeconds(t);
        if (plan.systemAudio) writer.appendSystemAudio(sineBuffer(2, tick * kAudioFrames, kAudioFrames, 440, pts));
        if (plan.microphone) writer.appendMic(sineBuffer(1, tick * kAudioFrames, kAudioFrames, 660, pts));
        // Video frames due in this 10 ms slot.
        while (frameIndex / 30.0 < t + 0.01) {
            const double ft = frameIndex / 30.0;
            if (!(ft >= plan.stillFrom && ft < plan.stillTo)) {
                MediaSample frame =
                    syntheticFrame(plan.width, plan.height, frameIndex, origin + MediaTime::fromSeconds(ft));
                writer.startSessionIfNeeded(frame.pts());
                // Faster than real time: wait for room rather than lose the frame
                // (an uncounted try is refused while the writer's queue is full).
                while (!writer.appendVideo(frame, false) && writer.status() == AssetWriterStatus::Writing &&
                       writer.lastVideoPts() < frame.pts()) {
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            }
            ++frameIndex;
        }
        if (fedSeconds) *fedSeconds = t + 0.01;
        if (writer.hasFailed()) return false;
    }
    return true;
}

std::vector<Box> topLevelBoxes(const std::string& path) {
    std::vector<Box> boxes;
    std::ifstream in(path, std::ios::binary);
    if (!in) return boxes;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return boxes;
    const uint64_t fileSize = static_cast<uint64_t>(end);
    uint64_t at = 0;
    while (at + 8 <= fileSize) {
        in.seekg(static_cast<std::streamoff>(at));
        unsigned char header[16];
        in.read(reinterpret_cast<char*>(header), 8);
        if (!in) break;
        uint64_t size =
            (uint64_t{header[0]} << 24) | (uint64_t{header[1]} << 16) | (uint64_t{header[2]} << 8) | header[3];
        Box box{std::string(reinterpret_cast<char*>(header + 4), 4), at, size, true};
        if (size == 1) {
            in.read(reinterpret_cast<char*>(header + 8), 8);
            size = 0;
            for (int i = 8; i < 16; ++i) size = (size << 8) | header[i];
            box.size = size;
        } else if (size == 0) {
            box.size = size = fileSize - at;
        }
        if (size < 8) break;
        box.complete = at + size <= fileSize;
        boxes.push_back(box);
        if (!box.complete) break;
        at += size;
    }
    return boxes;
}

std::string majorBrand(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[12] = {};
    in.read(header, sizeof header);
    return std::string(header + 8, 4);
}

std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

namespace {

// The suite's scratch folder, removed when the process that made it ends (a forked child that
// exits leaves it to its parent).
struct ScratchDir {
    std::string path;
    pid_t owner = ::getpid();
    ScratchDir() {
        char pattern[] = "/tmp/vt-engine-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path = made ? made : "";
    }
    ~ScratchDir() {
        if (path.empty() || ::getpid() != owner) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

std::string tempPath(const std::string& name) {
    static const ScratchDir dir;
    return (dir.path.empty() ? std::string("/tmp") : dir.path) + "/" + name;
}

}  // namespace vt::capture::testing
