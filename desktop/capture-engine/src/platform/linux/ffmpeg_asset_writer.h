// Asset writer on FFmpeg: a fragmented QuickTime movie with H.264 (libx264,
// no B-frames) and AAC tracks. The file is created exclusively and written
// through our own file descriptor, so every write is checked; a fragment is cut
// every fragment interval and each one begins with an IDR frame, so the file
// stays playable up to its last complete fragment after a crash.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/asset_writer.h"

namespace vt::capture {

struct FfmpegWriterOptions {
  // The write path of the movie file (POSIX write semantics). Tests replace it
  // to inject a full disk.
  std::function<ssize_t(int fd, const void* data, size_t size)> writeFn;
  std::string x264Preset = "veryfast";
};

class FfmpegAssetWriterFactory final : public AssetWriterFactory {
 public:
  explicit FfmpegAssetWriterFactory(FfmpegWriterOptions options = {});
  Expected<std::unique_ptr<AssetWriter>> create(const std::string& path) override;

 private:
  FfmpegWriterOptions options_;
};

}  // namespace vt::capture
