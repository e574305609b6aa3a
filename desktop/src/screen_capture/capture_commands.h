#pragma once
// The capture commands: system audio to every window, capture-source listing, the settings pane.
#include <memory>

#include "command_spec.h"
#include "vt/fw/guarded.h"

namespace app_lib::screen_capture {

// A running system-audio capture; stopping happens when it is dropped.
class SystemAudioCapture {
public:
    virtual ~SystemAudioCapture() = default;
};

struct SystemAudioState {
    vt::Guarded<std::unique_ptr<SystemAudioCapture>> capture;
};

CommandTable commands();  // list_capture_sources, start/stop_system_audio, open_screen_recording_settings

}  // namespace app_lib::screen_capture
