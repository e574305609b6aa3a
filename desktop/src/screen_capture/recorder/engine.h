#pragma once
// The capture module as the host reaches it: its C entry points gathered in one table,
// so the build picks which engine answers them (the linked module, the stub, a test's fake).
#include <functional>

#include "vt_capture_engine.h"

namespace app_lib::screen_capture::recorder {

struct CaptureEngine {
    decltype(&::vt_screen_recorder_start) screen_recorder_start;
    decltype(&::vt_screen_recorder_pause) screen_recorder_pause;
    decltype(&::vt_screen_recorder_resume) screen_recorder_resume;
    decltype(&::vt_screen_recorder_set_preview_enabled) screen_recorder_set_preview_enabled;
    decltype(&::vt_screen_recorder_media_time_ms) screen_recorder_media_time_ms;
    decltype(&::vt_screen_recorder_stop) screen_recorder_stop;
    decltype(&::vt_probe_recording_duration_ms) probe_recording_duration_ms;
    decltype(&::vt_list_audio_input_devices) list_audio_input_devices;
    decltype(&::vt_list_window_layers) list_window_layers;
    decltype(&::vt_system_audio_start) system_audio_start;
    decltype(&::vt_system_audio_stop) system_audio_stop;
    decltype(&::vt_system_audio_is_running) system_audio_is_running;
};

// The linked capture module (libVtSystemAudio.so).
const CaptureEngine& module_engine();

// For tests that need no capture: every start fails with VT_STATUS_FAILED, nothing is ever
// active, listings are empty.
const CaptureEngine& stub_engine();

// What the recorder runs on, chosen when the application is built.
struct RecorderPlatform {
    const CaptureEngine* engine = nullptr;        // none: the capture module
    std::function<bool()> screen_capture_access;  // none: shell::screen_capture_access
};

// The platform with what is unset filled in.
RecorderPlatform with_defaults(RecorderPlatform platform);

}  // namespace app_lib::screen_capture::recorder
