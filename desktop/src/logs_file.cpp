// The log file sink: line format, the size cap and failure reporting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "logs.h"

namespace app_lib::logs {
namespace {

// The four characters a, CR, LF, b come out as six: a, \, r, \, n, b.
void append_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
}

// Set while this thread is inside LogFile::write: anything logged from the failure path
// (a report hook, a library it calls) is dropped instead of recursing or deadlocking.
thread_local bool writing_log_record = false;

// Returns 0 or the errno of the failed write. A short write is continued: if 60 of 100 bytes go
// out, the next call starts at offset 60 with 40 left.
int write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// A descriptor that is not a regular file, or cannot be examined, counts as size 0, so write never
// rotates it.
std::uint64_t size_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

OpenFile system_open() {
    return [](const std::filesystem::path& path, int flags, mode_t mode) { return ::open(path.c_str(), flags, mode); };
}

std::string format_line(const vt::log::Record& record, std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char stamp[48];
    // tm counts years from 1900 and months from 0, so 125 and 0 print as 2025-01. With a
    // four-digit year the stamp takes 23 characters.
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d][", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string line = stamp;
    // Of the 12 spare bytes, 5 are for the separators and newline, leaving 7 for the level name.
    // Escapes can need more, and the string then grows by itself.
    line.reserve(line.size() + record.target.size() + record.message.size() + 12);
    append_escaped(line, record.target);
    line += "][";
    line += vt::log::level_name(record.level);
    line += "] ";
    append_escaped(line, record.message);
    line += '\n';
    return line;
}

LogFile::LogFile(std::filesystem::path path, LogFileOptions options)
    : path_(std::move(path)), options_(std::move(options)) {
    // An empty std::function throws when called, so a default is filled in before report can use
    // it.
    if (!options_.report_failure) {
        options_.report_failure = [](const std::string& report) { std::fputs(report.c_str(), stderr); };
    }
}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

int LogFile::open_fd(bool truncate, int& error) const {
    // O_APPEND places each write at the current end of the file. After clear_log_directory empties
    // it, the next line therefore lands at offset 0 instead of leaving a gap.
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    int fd = options_.open_file(path_, flags, 0666);
    error = fd < 0 ? errno : 0;
    return fd;
}

vt::Result<std::shared_ptr<LogFile>> LogFile::open(std::filesystem::path path, LogFileOptions options) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return vt::err("Cannot create the log directory " + path.parent_path().string() + ": " + ec.message());
    std::shared_ptr<LogFile> file(new LogFile(std::move(path), std::move(options)));
    int error = 0;
    file->fd_ = file->open_fd(false, error);
    // A file exactly at the cap is begun anew here, whereas write still accepts a record that
    // fills the file exactly to the cap.
    if (file->fd_ >= 0 && size_of(file->fd_) >= file->options_.max_bytes) {
        ::close(file->fd_);
        ::unlink(file->path_.c_str());
        file->fd_ = file->open_fd(true, error);
    }
    if (file->fd_ < 0) return vt::err("Cannot open the log file " + file->path_.string() + ": " + std::strerror(error));
    return file;
}

void LogFile::report(int error, const std::string& line) {
    if (failing_) return;  // one report per run of failures, not one per record
    failing_ = true;
    options_.report_failure("Cannot write the log file " + path_.string() + " (" + std::strerror(error) +
                            "); the record was: " + line);
}

void LogFile::write(const vt::log::Record& record) {
    if (record.level != vt::log::Level::Error && record.level != vt::log::Level::Warn) return;
    if (writing_log_record) return;
    writing_log_record = true;
    // Clears the flag on every way out, including an exception. It is declared before the lock, so
    // the mutex is released first.
    struct Reset {
        ~Reset() { writing_log_record = false; }
    } reset;

    // The line is stamped and built before the lock is taken, so records from two threads can land
    // slightly out of time order.
    std::string line = format_line(record, options_.clock());
    std::lock_guard<std::mutex> lock(mutex_);
    int error = 0;
    if (fd_ < 0) fd_ = open_fd(false, error);  // an earlier rotation could not reopen it
    if (fd_ >= 0) {
        std::uint64_t size = size_of(fd_);
        // The size comes from the file itself, so truncation from outside is noticed. With a cap
        // of 262144 and 262000 bytes present, a 144-byte line still fits and a 145-byte line
        // starts a new file. A record larger than the cap is written whole if the file is empty.
        if (size > 0 && size + line.size() > options_.max_bytes) {
            ::close(fd_);
            ::unlink(path_.c_str());  // best effort: O_TRUNC begins the new file regardless
            fd_ = open_fd(true, error);
        }
    }
    if (fd_ >= 0) error = write_all(fd_, line);
    // If the reopen failed, fd_ stays negative and the next record tries to open the file again.
    if (fd_ < 0 || error != 0) {
        report(error, line);
        return;
    }
    // A successful write ends the run of failures, so the next failure is reported again.
    failing_ = false;
}

}  // namespace app_lib::logs
