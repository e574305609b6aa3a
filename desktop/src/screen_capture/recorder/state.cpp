/*
 * Holds the recorder session and the identity of the recording in progress, and shuts both down
 * when the state is destroyed or the process exits. Publishing stores an id and file, and
 * ActiveRecordingGuard withdraws them unless it was disarmed. At exit, a detached thread runs the
 * finalisation while the caller waits for a bounded time. Finalisation keeps the session locked
 * throughout but takes the identity lock only briefly, so id and path lookups need not wait for
 * the engine's stop.
 */
#include "screen_capture/recorder/state.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "vt/fw/log.h"

namespace app_lib::screen_capture::recorder {

std::shared_ptr<ScreenRecorderState> ScreenRecorderState::create(RecorderPlatform platform) {
    return std::make_shared<ScreenRecorderState>(std::move(platform));
}

ScreenRecorderState::ScreenRecorderState(RecorderPlatform platform)
    : session(RecorderSession{engine_bridge::ScreenRecorder(platform), false}),
      engine_(with_defaults(platform).engine) {}

ScreenRecorderState::~ScreenRecorderState() {
    {
        // The scope frees the session before the identity is locked.
        auto s = session.lock();
        if (s->recorder.running()) (void)s->recorder.stop();
    }
    active_identity.lock()->reset();
}

std::optional<std::filesystem::path> current_active_path(ScreenRecorderState& state) {
    auto identity = state.active_identity.lock();
    if (!identity->has_value()) return std::nullopt;
    return (*identity)->path;
}

std::optional<std::string> ScreenRecorderState::active_recording_id() {
    auto identity = active_identity.lock();
    if (!identity->has_value()) return std::nullopt;
    return (*identity)->id;
}

void publish_active_recording(ScreenRecorderState& state, std::string id, std::filesystem::path path) {
    *state.active_identity.lock() = ActiveRecordingIdentity{std::move(id), std::move(path)};
}

ActiveRecordingGuard::~ActiveRecordingGuard() {
    if (armed_) state_.active_identity.lock()->reset();
}

void finalize_active_recording(ScreenRecorderState& state) {
    auto s = state.session.lock();
    s->active = false;
    // The temporary lock ends with this condition, so locking again below cannot deadlock. Without
    // a published identity the engine is not stopped, although the flag is already cleared.
    if (!state.active_identity.lock()->has_value()) return;
    vt::log::info(kTarget, "[ScreenRecorder] finalizing active recording before exit");
    auto stopped = s->recorder.stop();
    state.active_identity.lock()->reset();
    if (!stopped) {
        vt::log::warn(kTarget, "[ScreenRecorder] finalize on exit failed: " + stopped.error());
    } else if (stopped->status != VT_STATUS_OK) {
        vt::log::warn(kTarget, "[ScreenRecorder] finalize on exit failed: the engine's stop answered status " +
                                   std::to_string(stopped->status));
    }
}

void finalize_active_recording_before_exit(const vt::fw::AppHandle& app) {
    auto state = app.state<ScreenRecorderState>();
    // The exchange tests and claims in one atomic step, so a second caller returns at once,
    // without waiting for the first.
    if (!state || state->exit_finalize_started.exchange(true)) return;

    struct Signal {
        std::mutex m;
        std::condition_variable cv;
        bool ended = false;
        bool finalized = false;
    };
    // Shared ownership keeps the mutex and condition variable alive for a thread that ends after
    // the waiter has timed out.
    auto signal = std::make_shared<Signal>();
    try {
        std::thread([state, signal] {
            bool finalized = false;
            try {
                finalize_active_recording(*state);
                finalized = true;
            } catch (...) {
                // Reported by the waiter like a finalisation that never ended.
            }
            std::lock_guard<std::mutex> lock(signal->m);
            signal->ended = true;
            signal->finalized = finalized;
            signal->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread: nothing was finalised, which the line below reports.
        signal->ended = true;
    }

    std::unique_lock<std::mutex> lock(signal->m);
    // The predicate also covers a thread that ended before this wait began. A finalisation that
    // threw wakes the waiter early, with `finalized` still false.
    signal->cv.wait_for(lock, state->exit_wait, [&] { return signal->ended; });
    if (!signal->finalized) {
        vt::log::warn(kTarget, "[ScreenRecorder] the recording did not finalize within " +
                                   std::to_string(kExitWaitLimit.count()) +
                                   " s of exit; the fragments already written stay playable");
    }
}

}  // namespace app_lib::screen_capture::recorder
