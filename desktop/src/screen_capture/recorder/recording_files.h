#pragma once
// The recordings directory as the file commands see it: the listing, chunk reads, the
// duration probe, the busy check, the deletion of everything and the stale sweep. None of
// these creates the directory; a missing one is an empty one.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen_capture/recorder/engine.h"
#include "screen_capture/recorder/settling.h"
#include "vt/fw/answer.h"

namespace app_lib::screen_capture::recorder {

struct ActiveRecordingIdentity;
class ScreenRecorderState;

// One chunk answers at most this much, whatever the caller asked for.
inline constexpr std::uint64_t kMaxChunkBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxKeptIds = 1000;
// A file is stale once this many whole seconds have passed since its last change.
inline constexpr std::int64_t kStaleAfterSeconds = 604'799;

struct RecordingFileInfo {
    std::string recording_id;
    std::uint64_t file_size_bytes = 0;
    std::uint64_t modified_ms = 0;
    vt::fw::Json to_json() const;
};

// True for a system error that means the file is not there.
bool is_missing(int error_number);

// The stem of a name whose extension is "mov": exactly, or in any letter case.
std::optional<std::string> mov_stem(const std::string& name, bool any_case);

// Regular files "<id>.mov" with a valid id, in directory order, leaving out `active`.
std::vector<RecordingFileInfo> list_recording_files_in(const std::filesystem::path& dir,
                                                       const std::optional<std::filesystem::path>& active);

// Up to `length` bytes (at most kMaxChunkBytes) from `offset` of the regular file at `path`,
// never following a link and never waiting on a pipe, read into shared memory.
vt::Result<std::shared_ptr<vt::fw::SharedBytes>> read_chunk(const std::filesystem::path& path, std::uint64_t offset,
                                                            std::uint64_t length);

// The movie's duration in whole milliseconds, when the engine finds a usable one.
std::optional<std::uint64_t> probe_duration_ms(const CaptureEngine& engine, const std::filesystem::path& path);

// "Recording is still being written or finalized" for the recording in progress, "The
// recording is still finalizing" for a settling one. The caller holds the identity's lock.
vt::Result<void> refuse_busy_recording(const std::optional<ActiveRecordingIdentity>& active,
                                       SettlingRecordings& settling, std::string_view id);
vt::Result<void> refuse_busy_recording_in(ScreenRecorderState& state, std::string_view id);

// Removes every "*.mov" entry but directories and `active`; answers the ids left behind.
vt::Result<std::vector<std::string>> delete_recording_files_in(const std::filesystem::path& dir,
                                                               const std::optional<std::filesystem::path>& active);

// Removes the stale "*.mov" files that are neither kept nor `active`; answers how many.
std::uint32_t sweep_stale_recordings_in(const std::filesystem::path& dir,
                                        const std::optional<std::filesystem::path>& active,
                                        const std::vector<std::string>& keep,
                                        std::chrono::system_clock::time_point now);

}  // namespace app_lib::screen_capture::recorder
