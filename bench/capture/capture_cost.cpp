// CPU cost of recording a screen with system audio: the capture module against
// ffmpeg's x11grab and pulse inputs with the same codec settings, on a private
// Xvfb display (1920x1080) and PulseAudio server playing a tone. Two scenes: a
// square moving at 30 fps, and a slide deck (a still screen that changes every
// 20 s). Each side is its own process, charged its own CPU time; the sides
// alternate over several runs and the median ratio is printed with its spread.
//
//   vt_bench_capture_cost [--runs 3] [--seconds 60] [--dir /tmp]
//   vt_bench_capture_cost --record DISPLAY-ID SECONDS PATH   (one side: the module)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/recorder_writer.h"
#include "media_harness.h"
#include "platform/linux/x11_capture.h"
#include "vt_capture_engine.h"

extern char** environ;

using namespace vt::capture;

namespace {

double cpuSeconds(const rusage& r) {
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}

// One side: the module records the display for `seconds` and prints its dropped video frames.
int runRecorder(uint32_t display, double seconds, const std::string& path) {
    auto onEvent = [](void*, int32_t code, const char* message) {
        if (code != 1 && code != 4) std::fprintf(stderr, "event %d %s\n", code, message);
    };
    const int32_t started = vt_screen_recorder_start(
        nullptr, VT_SOURCE_DISPLAY, display, VT_QUALITY_BALANCED, 1, nullptr, path.c_str(), onEvent,
        [](void*, int32_t, const float*, intptr_t) {}, [](void*, const uint8_t*, intptr_t, uint32_t, uint32_t) {});
    if (started != 0) {
        std::fprintf(stderr, "the recording did not start (%d)\n", started);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double duration = 0;
    int32_t settled = 0;
    uint64_t dropped[3] = {0, 0, 0};
    if (vt_screen_recorder_stop(&duration, &settled, dropped) != 0 || !settled) return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(dropped[0]));
    return 0;
}

struct Side {
    double cpu = 0;
    long long dropped = 0;
};

// Runs `args` to its end with its standard output read back; the CPU time is its own.
Side runSide(const std::vector<std::string>& args, bool ffmpeg) {
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(outPipe[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    ::close(outPipe[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    Side side;
    side.cpu = cpuSeconds(usage);
    if (ffmpeg) {
        // -progress prints "drop_frames=N" blocks; the last one counts.
        const size_t at = output.rfind("drop_frames=");
        if (at != std::string::npos) side.dropped = std::atoll(output.c_str() + at + 12);
    } else {
        side.dropped = std::atoll(output.c_str());
    }
    return side;
}

std::vector<std::string> ffmpegArgs(const std::string& display, double seconds, const std::string& path) {
    const std::string bitRate = std::to_string(videoBitRate(VideoDimensions{1920, 1080}, RecordingQuality::Balanced));
    // The module's settings: libx264 veryfast, zero latency, High profile, no
    // B-frames, an IDR frame every 2 s, AAC 192 kbit/s, fragmented QuickTime.
    return {"ffmpeg",
            "-v",
            "error",
            "-nostats",
            "-progress",
            "pipe:1",
            "-y",
            "-f",
            "x11grab",
            "-framerate",
            "30",
            "-video_size",
            "1920x1080",
            "-draw_mouse",
            "1",
            "-i",
            display,
            "-f",
            "pulse",
            "-sample_rate",
            "48000",
            "-channels",
            "2",
            "-i",
            "vt_harness.monitor",
            "-t",
            std::to_string(seconds),
            "-map",
            "0:v",
            "-map",
            "1:a",
            "-c:v",
            "libx264",
            "-preset",
            "veryfast",
            "-tune",
            "zerolatency",
            "-profile:v",
            "high",
            "-pix_fmt",
            "nv12",
            "-b:v",
            bitRate,
            "-bf",
            "0",
            "-g",
            "600",
            "-forced-idr",
            "1",
            "-force_key_frames",
            "expr:gte(t,n_forced*2)",
            "-c:a",
            "aac",
            "-b:a",
            "192k",
            "-f",
            "mov",
            "-movflags",
            "empty_moov+delay_moov+frag_keyframe+default_base_moof",
            path};
}

// The video frames in a recorded file, by ffprobe: frames a side never captured show here, not in
// its dropped count.
double videoFrames(const std::string& path) {
    const std::string command =
        "ffprobe -v error -count_packets -select_streams v:0 -show_entries "
        "stream=nb_read_packets -of csv=p=0 '" +
        path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return 0;
    char line[64] = {0};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read ? std::atof(line) : 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--record") {
        return runRecorder(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)), std::atof(argv[3]), argv[4]);
    }
    double seconds = 60;
    int runs = 3;
    std::string dir = "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (key == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--dir")
            dir = argv[i + 1];
    }
    char self[4096];
    const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = selfLength > 0 ? std::string(self, static_cast<size_t>(selfLength)) : argv[0];
    const std::string ours = dir + "/vt-bench-capture-" + std::to_string(getpid()) + ".mov";
    const std::string theirs = dir + "/vt-bench-x11grab-" + std::to_string(getpid()) + ".mov";

    struct Scene {
        const char* name;
        const char* label;
        double target;
    };
    for (const Scene scene : {Scene{"moving", "moving scene", 0.9}, Scene{"slides", "slide deck", 0.3}}) {
        vt::capture::testing::MediaHarness harness;
        vt::capture::testing::MediaHarness::Options options;
        options.scene = scene.name;
        options.slideSeconds = 20;
        options.screen = "1920x1080x24";
        std::string why;
        if (!harness.start(options, &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        uint32_t display = 0;
        X11CaptureSource(HostClock::shared()).requestShareableContent(false, false, [&](Expected<ShareableContent> c) {
            if (c && !c.value().displays.empty()) display = c.value().displays[0].displayId;
        });
        std::vector<double> ratios, ourCpu, theirCpu, ourFrames, theirFrames;
        long long ourDrops = 0, theirDrops = 0;
        for (int run = 0; run < runs; ++run) {
            Side mine, peer;
            auto runMine = [&] {
                ::unlink(ours.c_str());
                mine = runSide({exe, "--record", std::to_string(display), std::to_string(seconds), ours}, false);
                ourFrames.push_back(videoFrames(ours));
            };
            auto runPeer = [&] {
                peer = runSide(ffmpegArgs(harness.display(), seconds, theirs), true);
                theirFrames.push_back(videoFrames(theirs));
            };
            // Alternate which side goes first, so neither always finds the caches warm.
            if (run % 2 == 0) {
                runMine();
                runPeer();
            } else {
                runPeer();
                runMine();
            }
            ourDrops += mine.dropped;
            theirDrops += peer.dropped;
            ourCpu.push_back(mine.cpu);
            theirCpu.push_back(peer.cpu);
            ratios.push_back(peer.cpu > 0 ? mine.cpu / peer.cpu : 0.0);
        }
        harness.stop();
        const double minutes = seconds / 60.0;
        std::printf(
            "capture cost, %s: %.2f (module/ffmpeg x11grab+pulse CPU per recorded minute, target at most %.1f; "
            "median of %d alternating runs of %.0f s, spread %.2f-%.2f; module %.1f s, ffmpeg %.1f s per minute "
            "of 1920x1080 at 30 fps with stereo audio; dropped frames: module %lld, ffmpeg %lld; median video frames "
            "in the file: module %.0f, ffmpeg %.0f)\n",
            scene.label, median(ratios), scene.target, runs, seconds, *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end()), median(ourCpu) / minutes, median(theirCpu) / minutes,
            ourDrops, theirDrops, median(ourFrames), median(theirFrames));
        std::fflush(stdout);
    }
    ::unlink(ours.c_str());
    ::unlink(theirs.c_str());
    return 0;
}
