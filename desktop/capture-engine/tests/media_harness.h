// A private display and sound server for capture tests and benchmarks: Xvfb
// (1920x1080, 24-bit) showing a scene, and PulseAudio with a null sink as its
// default sink, playing a 440 Hz tone. Every server is started here and ended
// by its process id. While it runs, DISPLAY and PULSE_SERVER name it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

namespace vt::capture::testing {

class MediaHarness {
public:
    struct Options {
        std::string scene = "moving";  // moving, slides or covered (see vt_x11_scene)
        double slideSeconds = 20;
        bool tone = true;
        // Small enough by default that a busy machine encodes every frame; the benchmark asks
        // for a full-HD screen.
        std::string screen = "960x540x24";
    };
    MediaHarness() = default;
    ~MediaHarness() { stop(); }
    MediaHarness(const MediaHarness&) = delete;
    MediaHarness& operator=(const MediaHarness&) = delete;

    // False with `why` when a server could not be started.
    bool start(const Options& options, std::string* why);
    void stop();

    // The window that carries the scene.
    unsigned sceneWindow() const { return sceneWindow_; }
    const std::string& display() const { return display_; }
    // Ends the X server now, as a crash would.
    void killDisplay();

private:
    bool startDisplay(const Options& options, std::string* why);
    bool startSound(std::string* why);
    bool startScene(const Options& options, std::string* why);
    void playTone();

    std::string dir_, display_, previousDisplay_, previousPulse_;
    bool hadDisplay_ = false, hadPulse_ = false, running_ = false;
    pid_t xvfb_ = -1, pulse_ = -1, scene_ = -1;
    unsigned sceneWindow_ = 0;
    std::atomic<bool> toneStop_{false};
    std::thread tone_;
};

// The scene program: VT_X11_SCENE, else next to the running program.
std::string sceneProgram();

}  // namespace vt::capture::testing
