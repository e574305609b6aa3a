#pragma once
// The preview channel of a running recording: JPEG frames from the engine's preview queue to
// the page, at most two unacknowledged at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "vt/fw/channel.h"
#include "vt/fw/result.h"

namespace app_lib::screen_capture::recorder {

// Frames sent and not yet acknowledged; never above 2, never below 0.
using PreviewCounter = std::atomic<std::size_t>;

struct PreviewSink {
    vt::fw::Channel channel;
    std::shared_ptr<PreviewCounter> in_flight;
};

// Takes a slot for one frame; false when two are already in flight.
bool reserve_preview_slot(PreviewCounter& in_flight);
// Gives one slot back; a counter at 0 stays at 0.
void release_preview_slot(PreviewCounter& in_flight);

// The engine's preview callback; its context is the recording's CallbackContext.
void preview_callback(void* context, const std::uint8_t* jpeg, std::intptr_t length, std::uint32_t width,
                      std::uint32_t height) noexcept;

// Switches the engine's preview encoder and resets the counter: before switching on, so the
// first new frame finds it empty; after switching off, once no frame is produced any more.
vt::Result<void> set_preview_gate(PreviewCounter& in_flight, bool enabled, std::int32_t (*engine_switch)(std::int32_t));

}  // namespace app_lib::screen_capture::recorder
