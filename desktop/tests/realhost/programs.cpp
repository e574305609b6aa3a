/*
 * Runs a program directly, without a shell, and collects what it prints until it closes its output
 * or its time is up. The program is looked up on PATH first, because posix_spawn takes a path and
 * does no search of its own. Its output and errors share one pipe, so they arrive as one text.
 */
#include "programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace vt_test {

std::string on_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        // For the last entry find gives npos, which min turns into the string's length; `start`
        // then moves past the end and the loop stops.
        std::size_t end = std::min(dirs.find(':', start), dirs.size());
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

ProgramRun run_program(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                       const std::filesystem::path& cwd, const std::vector<std::string>& env) {
    ProgramRun out;
    if (args.empty()) return out;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> owned = args;
    owned[0] = on_path(owned[0]);
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = env;
    // Gives the name with its equals sign: "HOME=/tmp/a" and "HOME=/root" both yield "HOME=", so
    // the inherited entry is left out.
    auto named = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& v : env) replaced = replaced || named(v) == named(entry);
        if (!replaced) variables.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        return out;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        // The wait is cut into 100 ms pieces so that a silent program still meets its deadline.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[8192];
        ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0)
            open = false;
        else
            out.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    if (open) ::kill(pid, SIGKILL);  // it outlived its limit
    ::waitpid(pid, &status, 0);
    // A program that was killed, or ended by a signal, reports -1; the output read so far is kept.
    out.status = !open && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

}  // namespace vt_test
