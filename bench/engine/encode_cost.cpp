// CPU cost of recording: the movie writer fed 1920x1080 NV12 frames at 30 fps,
// beside the ffmpeg command line encoding the same raw frames with the same
// codec settings, in one run. Prints CPU seconds per recorded minute and the ratio.
//
//   vt_bench_encode_cost [--seconds 60] [--width 1920] [--height 1080] [--dir /tmp]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/recorder_writer.h"
#include "platform/linux/ffmpeg_asset_writer.h"

using namespace vt::capture;

namespace {

double cpuSeconds(const rusage& r) {
  return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}

double selfCpu() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return cpuSeconds(r);
}

// Two seconds of distinct frames (a moving box over a drifting gradient),
// made before timing starts and then cycled.
std::vector<std::shared_ptr<PixelBuffer>> framePool(int width, int height) {
  std::vector<std::shared_ptr<PixelBuffer>> pool;
  for (int i = 0; i < 60; ++i) {
    auto image = PixelBuffer::makeNv12(width, height);
    uint8_t* y = image->bytes.data();
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) y[row * width + col] = static_cast<uint8_t>((col / 4 + row / 3 + i * 3) & 0xFF);
    }
    const int bx = (i * 24) % (width - 200), by = (i * 11) % (height - 200);
    for (int row = by; row < by + 200; ++row) std::memset(y + row * width + bx, 235, 200);
    uint8_t* uv = image->bytes.data() + image->planeOffsets[1];
    for (size_t k = 0; k < static_cast<size_t>(width) * height / 2; ++k) uv[k] = static_cast<uint8_t>(112 + ((k + i) % 32));
    pool.push_back(image);
  }
  return pool;
}

double writerCpu(const std::vector<std::shared_ptr<PixelBuffer>>& pool, int width, int height, int frames,
                 const std::string& path) {
  FfmpegAssetWriterFactory factory;
  auto writer = RecorderWriter::create(factory, path, VideoDimensions{width, height}, RecordingQuality::Balanced,
                                       false, false, HostClock::shared(), EngineTimings{});
  if (!writer) {
    std::fprintf(stderr, "writer: %s\n", writer.error().description().c_str());
    std::exit(1);
  }
  const double before = selfCpu();
  for (int i = 0; i < frames; ++i) {
    MediaSample sample;
    sample.image = pool[static_cast<size_t>(i) % pool.size()];
    sample.timing.presentationTime = MediaTime::fromNanoseconds(int64_t{i} * 1'000'000'000 / 30);
    writer.value()->startSessionIfNeeded(sample.pts());
    writer.value()->appendVideo(sample, true);
  }
  const RecorderFinishOutcome outcome = writer.value()->finish();
  const double spent = selfCpu() - before;
  if (!outcome.settled || outcome.dropped.video != 0) std::fprintf(stderr, "writer did not finish cleanly\n");
  return spent;
}

double ffmpegCpu(const std::vector<std::shared_ptr<PixelBuffer>>& pool, int width, int height, int frames,
                 const std::string& path) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string bitRate = std::to_string(videoBitRate(VideoDimensions{width, height}, RecordingQuality::Balanced));
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "nv12", "-s", size,
                                   "-r", "30", "-i", "-", "-c:v", "libx264", "-preset", "veryfast", "-tune",
                                   "zerolatency", "-profile:v", "high", "-b:v", bitRate, "-bf", "0", "-g", "600",
                                   "-forced-idr", "1", "-force_key_frames", "expr:gte(t,n_forced*2)", "-color_range",
                                   "tv", "-colorspace", "bt709", "-f", "mov", "-movflags",
                                   "empty_moov+delay_moov+frag_keyframe+default_base_moof", path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  pid_t child = 0;
  if (posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run ffmpeg\n");
    std::exit(1);
  }
  close(pipeFds[0]);
  for (int i = 0; i < frames; ++i) {
    const auto& bytes = pool[static_cast<size_t>(i) % pool.size()]->bytes;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(pipeFds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::exit(1);
      done += static_cast<size_t>(n);
    }
  }
  close(pipeFds[1]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "ffmpeg failed\n");
  return cpuSeconds(usage);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  int width = 1920, height = 1080;
  std::string dir = "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (key == "--width") width = std::atoi(argv[i + 1]);
    else if (key == "--height") height = std::atoi(argv[i + 1]);
    else if (key == "--dir") dir = argv[i + 1];
  }
  const int frames = static_cast<int>(seconds * 30);
  const auto pool = framePool(width, height);
  const std::string ours = dir + "/vt-bench-writer-" + std::to_string(getpid()) + ".mov";
  const std::string theirs = dir + "/vt-bench-ffmpeg-" + std::to_string(getpid()) + ".mov";
  const double writer = writerCpu(pool, width, height, frames, ours);
  const double baseline = ffmpegCpu(pool, width, height, frames, theirs);
  unlink(ours.c_str());
  unlink(theirs.c_str());
  const double minutes = seconds / 60.0;
  std::printf("content: %dx%d at 30 fps, %.0f s (%d frames)\n", width, height, seconds, frames);
  std::printf("movie writer:  %.2f CPU s per recorded minute\n", writer / minutes);
  std::printf("ffmpeg (same): %.2f CPU s per recorded minute\n", baseline / minutes);
  std::printf("ratio writer/ffmpeg: %.2f\n", baseline > 0 ? writer / baseline : 0.0);
  return 0;
}
