/*
 * Passes preview frames from the engine to the page and limits how many are on their way. A shared
 * counter does this: preview_callback takes a slot before it sends, and acknowledge_preview_frame
 * gives one back. The switch command resets the counter while it holds the session lock.
 */
#include "screen_capture/recorder/preview.h"

#include "screen_capture/recorder/commands.h"
#include "screen_capture/recorder/engine_bridge.h"
#include "screen_capture/recorder/state.h"
#include "vt/fw/args.h"

namespace app_lib::screen_capture::recorder {

bool reserve_preview_slot(PreviewCounter& in_flight) {
    std::size_t seen = in_flight.load(std::memory_order_acquire);
    do {
        // At 0 or 1 the frame gets a slot, at 2 it is refused. A failed exchange reloads `seen`,
        // so the limit is tested again on each retry.
        if (seen > 1) return false;
    } while (!in_flight.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel, std::memory_order_acquire));
    return true;
}

void release_preview_slot(PreviewCounter& in_flight) {
    std::size_t seen = in_flight.load(std::memory_order_acquire);
    do {
        // An acknowledgement may arrive after a reset; stopping at 0 keeps the unsigned counter
        // from wrapping to a huge value that would block later frames.
        if (seen == 0) return;
    } while (!in_flight.compare_exchange_weak(seen, seen - 1, std::memory_order_acq_rel, std::memory_order_acquire));
}

void preview_callback(void* context, const std::uint8_t* jpeg, std::intptr_t length, std::uint32_t,
                      std::uint32_t) noexcept {
    if (!context || !jpeg || length <= 0) return;
    auto& sink = static_cast<engine_bridge::CallbackContext*>(context)->preview;
    // A frame the page has no room for is dropped before anything is copied.
    if (!reserve_preview_slot(*sink.in_flight)) return;
    bool sent = false;
    try {
        sent = sink.channel.send_bytes(vt::fw::Bytes(jpeg, jpeg + length)).ok();
    } catch (...) {
        // Out of memory: the frame is lost like one the page never took.
    }
    // A sent frame keeps its slot until the page acknowledges it; only an unsent one returns it
    // here.
    if (!sent) release_preview_slot(*sink.in_flight);
}

vt::Result<void> set_preview_gate(PreviewCounter& in_flight, bool enabled,
                                  std::int32_t (*engine_switch)(std::int32_t)) {
    std::int32_t status;
    if (enabled) {
        in_flight.store(0, std::memory_order_release);
        status = engine_switch(1);
    } else {
        status = engine_switch(0);
        in_flight.store(0, std::memory_order_release);
    }
    if (status != 0) return vt::err("No screen recording is active");
    return {};
}

Answer acknowledge_preview_frame(const AppHandle& app, Invocation&) {
    release_preview_slot(*app.state<ScreenRecorderState>()->preview_in_flight);
    return Answer::null();
}

Answer set_screen_recording_preview_enabled(const AppHandle& app, Invocation& inv) {
    auto enabled = vt::fw::args::boolean(inv, "enabled");
    if (!enabled) return failure_of(enabled);
    auto state = app.state<ScreenRecorderState>();
    // Not read, but held until the switch returns: start_screen_recording resets the same counter
    // under this lock.
    auto session = state->session.lock();
    return answer_of(
        set_preview_gate(*state->preview_in_flight, *enabled, state->engine().screen_recorder_set_preview_enabled));
}

}  // namespace app_lib::screen_capture::recorder
