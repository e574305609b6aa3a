/*
 * Replaces and reads whole files by name within a directory. write_atomically fills a uniquely
 * named temporary file, flushes it and renames it over the target, so a reader finds either the
 * old content or the new. If the process dies before the rename, the temporary file stays behind,
 * and remove_stale_temporaries later recognises it by the prefix both functions share and by the
 * process id in its name. read_whole refuses links, special files and oversized content.
 */
#include "plugins/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace app_lib::plugins {
namespace fs = std::filesystem;
namespace {

// Reads errno when called, so it must run before another system call can change it.
std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Closes the descriptor on every path out.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // bytes is not empty here, so a zero return means no progress, and retrying could loop
        // forever.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writer and cleaner must agree on this form. For the name "a.json", process 812 and counter 3,
// the full temporary name is ".a.json.tmp-812-3".
std::string temp_prefix(std::string_view name) { return "." + std::string(name) + ".tmp-"; }

}  // namespace

vt::Result<void> ensure_private_dir(const fs::path& dir) {
    std::error_code ec;
    // An existing directory is accepted as it is, and its mode is not changed.
    if (fs::is_directory(dir, ec)) return {};
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
    // EEXIST may mean that another process has just created the directory, or that a file has the
    // name. The check below tells them apart.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return vt::err(os_error("Cannot create " + dir.string()));
    if (!fs::is_directory(dir, ec)) return vt::err("Cannot create " + dir.string() + ": not a directory");
    return {};
}

vt::Result<void> write_atomically(const fs::path& dir, std::string_view name, std::string_view bytes, unsigned mode) {
    // The process id separates processes, and the counter separates writes within one process,
    // including those from different threads.
    static std::atomic<unsigned> counter{0};
    // Creation, rename and clean-up all go through this descriptor, so they act on the same
    // directory even if its path is renamed meanwhile.
    Fd dfd(::open(dir.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    if (dfd.fd < 0) return vt::err(os_error("Cannot open " + dir.string()));
    std::string tmp = temp_prefix(name) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    int raw = ::openat(dfd.fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (raw < 0) return vt::err(os_error("Cannot create a temporary file in " + dir.string()));
    auto fail = [&](const std::string& what) -> vt::Result<void> {
        // The message is built before the unlink, which could overwrite errno.
        std::string text = os_error(what);
        ::unlinkat(dfd.fd, tmp.c_str(), 0);
        return vt::err(text);
    };
    {
        Fd f(raw);
        // The umask may have narrowed the mode; a store file must not end up wider or narrower.
        if (::fchmod(f.fd, mode) != 0) return fail("Cannot set the mode of " + std::string(name));
        if (!write_all(f.fd, bytes)) return fail("Cannot write " + std::string(name));
        // The data must reach the disk before the rename, or a crash could leave the target name
        // on incomplete content.
        if (::fsync(f.fd) != 0) return fail("Cannot flush " + std::string(name));
    }
    if (::renameat(dfd.fd, tmp.c_str(), dfd.fd, std::string(name).c_str()) != 0) {
        return fail("Cannot replace " + std::string(name));
    }
    // The rename itself is durable only once the directory is flushed.
    ::fsync(dfd.fd);
    return {};
}

vt::Result<std::optional<std::string>> read_whole(const fs::path& dir, std::string_view name, std::size_t max_bytes) {
    fs::path path = dir / name;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the file type could be
    // checked.
    Fd f(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (f.fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>{};
        if (errno == ELOOP) return vt::err(path.string() + " is a symbolic link");
        return vt::err(os_error("Cannot open " + path.string()));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return vt::err(os_error("Cannot read " + path.string()));
    if (!S_ISREG(st.st_mode)) return vt::err(path.string() + " is not a regular file");
    if (static_cast<std::size_t>(st.st_size) > max_bytes) return vt::err(path.string() + " is too large");
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return vt::err(os_error("Cannot read " + path.string()));
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // The file can grow after fstat, so the limit is checked again on the bytes actually read.
        if (out.size() > max_bytes) return vt::err(path.string() + " is too large");
    }
    return std::optional<std::string>(std::move(out));
}

void remove_stale_temporaries(const fs::path& dir, std::string_view name) {
    std::string prefix = temp_prefix(name);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (entry.rfind(prefix, 0) != 0) continue;
        // ".<name>.tmp-<pid>-<n>": only a writer that no longer exists leaves its file for good.
        std::string rest = entry.substr(prefix.size());
        auto dash = rest.find('-');
        // At most nine digits are accepted, so the number stays below 1,000,000,000 and cannot
        // overflow a 32-bit pid_t. In "812-3" the dash is at 3 and the id is 812.
        if (dash == std::string::npos || dash == 0 || dash > 9) continue;
        pid_t pid = 0;
        for (char c : rest.substr(0, dash)) {
            if (c < '0' || c > '9') {
                pid = 0;
                break;
            }
            pid = pid * 10 + (c - '0');
        }
        // Our own id is skipped because another thread may be in the middle of a write.
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. EPERM means it
        // exists under another user, so only ESRCH lets the file be removed.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(d), entry.c_str(), 0);
    }
    ::closedir(d);
}

}  // namespace app_lib::plugins
