// list_recording_files, read_recording_chunk, probe_recording, delete_recording_file,
// delete_all_recording_files, sweep_stale_recordings.
#include "screen_capture/recorder/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "screen_capture/recorder/paths.h"
#include "screen_capture/recorder/recording_files.h"
#include "screen_capture/recorder/state.h"
#include "vt/fw/args.h"
#include "vt/fw/log.h"

namespace app_lib::screen_capture::recorder {
namespace {

using Body = std::function<Answer(const AppHandle&, Invocation&)>;

// Reads the arguments, then the main-window rule applies, then the body runs on the pool.
CommandSpec with_args(std::string name, Body body, std::vector<vt::fw::ArgumentRead> readers = {}) {
    return {std::move(name), Mode::Async, std::move(body), main_window_only, vt::fw::reads(std::move(readers))};
}

std::shared_ptr<ScreenRecorderState> state_of(const AppHandle& app) { return app.state<ScreenRecorderState>(); }

Answer list_recording_files(const AppHandle& app, Invocation&) {
    // A copy taken before the listing: a recording that starts after this line is not known to it
    // as active.
    auto active = current_active_path(*state_of(app));
    auto dir = recordings_dir(app);
    if (!dir) return failure_of(dir);
    Json out = Json::array();
    for (const auto& info : list_recording_files_in(*dir, active)) out.push_back(info.to_json());
    return Answer::value(std::move(out));
}

Answer read_recording_chunk(const AppHandle& app, Invocation& inv) {
    auto id = vt::fw::args::string(inv, "recordingId");
    auto offset = vt::fw::args::u64(inv, "offset");
    auto length = vt::fw::args::u64(inv, "length");
    if (!id) return failure_of(id);
    if (!offset) return failure_of(offset);
    if (!length) return failure_of(length);
    // The check returns a success when the id is free, so the negated test is the refusal. It
    // comes before the file is opened, so bytes of a recording still being written are not handed
    // out.
    if (auto busy = refuse_busy_recording_in(*state_of(app), *id); !busy) return answer_of(busy);
    auto path = recording_path(app, *id);
    if (!path) return failure_of(path);
    auto bytes = read_chunk(*path, *offset, *length);
    if (!bytes) return failure_of(bytes);
    return Answer::shared_bytes(std::move(bytes.value()));
}

// The size comes from the file system and the duration from the engine, so skipDuration spares the
// engine call and still reports the size.
Answer probe_recording(const AppHandle& app, Invocation& inv) {
    auto id = vt::fw::args::string(inv, "recordingId");
    auto skip = vt::fw::args::boolean(inv, "skipDuration");
    if (!id) return failure_of(id);
    if (!skip) return failure_of(skip);
    auto state = state_of(app);
    if (auto busy = refuse_busy_recording_in(*state, *id); !busy) return answer_of(busy);
    auto path = recording_path(app, *id);
    if (!path) return failure_of(path);
    struct stat st;
    // Checked before the engine is asked, so a missing file gets its own fixed error text and is
    // not mistaken for a recording whose duration cannot be read.
    if (::stat(path->c_str(), &st) != 0) {
        if (is_missing(errno)) return Answer::failure("RECORDING_NOT_FOUND");
        return Answer::failure(std::string("Cannot read recording file: ") + std::strerror(errno));
    }
    // Three results are possible: 0 when skipDuration is set, null when the probe finds no
    // duration, otherwise the probed value. A 2048-byte file with skipDuration gives durationMs 0
    // and fileSizeBytes 2048, so 0 there does not mean an empty recording.
    Json duration = 0;
    if (!*skip) {
        auto probed = probe_duration_ms(state->engine(), *path);
        duration = probed ? Json(*probed) : Json(nullptr);
    }
    return Answer::value(Json{{"durationMs", duration}, {"fileSizeBytes", static_cast<std::uint64_t>(st.st_size)}});
}

Answer delete_recording_file(const AppHandle& app, Invocation& inv) {
    auto id = vt::fw::args::string(inv, "recordingId");
    if (!id) return failure_of(id);
    // Resolved before the identity is locked, which keeps the lock down to the check and the
    // removal.
    auto path = recording_path(app, *id);
    if (!path) return failure_of(path);
    auto state = state_of(app);
    // Held until the file is gone, so the id cannot become the recording in progress meanwhile.
    auto identity = state->active_identity.lock();
    // Works on the identity already held here, not on the whole state as the read and probe
    // commands do, so the check and the unlink fall under one lock.
    if (auto busy = refuse_busy_recording(*identity, *state->settling, *id); !busy) return answer_of(busy);
    // Success only when the file is really not there afterwards.
    if (::unlink(path->c_str()) != 0 && !is_missing(errno)) {
        return Answer::failure(std::string("Cannot delete recording file: ") + std::strerror(errno));
    }
    // Also reached when the file was already missing, so deleting the same id twice succeeds both
    // times.
    return Answer::null();
}

Answer delete_all_recording_files(const AppHandle& app, Invocation&) {
    auto dir = recordings_dir(app);
    if (!dir) return failure_of(dir);
    auto state = state_of(app);
    // Held for the whole pass: no recording is published while files are being removed.
    auto identity = state->active_identity.lock();
    std::optional<std::filesystem::path> active;
    // Read through the guard already held, so the path excluded from the pass cannot change before
    // the pass ends.
    if (identity->has_value()) active = (*identity)->path;
    auto deferred = delete_recording_files_in(*dir, active);
    if (!deferred) return failure_of(deferred);
    // Deferred ids are part of a successful answer; the command fails only when the directory
    // cannot be resolved or the pass itself reports an error.
    return Answer::value(Json{{"deferredRecordingIds", *deferred}});
}

Answer sweep_stale_recordings(const AppHandle& app, Invocation& inv) {
    auto keep = vt::fw::args::string_list(inv, "keepRecordingIds");
    if (!keep) return failure_of(keep);
    // The whole sweep is refused instead of cutting the list short, because an id dropped from it
    // would lose its protection. A list of exactly kMaxKeptIds entries is still accepted.
    if (keep->size() > kMaxKeptIds) {
        std::string message = "Too many recording ids to keep: " + std::to_string(keep->size()) + " (the limit is " +
                              std::to_string(kMaxKeptIds) + ")";
        vt::log::error(kTarget, "[ScreenRecorder] refusing the stale sweep: " + message);
        return Answer::failure(std::move(message));
    }
    auto state = state_of(app);
    auto active = current_active_path(*state);
    auto dir = recordings_dir(app);
    if (!dir) return failure_of(dir);
    // The clock is read once, so all files are judged against the same moment. Taking it from the
    // state lets a test set that moment.
    return Answer::value(sweep_stale_recordings_in(*dir, active, *keep, state->clocks.wall()));
}

}  // namespace

// The argument names and types declared here repeat those the bodies read for themselves, so a
// change to one has to be made in the other. Listing and deleting all take no arguments and
// declare no readers.
CommandTable file_commands() {
    using namespace vt::fw;
    return {
        with_args("list_recording_files", list_recording_files),
        with_args("read_recording_chunk", read_recording_chunk,
                  {arg(args::string, "recordingId"), arg(args::u64, "offset"), arg(args::u64, "length")}),
        with_args("probe_recording", probe_recording,
                  {arg(args::string, "recordingId"), arg(args::boolean, "skipDuration")}),
        with_args("delete_recording_file", delete_recording_file, {arg(args::string, "recordingId")}),
        with_args("delete_all_recording_files", delete_all_recording_files),
        with_args("sweep_stale_recordings", sweep_stale_recordings, {arg(args::string_list, "keepRecordingIds")}),
    };
}

}  // namespace app_lib::screen_capture::recorder
