// Asset writer on FFmpeg: a fragmented QuickTime movie with H.264 (libx264,
// no B-frames) and AAC tracks. The file is created exclusively and written
// through our own file descriptor, so every write is checked; a fragment is cut
// every fragment interval, each one begins with an IDR frame and is synced to
// the disk, so the file stays playable up to its last complete fragment after a
// crash. Encoding and writing run on the writer's own thread; an input takes
// samples into a bounded queue and is not ready while that queue is full.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/asset_writer.h"
#include "runtime/media_time.h"

namespace vt::capture {

struct FfmpegWriterOptions {
    // The write path of the movie file (POSIX write semantics). Tests replace it
    // to inject a full disk.
    std::function<ssize_t(int fd, const void* data, size_t size)> writeFn;
    std::string x264Preset = "veryfast";
    // Syncs the file's data to the disk (fdatasync semantics), once per fragment
    // and at the end, on the writer's thread. Tests replace it to watch it.
    std::function<int(int fd)> syncFn;
    // Tests make the encoders' final flush answer this FFmpeg error instead.
    std::function<int()> flushFault;
    // Tests slow the writer's thread: called before it writes each sample.
    std::function<void()> beforeEachSample;
    // What each track's hand-over queue holds before its input is "not ready".
    int videoQueueFrames = 8;
    MediaTime audioQueueDuration = MediaTime::fromNanoseconds(1'000'000'000);
};

class FfmpegAssetWriterFactory final : public AssetWriterFactory {
public:
    explicit FfmpegAssetWriterFactory(FfmpegWriterOptions options = {});
    Expected<std::unique_ptr<AssetWriter>> create(const std::string& path) override;

private:
    FfmpegWriterOptions options_;
};

}  // namespace vt::capture
