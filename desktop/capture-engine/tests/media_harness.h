// A private display and sound server for capture tests and benchmarks: Xvfb
// (1920x1080, 24-bit) showing a scene, and PulseAudio with a null sink as its
// default sink, playing a 440 Hz tone; on request also a test microphone (an
// input source remapped from a second null sink) hearing 880 Hz. Every server
// is started here and ended by its process id, and dies with the thread that
// started the harness, so a killed test leaves none behind. While it runs,
// DISPLAY and PULSE_SERVER name it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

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
        bool microphone = false;
    };
    static constexpr const char* kTestMicrophone = "vt_test_mic";
    static constexpr const char* kTestMicrophoneName = "Vantrel-Test-Microphone";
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
    // Ends the sound server now.
    void killSoundServer();
    // Removes the test microphone, as unplugging it would.
    bool unloadMicrophone();
    // Suspends the test microphone's source, as a program taking the device over would.
    bool suspendMicrophone(bool suspended);
    // The servers and the scene, for checks that they end.
    std::vector<pid_t> processes() const { return {xvfb_, pulse_, scene_}; }

private:
    bool startDisplay(const Options& options, std::string* why);
    bool startSound(const Options& options, std::string* why);
    bool addMicrophone(std::string* why);
    bool startScene(const Options& options, std::string* why);
    void playTone(const char* sink, double hz, std::atomic<bool>& stopFlag);
    static constexpr const char* kMicSink = "vt_mic_sink";

    std::string dir_, display_, previousDisplay_, previousPulse_;
    bool hadDisplay_ = false, hadPulse_ = false, running_ = false;
    pid_t xvfb_ = -1, pulse_ = -1, scene_ = -1;
    unsigned sceneWindow_ = 0;
    std::atomic<bool> toneStop_{false}, micToneStop_{false};
    std::thread tone_, micTone_;
    std::string micModule_;
};

// The scene program: VT_X11_SCENE, else next to the running program.
std::string sceneProgram();

// The share of 48 kHz mono samples' power at `hz` (Goertzel). Measured in 100 ms windows weighted by
// their energy, so a buffer dropped or repeated on a busy machine breaks the phase of its own window
// only, not of the whole recording. 0 for less than one window.
double toneShare(const float* samples, size_t count, double hz);

}  // namespace vt::capture::testing
