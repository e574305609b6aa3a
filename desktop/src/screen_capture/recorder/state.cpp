#include "screen_capture/recorder/state.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "vt/fw/log.h"

namespace app_lib::screen_capture::recorder {

std::shared_ptr<ScreenRecorderState> ScreenRecorderState::create() { return std::make_shared<ScreenRecorderState>(); }

ScreenRecorderState::~ScreenRecorderState() {
    auto s = session.lock();
    if (s->active && s->recorder) s->recorder->stop();
}

std::optional<std::string> ScreenRecorderState::active_recording_id() {
    auto id = active_identity.lock();
    if (!id->has_value()) return std::nullopt;
    return (*id)->recording_id;
}

void finalize_active_recording_before_exit(const vt::fw::AppHandle& app) {
    auto state = app.state<ScreenRecorderState>();
    if (!state || state->exit_finalized.exchange(true)) return;

    struct Signal {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto signal = std::make_shared<Signal>();
    std::thread([state, signal] {
        {
            auto s = state->session.lock();  // taken over as it is, even after a failed holder
            s->active = false;
            bool had_identity = false;
            {
                auto id = state->active_identity.lock();
                had_identity = id->has_value();
                id->reset();
            }
            if (had_identity) {
                vt::log::info(kTarget, "[ScreenRecorder] finalizing active recording before exit");
                if (s->recorder) {
                    if (auto failure = s->recorder->stop()) {
                        vt::log::warn(kTarget, "[ScreenRecorder] finalize on exit failed: " + *failure);
                    }
                    s->recorder.reset();
                }
            }
        }
        std::lock_guard<std::mutex> lock(signal->m);
        signal->done = true;
        signal->cv.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(signal->m);
    if (!signal->cv.wait_for(lock, state->exit_wait, [&] { return signal->done; })) {
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(state->exit_wait).count();
        vt::log::warn(kTarget, "[ScreenRecorder] the recording did not finalize within " + std::to_string(seconds) +
                                   " s of exit; the fragments already written stay playable");
    }
}

}  // namespace app_lib::screen_capture::recorder
