/*
 * Runs a Node script as a child process and trades single lines of JSON with it over two pipes.
 * Starting it forks the child and blocks on its first line, which must report ready and name four
 * origins. Each later command is written as one line and the next line read is taken as its reply,
 * so the two pair up by order alone. Stopping closes the child's input before waiting for it, then
 * resets the pid and descriptors, so a second stop does nothing.
 */
#include "service_driver.h"

#include "programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace vt_test {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

bool ServiceDriver::start(const std::vector<std::string>& media, std::string* why) {
    const std::string node = on_path("node");
    // Getting the bare name back is treated as not found; execve does no PATH search, so it needs
    // a full path.
    if (node == "node") {
        *why = "node is not on PATH";
        return false;
    }
    // node itself runs the script (tsx as its loader, not tsx's launcher, which would put a
    // second process between this one and the service).
    std::vector<std::string> args{node, "--import", "tsx", "real-host/service.ts"};
    for (const auto& m : media) {
        args.push_back("--media");
        args.push_back(m);
    }
    // The pointers lead into the strings of args, which must not change from here on.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Close-on-exec drops the child's copies of all four ends at the exec, while the dup2 copies
    // stay open. A child still holding in[1] would never see its own input end.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        *why = "cannot make a pipe";
        return false;
    }
    const std::string dir = VT_TESTING_DIR;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls until the exec.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        ::execve(node.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Stored before the fork's result is checked, so that stop closes them even when there is no
    // child.
    to_ = in[1];
    from_ = out[0];
    if (pid_ < 0) {
        *why = "cannot fork";
        return false;
    }
    // Making the media with ffmpeg on a busy machine can take a while the first time.
    const std::string line = read_line(std::chrono::seconds(150));
    // With exceptions off, the empty line of a timeout or a closed pipe parses as discarded and
    // takes the same failure path as garbage.
    auto ready = nlohmann::json::parse(line, nullptr, false);
    if (ready.is_discarded() || !ready.is_object() || ready.value("ready", false) != true) {
        *why = "the fake service did not start: " + line;
        stop();
        return false;
    }
    origins_ = {ready.at("api"), ready.at("origin"), ready.at("storage"), ready.at("parts")};
    return true;
}

std::string ServiceDriver::read_line(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        std::size_t nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || from_ < 0) return {};
        pollfd p{from_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[65536];
        ssize_t n = ::read(from_, chunk, sizeof chunk);
        if (n <= 0) return {};
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

vt::Result<nlohmann::json> ServiceDriver::ask(const nlohmann::json& command, std::chrono::milliseconds limit) {
    if (to_ < 0) return vt::err("the fake service is not running");
    const std::string line = command.dump() + "\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return vt::err("cannot write to the fake service");
    auto reply = nlohmann::json::parse(read_line(limit), nullptr, false);
    if (reply.is_discarded()) return vt::err("the fake service did not answer " + command.dump());
    return reply;
}

void ServiceDriver::stop() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
    if (pid_ > 0) {
        // The closed input ends it; TERM, then KILL, if it does not.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        int status = 0;
        bool termed = false;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            // This is 2 s after the wait began: TERM goes out once at 2 s, KILL at 5 s.
            if (!termed && Clock::now() > deadline - std::chrono::seconds(3)) {
                ::kill(pid_, SIGTERM);
                termed = true;
            }
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    pid_ = -1;
    if (from_ >= 0) ::close(from_);
    from_ = -1;
}

}  // namespace vt_test
