/*
 * Lists, reads, probes, deletes and sweeps the movie files in the recordings directory. Listing,
 * deletion and the sweep share one walk, each_entry, and use mov_stem to pick names and is_active
 * to spot the recording in progress. They inspect entries with lstat, so a symbolic link is judged
 * as itself and not as its target. The busy check stands apart: it reads the recorder's shared
 * state and touches no file.
 */
#include "screen_capture/recorder/recording_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "screen_capture/recorder/paths.h"
#include "screen_capture/recorder/state.h"
#include "screen_capture/recorder/utf8.h"
#include "screen_capture/types.h"

namespace app_lib::screen_capture::recorder {
namespace {

std::string system_text(int error_number) { return std::strerror(error_number); }

// Closes the directory stream or descriptor on every path.
struct DirStream {
    DIR* dir;
    ~DirStream() {
        if (dir) ::closedir(dir);
    }
};
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Calls `visit(name, full path)` for each entry but "." and "..", in directory order.
template <class Visit>
void each_entry(DIR* dir, const std::filesystem::path& base, Visit visit) {
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        visit(name, base / name);
    }
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Folds only A to Z, so the result does not depend on the locale.
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Compares the paths as written, without asking the file system, so `active` must be spelled with
// the same directory that is being walked.
bool is_active(const std::optional<std::filesystem::path>& active, const std::filesystem::path& path) {
    return active && *active == path;
}

std::uint64_t modified_ms_of(const struct stat& st) {
    if (st.st_mtim.tv_sec < 0) return 0;
    auto seconds = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // The one second taken off leaves room for the milliseconds added below, so the sum cannot
    // overflow; larger times are clamped to the maximum.
    if (seconds > kMax / 1000 - 1) return kMax;
    return seconds * 1000 + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1'000'000;
}

// Whole seconds from `then` to `now`; negative when `then` lies after `now`.
std::int64_t whole_seconds_between(const struct timespec& then, std::chrono::system_clock::time_point now) {
    auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    std::int64_t now_s = since_epoch / 1'000'000'000, now_ns = since_epoch % 1'000'000'000;
    // Division truncates toward zero, so a time before 1970 can leave a negative remainder.
    // Borrowing a second makes it match a timespec: -0.25 s becomes -1 s and 750,000,000 ns.
    if (now_ns < 0) {
        now_s -= 1;
        now_ns += 1'000'000'000;
    }
    std::int64_t seconds = now_s - static_cast<std::int64_t>(then.tv_sec);
    // An unfinished second does not count: from 10.9 s to 12.1 s gives 2, less 1, so 1.
    if (now_ns < then.tv_nsec) seconds -= 1;
    return seconds;
}

}  // namespace

vt::fw::Json RecordingFileInfo::to_json() const {
    return vt::fw::Json{{"recordingId", recording_id}, {"fileSizeBytes", file_size_bytes}, {"modifiedMs", modified_ms}};
}

bool is_missing(int error_number) { return error_number == ENOENT || error_number == ENOTDIR; }

std::optional<std::string> mov_stem(const std::string& name, bool any_case) {
    // Only the last dot counts, so "a.b.mov" has the stem "a.b".
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;  // ".mov" has no extension
    std::string_view extension = std::string_view(name).substr(dot + 1);
    if (any_case ? !ascii_iequals(extension, "mov") : extension != "mov") return std::nullopt;
    return name.substr(0, dot);
}

std::vector<RecordingFileInfo> list_recording_files_in(const std::filesystem::path& dir,
                                                       const std::optional<std::filesystem::path>& active) {
    std::vector<RecordingFileInfo> out;
    DirStream stream{::opendir(dir.c_str())};
    if (!stream.dir) return out;
    each_entry(stream.dir, dir, [&](const std::string& name, const std::filesystem::path& path) {
        if (is_active(active, path)) return;
        // Exact case: the host writes "<id>.mov" and every other command resolves that name,
        // so an id read from "X.MOV" could never be read back on this file system.
        auto stem = mov_stem(name, false);
        if (!stem || !is_valid_recording_id(*stem)) return;
        struct stat st;
        // An entry that vanished since readdir is skipped like a link or a directory.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        out.push_back({*stem, static_cast<std::uint64_t>(st.st_size), modified_ms_of(st)});
    });
    return out;
}

vt::Result<std::shared_ptr<vt::fw::SharedBytes>> read_chunk(const std::filesystem::path& path, std::uint64_t offset,
                                                            std::uint64_t length) {
    // No link is followed even when one was swapped in after the path was checked, and a pipe
    // put in the file's place is opened without waiting for a writer.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return vt::err("Cannot open recording file: " + system_text(errno));
    struct stat st;
    if (::fstat(file.fd, &st) != 0) return vt::err("Cannot stat recording file: " + system_text(errno));
    // Checked on the open descriptor, so the file tested is the file read. The non-blocking open
    // also accepts a pipe, which is turned away here.
    if (!S_ISREG(st.st_mode)) return vt::err("Cannot open recording file: not a regular file");
    // Straight from this descriptor into shared memory: the page's process gets these pages.
    return vt::fw::SharedBytes::read_descriptor(
        file.fd, offset, static_cast<std::size_t>(std::min(length, kMaxChunkBytes)), "recording file");
}

std::optional<std::uint64_t> probe_duration_ms(const CaptureEngine& engine, const std::filesystem::path& path) {
    std::string text = lossy_utf8(path.native());
    // The engine takes a C string, which would end at an embedded NUL and name a different file.
    if (text.find('\0') != std::string::npos) return std::nullopt;
    double ms = engine.probe_recording_duration_ms(text.c_str());
    // Rejects NaN, infinities and anything under one millisecond, negatives included, before the
    // conversion to an integer.
    if (!std::isfinite(ms) || ms < 1.0) return std::nullopt;
    return saturating_u64(ms);
}

vt::Result<void> refuse_busy_recording(const std::optional<ActiveRecordingIdentity>& active,
                                       SettlingRecordings& settling, std::string_view id) {
    if (active && active->id == id) return vt::err("Recording is still being written or finalized");
    if (settling.contains(std::string(id))) return vt::err("The recording is still finalizing");
    return {};
}

vt::Result<void> refuse_busy_recording_in(ScreenRecorderState& state, std::string_view id) {
    // Stays locked through both checks, so the identity cannot change between them; the settling
    // lock is taken inside it, as SettlingRecordings requires.
    auto identity = state.active_identity.lock();
    return refuse_busy_recording(*identity, *state.settling, id);
}

vt::Result<std::vector<std::string>> delete_recording_files_in(const std::filesystem::path& dir,
                                                               const std::optional<std::filesystem::path>& active) {
    std::vector<std::string> deferred;
    DirStream stream{::opendir(dir.c_str())};
    if (!stream.dir) {
        // errno is still opendir's here. A missing directory means there is nothing to delete; any
        // other failure is reported.
        if (errno == ENOENT) return deferred;
        return vt::err("Could not read the recordings directory: " + system_text(errno));
    }
    // Only names that are ids can be reported; any other file is still removed.
    auto defer = [&](const std::string& stem) {
        if (!is_valid_utf8(stem) || !is_valid_recording_id(stem)) return;
        // The active recording can be met in the walk and again after it, and "clip.mov" and
        // "clip.MOV" share a stem, so each id is added once.
        if (std::find(deferred.begin(), deferred.end(), stem) == deferred.end()) deferred.push_back(stem);
    };
    each_entry(stream.dir, dir, [&](const std::string& name, const std::filesystem::path& path) {
        auto stem = mov_stem(name, true);
        if (!stem) return;
        if (is_active(active, path)) return defer(*stem);
        struct stat st;
        // If lstat fails, unlink is still tried and its own error decides.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
        // A file that is already gone counts as deleted; one that cannot be removed is reported by
        // its id.
        if (::unlink(path.c_str()) != 0 && !is_missing(errno)) defer(*stem);
    });
    if (active) {
        // Reported even if the walk did not meet its file.
        if (auto stem = mov_stem(active->filename().native(), true)) defer(*stem);
    }
    return deferred;
}

std::uint32_t sweep_stale_recordings_in(const std::filesystem::path& dir,
                                        const std::optional<std::filesystem::path>& active,
                                        const std::vector<std::string>& keep,
                                        std::chrono::system_clock::time_point now) {
    std::uint32_t removed = 0;
    DirStream stream{::opendir(dir.c_str())};
    if (!stream.dir) return removed;
    each_entry(stream.dir, dir, [&](const std::string& name, const std::filesystem::path& path) {
        if (is_active(active, path)) return;
        auto stem = mov_stem(name, true);
        if (!stem) return;
        // Stems are compared exactly, though the extension may have any case: keeping "clip" also
        // keeps "clip.MOV".
        if (is_valid_utf8(*stem) && std::find(keep.begin(), keep.end(), *stem) != keep.end()) return;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
        std::int64_t age = whole_seconds_between(st.st_mtim, now);
        if (age < 0) return;  // modified in the future
        // With the limit at 604,799, an age of exactly 604,799 s stays and 604,800 s, seven full
        // days, goes. A failed unlink is not counted.
        if (age > kStaleAfterSeconds && ::unlink(path.c_str()) == 0) ++removed;
    });
    return removed;
}

}  // namespace app_lib::screen_capture::recorder
