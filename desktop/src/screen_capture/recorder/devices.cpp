// list_audio_input_devices: the engine's microphones, in the order it reports them.
#include <vector>

#include "screen_capture/recorder/commands.h"
#include "screen_capture/recorder/state.h"
#include "screen_capture/recorder/utf8.h"

namespace app_lib::screen_capture::recorder {
namespace {

// Called by the engine on this thread before its listing returns.
void device_callback(void* context, const char* uid, const char* name) noexcept {
    if (!context) return;
    try {
        static_cast<std::vector<AudioInputDevice>*>(context)->push_back({text_from_c(uid), text_from_c(name)});
    } catch (...) {
        // Out of memory: the device is left out rather than unwinding through the engine.
    }
}

}  // namespace

Answer list_audio_input_devices(const AppHandle& app, Invocation&) {
    std::vector<AudioInputDevice> devices;
    app.state<ScreenRecorderState>()->engine().list_audio_input_devices(&devices, device_callback);
    Json out = Json::array();
    for (const auto& d : devices) out.push_back(d.to_json());
    return Answer::value(std::move(out));
}

}  // namespace app_lib::screen_capture::recorder
