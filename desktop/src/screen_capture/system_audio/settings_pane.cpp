/*
 * Starts an installed sound settings program, chosen from a fixed list by searching the
 * directories of a search path. The command takes that path from PATH, or uses a short default,
 * and passes it to open_settings_with, which resolves each name through find_program and spawns
 * the first program that can be started. A detached thread waits for the child, so the command
 * does not. The answer is null whether or not something opened.
 */
#include "screen_capture/system_audio/settings_pane.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace app_lib::screen_capture::system_audio {

const std::vector<SettingsProgram>& settings_programs() {
    static const std::vector<SettingsProgram> programs = {
        {"gnome-control-center", {"sound"}},
        {"pavucontrol", {}},
    };
    return programs;
}

std::optional<std::string> find_program(std::string_view name, std::string_view search_path) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    while (true) {
        const auto colon = search_path.find(':');
        // Without another colon, substr takes the whole rest, so the last entry is still tried
        // before the npos check below ends the loop.
        const std::string_view dir = search_path.substr(0, colon);
        // An empty entry would mean the working directory, which is not a place to run programs from.
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate = std::string(dir) + "/" + std::string(name);
            struct stat st {};
            // The regular-file test matters because X_OK also succeeds on a directory that may be
            // entered.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        search_path.remove_prefix(colon + 1);
    }
}

std::optional<std::string> open_settings_with(const std::vector<SettingsProgram>& programs,
                                              std::string_view search_path) {
    for (const SettingsProgram& program : programs) {
        auto path = find_program(program.name, search_path);
        if (!path) continue;
        std::vector<std::string> words{*path};
        words.insert(words.end(), program.arguments.begin(), program.arguments.end());
        // These pointers refer to the strings in `words`, so they are taken only once that vector
        // is complete.
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, path->c_str(), nullptr, nullptr, argv.data(), environ) != 0) continue;
        // Without a waitpid the ended child would stay a zombie for as long as this process runs.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return path;
    }
    return std::nullopt;
}

Answer open_screen_recording_settings(const AppHandle&, Invocation&) {
    try {
        const char* search_path = std::getenv("PATH");
        (void)open_settings_with(settings_programs(), search_path ? search_path : "/usr/bin:/bin");
    } catch (...) {
        // Not being able to open the settings changes nothing for the caller.
    }
    return Answer::null();
}

}  // namespace app_lib::screen_capture::system_audio
