#pragma once
// The host's log file: warnings and errors only, one size-capped file in the application log
// directory, and the command that empties the log directory.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "command_spec.h"
#include "vt/fw/log.h"

namespace app_lib::logs {

inline constexpr std::uint64_t kMaxLogBytes = 262'144;

// open(2) as the log code calls it; tests swap it to make opens fail.
using OpenFile = std::function<int(const std::filesystem::path& path, int flags, mode_t mode)>;
OpenFile system_open();

struct LogFileOptions {
    std::uint64_t max_bytes = kMaxLogBytes;
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
    OpenFile open_file = system_open();
    // Where a failed write is reported (standard error). Never the log facade: that would
    // come straight back here.
    std::function<void(const std::string& report)> report_failure;
};

// "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message\n" in UTC; CR and LF inside the target or
// the message are written as "\r" and "\n" so a record can never forge further lines.
std::string format_line(const vt::log::Record& record, std::chrono::system_clock::time_point when);

// A sink appending to one file. A record that would take a non-empty file past the cap
// deletes the file and begins a new one with that record, so no older file remains.
class LogFile final : public vt::log::Sink {
public:
    // Creates missing directories and opens the file for appending; a file already at the cap
    // is deleted and begun anew.
    static vt::Result<std::shared_ptr<LogFile>> open(std::filesystem::path path, LogFileOptions options = {});
    ~LogFile() override;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Drops records below Warn; writes each line with one write call under the sink's lock.
    void write(const vt::log::Record& record) override;
    const std::filesystem::path& path() const { return path_; }

private:
    LogFile(std::filesystem::path path, LogFileOptions options);
    int open_fd(bool truncate, int& error) const;
    void report(int error, const std::string& line);

    std::filesystem::path path_;
    LogFileOptions options_;
    std::mutex mutex_;
    int fd_ = -1;
    bool failing_ = false;  // a failure was reported and nothing has been written since
};

// The set-up hook's work: "<product>.log" in the application log directory, at level Warn.
// A sink that is already installed (a test's or an embedding host's) is left in place.
vt::Result<void> install_log_file(const AppHandle& app);

// Empties every regular file directly in `dir` and keeps it; subdirectories, symbolic links
// and other kinds are left alone, and a missing directory is success.
vt::Result<void> clear_log_directory(const std::filesystem::path& dir, const OpenFile& open_file = system_open());

CommandTable commands();  // clear_log_files

}  // namespace app_lib::logs
