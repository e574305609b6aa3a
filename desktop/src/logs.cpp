/*
 * Installs the log file sink and empties the log directory on command. install_log_file opens the
 * file in the application log directory and makes it the sink of the log facade. The
 * clear_log_files command gives the same directory to clear_log_directory, which cuts its regular
 * files to zero length one by one, carries on past a failure and reports the failures together.
 * Files are emptied in place, so a sink that holds one open keeps writing to the same file.
 */
#include "logs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <system_error>

namespace app_lib::logs {
namespace {

std::string lower_case(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

enum class Truncation { Done, NotARegularFile, Failed };

// Opens without following a symbolic link and checks the opened file itself, so an entry
// swapped for a link or a device after the listing is never written through.
Truncation truncate_regular_file(const std::filesystem::path& path, const OpenFile& open_file, int& error) {
    // O_NONBLOCK keeps the open from hanging on a FIFO.
    int fd = open_file(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        // ELOOP is how O_NOFOLLOW refuses a symbolic link, so it counts as an entry to skip, not
        // as a failure.
        return error == ELOOP ? Truncation::NotARegularFile : Truncation::Failed;
    }
    Truncation result = Truncation::Done;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        result = Truncation::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        result = Truncation::NotARegularFile;
    } else if (::ftruncate(fd, 0) != 0) {
        error = errno;
        result = Truncation::Failed;
    }
    ::close(fd);
    return result;
}

}  // namespace

vt::Result<void> install_log_file(const AppHandle& app) {
    auto file = LogFile::open(app.paths().app_log / (app.info().name + ".log"));
    if (!file) return std::move(file).take_error();
    vt::log::set_sink(std::move(file.value()), vt::log::Level::Warn);
    return {};
}

vt::Result<void> clear_log_directory(const std::filesystem::path& dir, const OpenFile& open_file) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec == std::errc::no_such_file_or_directory) return {};
    if (ec) return vt::err("Cannot read the log directory: " + ec.message());

    std::size_t failed = 0;
    int first_error = 0;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code entry_ec;
        auto status = it->symlink_status(entry_ec);
        // symlink_status describes the link itself, so a link to a regular file is skipped here.
        if (entry_ec || !std::filesystem::is_regular_file(status)) continue;
        int error = 0;
        if (truncate_regular_file(it->path(), open_file, error) == Truncation::Failed) {
            // Only the first error is named. If two of three files fail, the first with EACCES,
            // the message is "2 log file(s) could not be cleared (permission denied)".
            if (failed++ == 0) first_error = error;
        }
    }
    if (failed == 0) return {};
    return vt::err(std::to_string(failed) + " log file(s) could not be cleared (" +
                   lower_case(std::generic_category().message(first_error)) + ")");
}

CommandTable commands() {
    return {main_only("clear_log_files", [](const AppHandle& app, Invocation&) {
        const auto& dir = app.paths().app_log;
        if (dir.empty()) return Answer::failure("Cannot resolve the log directory: no log directory is configured");
        return answer_of(clear_log_directory(dir));
    })};
}

}  // namespace app_lib::logs
