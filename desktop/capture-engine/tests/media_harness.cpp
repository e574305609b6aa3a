#include "media_harness.h"

#include <fcntl.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace vt::capture::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The program's path as the shell would find it, looked up before forking.
std::string resolveProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

// Starts `args` with its standard output on `outFd` (or inherited) and its errors
// discarded. The child is killed when the thread that started it ends, so a test
// killed at its time-out leaves no server behind.
pid_t spawn(const std::vector<std::string>& args, int outFd = -1) {
    const std::string program = resolveProgram(args.at(0));
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
        if (outFd >= 0) ::dup2(outFd, STDOUT_FILENO);
        if (devnull >= 0) ::dup2(devnull, STDERR_FILENO);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    if (devnull >= 0) ::close(devnull);
    return pid;
}

// Runs a PulseAudio control command against the harness's server and answers its output.
std::string pactl(const std::vector<std::string>& args, bool* ok = nullptr) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return "";
    std::vector<std::string> command{"pactl"};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t pid = spawn(command, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (ok) *ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Reads one line from `fd` within `limit`; empty when none came.
std::string readLine(int fd, std::chrono::seconds limit) {
    std::string line;
    const auto deadline = Clock::now() + limit;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (Clock::now() < deadline) {
        char ch;
        const ssize_t n = ::read(fd, &ch, 1);
        if (n == 1) {
            if (ch == '\n') return line;
            line.push_back(ch);
        } else if (n == 0) {
            return line;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return line;
}

void end(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

bool canConnect(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

void remember(const char* name, bool& had, std::string& previous) {
    const char* value = std::getenv(name);
    had = value != nullptr;
    previous = value ? value : "";
}

void restore(const char* name, bool had, const std::string& previous) {
    if (had) {
        ::setenv(name, previous.c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

std::string sceneProgram() {
    if (const char* path = std::getenv("VT_X11_SCENE")) return path;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / "vt_x11_scene").string();
}

bool MediaHarness::start(const Options& options, std::string* why) {
    char pattern[] = "/tmp/vt-media-harness.XXXXXX";
    if (!::mkdtemp(pattern)) {
        *why = "cannot make a scratch directory";
        return false;
    }
    dir_ = pattern;
    remember("DISPLAY", hadDisplay_, previousDisplay_);
    remember("PULSE_SERVER", hadPulse_, previousPulse_);
    running_ = true;
    if (!startDisplay(options, why) || !startSound(options, why) || !startScene(options, why)) {
        stop();
        return false;
    }
    if (options.tone) tone_ = std::thread([this] { playTone(nullptr, 440, toneStop_); });
    if (options.microphone) micTone_ = std::thread([this] { playTone(kMicSink, 880, micToneStop_); });
    return true;
}

bool MediaHarness::startDisplay(const Options& options, std::string* why) {
    int pipeFds[2];
    if (::pipe2(pipeFds, 0) != 0) {
        *why = "cannot make a pipe";
        return false;
    }
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", options.screen, "-nolisten", "tcp",
                   "-noreset"});
    ::close(pipeFds[1]);
    const std::string number = readLine(pipeFds[0], std::chrono::seconds(30));
    ::close(pipeFds[0]);
    if (xvfb_ <= 0 || number.empty()) {
        *why = "Xvfb did not start";
        return false;
    }
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

bool MediaHarness::startSound(const Options& options, std::string* why) {
    const std::string socketPath = dir_ + "/native";
    const std::string runtime = "PULSE_RUNTIME_PATH=" + dir_;
    const std::string home = "HOME=" + dir_;
    // Off the session bus: two servers on one bus fight over its name and one of them ends.
    pulse_ = spawn({"env", "-u", "DBUS_SESSION_BUS_ADDRESS", runtime, home, "pulseaudio", "-n", "--daemonize=no",
                    "--disable-shm=true", "--exit-idle-time=-1", "--use-pid-file=false", "--log-target=stderr",
                    "--load=module-null-sink sink_name=vt_harness rate=48000 channels=2",
                    "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socketPath});
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (pulse_ > 0 && !canConnect(socketPath) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pulse_ <= 0 || !canConnect(socketPath)) {
        *why = "PulseAudio did not start";
        return false;
    }
    ::setenv("PULSE_SERVER", ("unix:" + socketPath).c_str(), 1);
    if (options.microphone && !addMicrophone(why)) return false;
    return true;
}

bool MediaHarness::addMicrophone(std::string* why) {
    bool ok = false;
    pactl({"load-module", "module-null-sink", std::string("sink_name=") + kMicSink, "rate=48000", "channels=2"}, &ok);
    const std::string remap = std::string("master=") + kMicSink + ".monitor source_name=" + kTestMicrophone +
                              " source_properties=device.description=" + kTestMicrophoneName;
    if (ok) micModule_ = pactl({"load-module", "module-remap-source", remap}, &ok);
    while (!micModule_.empty() && (micModule_.back() == '\n' || micModule_.back() == ' ')) micModule_.pop_back();
    if (ok) pactl({"set-default-source", kTestMicrophone}, &ok);
    if (ok) pactl({"set-default-sink", "vt_harness"}, &ok);
    if (!ok) *why = "the test microphone could not be set up (pactl)";
    return ok;
}

bool MediaHarness::unloadMicrophone() {
    bool ok = false;
    pactl({"unload-module", micModule_}, &ok);
    return ok;
}

bool MediaHarness::suspendMicrophone(bool suspended) {
    bool ok = false;
    pactl({"suspend-source", kTestMicrophone, suspended ? "1" : "0"}, &ok);
    return ok;
}

void MediaHarness::killSoundServer() {
    if (pulse_ > 0) {
        ::kill(pulse_, SIGKILL);
        ::waitpid(pulse_, nullptr, 0);
        pulse_ = -1;
    }
}

bool MediaHarness::startScene(const Options& options, std::string* why) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *why = "cannot make a pipe";
        return false;
    }
    scene_ = spawn({sceneProgram(), options.scene, std::to_string(options.slideSeconds)}, pipeFds[1]);
    ::close(pipeFds[1]);
    const std::string line = readLine(pipeFds[0], std::chrono::seconds(30));
    ::close(pipeFds[0]);
    if (scene_ <= 0 || line.rfind("window ", 0) != 0) {
        *why = "the scene did not start (" + sceneProgram() + ")";
        return false;
    }
    sceneWindow_ = static_cast<unsigned>(std::stoul(line.substr(7)));
    return true;
}

void MediaHarness::playTone(const char* sink, double hz, std::atomic<bool>& stopFlag) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = 48'000;
    spec.channels = 2;
    int error = 0;
    pa_simple* out =
        pa_simple_new(nullptr, "vt-harness", PA_STREAM_PLAYBACK, sink, "tone", &spec, nullptr, nullptr, &error);
    if (!out) return;
    std::vector<float> block(480 * 2);
    int64_t sample = 0;
    while (!stopFlag.load()) {
        for (int i = 0; i < 480; ++i, ++sample) {
            const float v = 0.5f * std::sin(2.0 * M_PI * hz * double(sample) / 48'000.0);
            block[size_t(i) * 2] = v;
            block[size_t(i) * 2 + 1] = v;
        }
        if (pa_simple_write(out, block.data(), block.size() * sizeof(float), &error) < 0) break;
    }
    pa_simple_free(out);
}

void MediaHarness::killDisplay() {
    if (xvfb_ > 0) {
        ::kill(xvfb_, SIGKILL);
        ::waitpid(xvfb_, nullptr, 0);
        xvfb_ = -1;
    }
}

void MediaHarness::stop() {
    if (!running_) return;
    toneStop_.store(true);
    micToneStop_.store(true);
    if (tone_.joinable()) tone_.join();
    if (micTone_.joinable()) micTone_.join();
    end(scene_);
    end(pulse_);
    end(xvfb_);
    restore("DISPLAY", hadDisplay_, previousDisplay_);
    restore("PULSE_SERVER", hadPulse_, previousPulse_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    running_ = false;
}

double toneShare(const float* samples, size_t count, double hz) {
    constexpr size_t window = 4'800;
    const double coefficient = 2 * std::cos(2 * M_PI * hz / 48'000);
    double tone = 0, energy = 0;
    for (size_t start = 0; start + window <= count; start += window) {
        double s1 = 0, s2 = 0;
        for (size_t i = start; i < start + window; ++i) {
            const double s = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
            energy += double(samples[i]) * samples[i];
        }
        tone += 2 * (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / double(window);
    }
    return energy > 0 ? tone / energy : 0;
}

}  // namespace vt::capture::testing
