// CPU cost of recording: the movie writer against the ffmpeg command line, both
// run as their own process and fed the same raw frames (1920x1080 NV12 at 30 fps,
// a moving scene) and the same stereo audio through the same pipes. Each side is
// charged the CPU time of its own process; the sides alternate over several runs
// and the median ratio is printed with its spread.
//
//   vt_bench_encode_cost [--runs 5] [--seconds 30] [--width 1920] [--height 1080] [--dir /tmp]
//   vt_bench_encode_cost --writer WIDTH HEIGHT FRAMES PATH   (one side: raw video on 0, audio on 3)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/recorder_writer.h"
#include "platform/linux/ffmpeg_asset_writer.h"

using namespace vt::capture;

namespace {

constexpr int kFps = 30;
constexpr int kAudioRate = 48'000;
constexpr int kAudioFramesPerVideoFrame = kAudioRate / kFps;  // 1,600 stereo float frames
constexpr size_t kAudioBytesPerVideoFrame = size_t{kAudioFramesPerVideoFrame} * 2 * sizeof(float);

double cpuSeconds(const rusage& r) {
  return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}

bool readFully(int fd, uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// One side: the movie writer reading raw frames from standard input and audio
// from descriptor 3, as a capture would hand them over. A reader faster than
// real time waits for room in the writer's queue, as ffmpeg waits for its encoder.
int runWriter(int width, int height, int frames, const std::string& path) {
  FfmpegAssetWriterFactory factory;
  auto writer = RecorderWriter::create(factory, path, VideoDimensions{width, height}, RecordingQuality::Balanced,
                                       true, false, HostClock::shared(), EngineTimings{});
  if (!writer) {
    std::fprintf(stderr, "writer: %s\n", writer.error().description().c_str());
    return 1;
  }
  RecorderWriter& w = *writer.value();
  const size_t frameBytes = size_t{static_cast<size_t>(width)} * height * 3 / 2;
  for (int i = 0; i < frames; ++i) {
    auto image = PixelBuffer::makeNv12(width, height);
    if (image->bytes.size() != frameBytes || !readFully(STDIN_FILENO, image->bytes.data(), frameBytes)) return 1;
    MediaSample frame;
    frame.image = image;
    frame.timing.presentationTime = MediaTime::fromNanoseconds(int64_t{i} * 1'000'000'000 / kFps);
    w.startSessionIfNeeded(frame.pts());
    while (!w.appendVideo(frame, false) && w.status() == AssetWriterStatus::Writing) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    auto audio = std::make_shared<AudioData>();
    audio->channels = 2;
    audio->frames = kAudioFramesPerVideoFrame;
    audio->samples.resize(size_t{kAudioFramesPerVideoFrame} * 2);
    if (!readFully(3, reinterpret_cast<uint8_t*>(audio->samples.data()), kAudioBytesPerVideoFrame)) return 1;
    MediaSample buffer;
    buffer.audio = audio;
    buffer.timing.presentationTime = frame.pts();
    buffer.timing.duration = MediaTime::fromNanoseconds(int64_t{kAudioFramesPerVideoFrame} * 1'000'000'000 / kAudioRate);
    w.appendSystemAudio(buffer);
  }
  const RecorderFinishOutcome outcome = w.finish();
  if (!outcome.settled || w.hasFailed()) {
    std::fprintf(stderr, "writer did not finish cleanly\n");
    return 1;
  }
  // The parent reads the dropped counts from here.
  std::printf("%lld %lld\n", static_cast<long long>(outcome.dropped.video),
              static_cast<long long>(outcome.dropped.systemAudio));
  return 0;
}

// Two seconds of distinct frames (a moving box over a drifting gradient),
// made before timing starts and then cycled.
std::vector<std::vector<uint8_t>> framePool(int width, int height) {
  std::vector<std::vector<uint8_t>> pool;
  for (int i = 0; i < 60; ++i) {
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3 / 2);
    uint8_t* y = image.data();
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) y[row * width + col] = static_cast<uint8_t>((col / 4 + row / 3 + i * 3) & 0xFF);
    }
    const int bx = (i * 24) % (width - 200), by = (i * 11) % (height - 200);
    for (int row = by; row < by + 200; ++row) std::memset(y + row * width + bx, 235, 200);
    uint8_t* uv = image.data() + static_cast<size_t>(width) * height;
    for (size_t k = 0; k < static_cast<size_t>(width) * height / 2; ++k) uv[k] = static_cast<uint8_t>(112 + ((k + i) % 32));
    pool.push_back(std::move(image));
  }
  return pool;
}

// One video frame's worth of a stereo tone, for each frame of the pool's cycle.
std::vector<std::vector<uint8_t>> audioPool() {
  std::vector<std::vector<uint8_t>> pool;
  for (int i = 0; i < 60; ++i) {
    std::vector<float> samples(size_t{kAudioFramesPerVideoFrame} * 2);
    for (int f = 0; f < kAudioFramesPerVideoFrame; ++f) {
      const double t = (double(i) * kAudioFramesPerVideoFrame + f) / kAudioRate;
      samples[size_t(f) * 2] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t));
      samples[size_t(f) * 2 + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 660 * t));
    }
    std::vector<uint8_t> bytes(kAudioBytesPerVideoFrame);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    pool.push_back(std::move(bytes));
  }
  return pool;
}

struct Side {
  double cpu = 0;
  std::string output;  // the child's standard output
};

// Runs `args` with raw video on its standard input and audio on descriptor 3,
// writing both in frame order; answers the child's CPU time.
Side runSide(std::vector<std::string> args, const std::vector<std::vector<uint8_t>>& video,
             const std::vector<std::vector<uint8_t>>& audio, int frames) {
  int videoPipe[2], audioPipe[2], outPipe[2];
  if (pipe(videoPipe) != 0 || pipe(audioPipe) != 0 || pipe(outPipe) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, videoPipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, audioPipe[0], 3);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  for (int fd : {videoPipe[1], audioPipe[1], outPipe[0]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(videoPipe[0]);
  ::close(audioPipe[0]);
  ::close(outPipe[1]);
  // Each pipe is written on its own as the child takes it, so neither side can
  // stall the other by reading its inputs in another order.
  for (int fd : {videoPipe[1], audioPipe[1]}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  struct Stream {
    int fd;
    const std::vector<std::vector<uint8_t>>& pool;
    int frame = 0;
    size_t done = 0;
    bool finished(int frames) const { return frame >= frames; }
    void write() {
      const auto& chunk = pool[static_cast<size_t>(frame) % pool.size()];
      const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      if (done == chunk.size()) {
        ++frame;
        done = 0;
      }
    }
  };
  Stream streams[2] = {{videoPipe[1], video}, {audioPipe[1], audio}};
  bool broken = false;
  while (!broken && !(streams[0].finished(frames) && streams[1].finished(frames))) {
    pollfd fds[2];
    for (int i = 0; i < 2; ++i) {
      fds[i] = {streams[i].fd, static_cast<short>(streams[i].finished(frames) ? 0 : POLLOUT), 0};
    }
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) std::exit(1);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLERR | POLLHUP)) broken = true;
      if (fds[i].revents & POLLOUT) streams[i].write();
    }
  }
  const int frame = std::min(streams[0].frame, streams[1].frame);
  ::close(videoPipe[1]);
  ::close(audioPipe[1]);
  Side side;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(outPipe[0], buffer, sizeof buffer)) > 0) side.output.append(buffer, static_cast<size_t>(n));
  ::close(outPipe[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || frame < frames) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(1);
  }
  side.cpu = cpuSeconds(usage);
  return side;
}

std::vector<std::string> ffmpegArgs(int width, int height, const std::string& path) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string bitRate = std::to_string(videoBitRate(VideoDimensions{width, height}, RecordingQuality::Balanced));
  // The writer's settings: libx264 veryfast, zero latency, High profile, no
  // B-frames, an IDR frame every 2 s, AAC 192 kbit/s, fragmented QuickTime.
  return {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "nv12", "-s", size, "-r", "30", "-i",
          "pipe:0", "-f", "f32le", "-ar", "48000", "-ac", "2", "-i", "pipe:3", "-map", "0:v", "-map", "1:a",
          "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-profile:v", "high", "-b:v", bitRate,
          "-bf", "0", "-g", "600", "-forced-idr", "1", "-force_key_frames", "expr:gte(t,n_forced*2)",
          "-color_range", "tv", "-colorspace", "bt709", "-c:a", "aac", "-b:a", "192k", "-f", "mov", "-movflags",
          "empty_moov+delay_moov+frag_keyframe+default_base_moof", path};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--writer") {
    return runWriter(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  }
  double seconds = 30;
  int width = 1920, height = 1080, runs = 5;
  std::string dir = "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (key == "--width") width = std::atoi(argv[i + 1]);
    else if (key == "--height") height = std::atoi(argv[i + 1]);
    else if (key == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    else if (key == "--dir") dir = argv[i + 1];
  }
  const int frames = static_cast<int>(seconds * kFps);
  const auto video = framePool(width, height);
  const auto audio = audioPool();
  const std::string self = std::string("/proc/") + std::to_string(getpid()) + "/exe";
  const std::string exe = [&] {
    char path[4096];
    const ssize_t n = ::readlink(self.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(argv[0]);
  }();
  const std::string ours = dir + "/vt-bench-writer-" + std::to_string(getpid()) + ".mov";
  const std::string theirs = dir + "/vt-bench-ffmpeg-" + std::to_string(getpid()) + ".mov";

  std::vector<double> ratios, writerCpu, ffmpegCpu;
  long long dropped = 0;
  for (int run = 0; run < runs; ++run) {
    // Alternate which side goes first, so neither always finds the caches warm.
    Side writer, baseline;
    auto runWriterSide = [&] {
      ::unlink(ours.c_str());
      writer = runSide({exe, "--writer", std::to_string(width), std::to_string(height), std::to_string(frames), ours},
                       video, audio, frames);
    };
    auto runFfmpegSide = [&] { baseline = runSide(ffmpegArgs(width, height, theirs), video, audio, frames); };
    if (run % 2 == 0) {
      runWriterSide();
      runFfmpegSide();
    } else {
      runFfmpegSide();
      runWriterSide();
    }
    long long droppedVideo = 0, droppedAudio = 0;
    std::sscanf(writer.output.c_str(), "%lld %lld", &droppedVideo, &droppedAudio);
    dropped += droppedVideo;
    writerCpu.push_back(writer.cpu);
    ffmpegCpu.push_back(baseline.cpu);
    ratios.push_back(baseline.cpu > 0 ? writer.cpu / baseline.cpu : 0.0);
  }
  ::unlink(ours.c_str());
  ::unlink(theirs.c_str());
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  const double minutes = seconds / 60.0;
  std::printf("encode cost: %.2f (writer/ffmpeg CPU per recorded minute, median of %d alternating runs, "
              "spread %.2f-%.2f; writer %.1f s, ffmpeg %.1f s per minute of %dx%d at 30 fps with stereo audio; "
              "%lld dropped frames)\n",
              median(ratios), runs, *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), median(writerCpu) / minutes,
              median(ffmpegCpu) / minutes, width, height, dropped);
  return 0;
}
