// finish_screen_recording, cancel_screen_recording.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "screen_capture/recorder/commands.h"
#include "screen_capture/recorder/finish.h"
#include "screen_capture/recorder/recording_files.h"
#include "screen_capture/recorder/state.h"
#include "screen_capture/types.h"
#include "vt/fw/log.h"

namespace app_lib::screen_capture::recorder {

// A missing file counts as a known size of 0, while other stat errors make the size unknown. With
// 5000 bytes on disk, a settled writer gives 5000 and known; an unsettled one gives 5000 and
// unknown, because the file may still change.
SizeReport size_report(std::optional<std::uint64_t> length, int error_number, bool settled) {
    if (length) return {*length, !settled};
    if (is_missing(error_number)) return {0, !settled};
    return {0, true};
}

// The probe runs only when the engine gave no positive duration for a settled, non-empty file. For
// example, an engine value of 0 with 4096 bytes on disk asks the probe, and an answer of 1500 is
// returned; without an answer the engine's value is converted instead.
std::uint64_t finished_duration_ms(double engine_ms, bool settled, std::uint64_t file_size,
                                   const std::function<std::optional<std::uint64_t>()>& probe) {
    // A NaN compares false here, so it is never probed and ends as 0 below.
    if (settled && file_size > 0 && engine_ms <= 0) {
        if (auto probed = probe()) return *probed;
    }
    return saturating_u64(engine_ms);
}

// Stops the engine and moves the id to settling under the session lock, then measures the file and
// builds the answer with the lock released, so a slow stat or probe does not block other session
// commands.
Answer finish_screen_recording(const AppHandle& app, Invocation&) {
    auto state = app.state<ScreenRecorderState>();
    std::optional<ActiveRecordingIdentity> identity;
    // Only a starting value; the result of the recorder's stop replaces it below.
    vt::Result<engine_bridge::StopOutcome> stopped = vt::err("No screen recording is active");
    SettlingGeneration generation = 0;
    {
        auto session = state->session.lock();
        if (!session->active) return Answer::failure("No screen recording is active");
        stopped = session->recorder.stop();
        session->active = false;
        // The id goes from active to settling under one lock: no busy check finds it free.
        auto held = state->active_identity.lock();
        // The local is still empty, so the swap both fetches the identity and clears the shared
        // one.
        held->swap(identity);
        if (!identity) return Answer::failure("No screen recording is active");
        if (!stopped) return failure_of(stopped);
        generation = state->settling->mark(identity->id);
    }
    const engine_bridge::StopOutcome& outcome = *stopped;
    // A settled file is freed at once; otherwise the id stays marked and the watch started below
    // takes over with the same generation.
    if (outcome.settled) state->settling->clear(identity->id, generation);

    struct stat st;
    std::optional<std::uint64_t> length;
    int error_number = 0;
    if (::stat(identity->path.c_str(), &st) == 0) {
        length = static_cast<std::uint64_t>(st.st_size);
    } else {
        // Saved at once, since later library calls such as those made for logging may overwrite
        // errno.
        error_number = errno;
        if (!is_missing(error_number)) {
            vt::log::error(kTarget, std::string("[ScreenRecorder] cannot stat finished recording: ") +
                                        std::strerror(error_number));
        }
    }
    if (!outcome.settled) {
        vt::log::warn(kTarget,
                      "[ScreenRecorder] the writer had not settled when the finish returned; reporting the size as "
                      "unknown");
        watch_until_settled(state->settling, identity->id, generation, identity->path, state->clocks);
    }
    SizeReport size = size_report(length, error_number, outcome.settled);
    std::uint64_t duration = finished_duration_ms(outcome.duration_ms, outcome.settled, size.file_size_bytes,
                                                  [&] { return probe_duration_ms(state->engine(), identity->path); });
    return Answer::value(Json{{"recordingId", identity->id},
                              {"durationMs", duration},
                              {"fileSizeBytes", size.file_size_bytes},
                              {"sizeUnknown", size.size_unknown},
                              {"droppedVideoFrames", outcome.dropped_video_frames},
                              {"droppedSystemAudioBuffers", outcome.dropped_system_audio_buffers},
                              {"droppedMicrophoneBuffers", outcome.dropped_microphone_buffers}});
}

// Holds the session from the stop through the removal, unlike finish, so no command that needs the
// session runs while the file is being discarded.
Answer cancel_screen_recording(const AppHandle& app, Invocation&) {
    auto state = app.state<ScreenRecorderState>();
    auto session = state->session.lock();
    session->active = false;
    std::optional<std::filesystem::path> path = current_active_path(*state);
    if (!path) return Answer::failure("No screen recording is active");
    // A failed stop is only logged and the file is still removed. The stop has to come before the
    // unlink, because until then the engine may be writing.
    if (auto stopped = session->recorder.stop(); !stopped) {
        vt::log::warn(kTarget, "[ScreenRecorder] stop during cancel failed: " + stopped.error());
    }
    // The identity stays until the file is gone, so no file command touches it while the
    // engine still writes it; a cancelled recording is never marked as settling.
    Answer answer = Answer::null();
    if (::unlink(path->c_str()) != 0 && !is_missing(errno)) {
        answer = Answer::failure(std::string("Cannot delete recording file: ") + std::strerror(errno));
    }
    // Reached after a failed unlink as well: the recording is over either way, so its id no longer
    // counts as active although the file remains and the caller gets the error.
    state->active_identity.lock()->reset();
    return answer;
}

}  // namespace app_lib::screen_capture::recorder
