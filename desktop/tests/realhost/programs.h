#pragma once
// Small programs the checks run (xdotool, import, ffprobe, node): no shell, so no quoting.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vt_test {

// The program's path as the shell would find it; `name` itself when it is not on PATH.
std::string on_path(const std::string& name);

// What a program printed and how it ended.
struct ProgramRun {
    int status = -1;  // exit status, or -1 when it did not run or end
    std::string out;  // standard output and error
};
// Runs `args` with the test's environment (its NAME=value entries replaced by those of `env`),
// in `cwd` when given; killed after `limit`.
ProgramRun run_program(const std::vector<std::string>& args, std::chrono::milliseconds limit = std::chrono::seconds(60),
                       const std::filesystem::path& cwd = {}, const std::vector<std::string>& env = {});

}  // namespace vt_test
