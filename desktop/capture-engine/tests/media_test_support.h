// Synthetic media, a writer over FFmpeg, and ways to look into movie files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "values/media_sample.h"
#include "core/recorder_writer.h"
#include "platform/linux/ffmpeg_asset_writer.h"

namespace vt::capture::testing {

// A moving pattern, so the encoder has real work.
MediaSample syntheticFrame(int width, int height, int index, MediaTime pts);
// A sine tone of `frames` samples starting at sample `firstSample`.
MediaSample sineBuffer(int channels, int64_t firstSample, int frames, double hz, MediaTime pts);

// Feeds `seconds` of video (30 fps, skipping the still gap) and 10 ms audio
// buffers on both tracks, in time order, starting at `origin`, as fast as the
// writer takes them (a video frame waits for room instead of being dropped).
struct FeedPlan {
    double seconds = 6.0;
    double stillFrom = -1, stillTo = -1;  // no video frames in [stillFrom, stillTo)
    int width = 320, height = 180;
    bool systemAudio = true, microphone = true;
};
// Returns false as soon as the writer failed; `fedSeconds` tells how far it got.
bool feed(RecorderWriter& writer, const FeedPlan& plan, MediaTime origin, double* fedSeconds = nullptr,
          double startSeconds = 0.0);

// Top-level boxes of an ISO/QuickTime file, stopping at a truncated one.
struct Box {
    std::string type;
    uint64_t offset = 0, size = 0;
    bool complete = true;
};
std::vector<Box> topLevelBoxes(const std::string& path);
std::string majorBrand(const std::string& path);

// Runs a command and returns its standard output.
std::string runCommand(const std::string& command);

std::string tempPath(const std::string& name);

}  // namespace vt::capture::testing
