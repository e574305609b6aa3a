/*
 * Provides the two engine tables the recorder can run on, one bound to the linked capture module
 * and one made of inert stubs, and fills the gaps in a platform description. Callers reach the
 * engine only through such a table, so swapping it needs no change in them.
 */
#include "screen_capture/recorder/engine.h"

#include "display_access.h"

namespace app_lib::screen_capture::recorder {
namespace {

// Ignores the callbacks it is given, so a caller on the stub gets the failure status and no event,
// level or preview afterwards.
int32_t stub_start(void*, int32_t, uint32_t, int32_t, int32_t, const char*, const char*, VtRecorderEventCallback,
                   VtRecorderLevelsCallback, VtRecorderPreviewCallback) {
    return VT_STATUS_FAILED;
}
int32_t stub_no_recorder() { return VT_STATUS_FAILED; }
int32_t stub_set_preview_enabled(int32_t) { return VT_STATUS_FAILED; }
double stub_media_time_ms() { return 0.0; }
int32_t stub_stop(double*, int32_t*, uint64_t*) { return VT_STATUS_FAILED; }
double stub_probe(const char*) { return -1.0; }
void stub_list_devices(void*, VtAudioInputDeviceCallback) {}
void stub_list_layers(void*, VtWindowLayerCallback) {}
int32_t stub_system_audio_start(void*, VtSystemAudioSamplesCallback) { return VT_STATUS_FAILED; }
void stub_system_audio_stop() {}
int32_t stub_system_audio_is_running() { return 0; }

// Filled by position, so the order must follow the fields of CaptureEngine. Pause and resume share
// one stub and hence one type: swapping them in the module table would still compile.
constexpr CaptureEngine kStub{
    stub_start,
    stub_no_recorder,
    stub_no_recorder,
    stub_set_preview_enabled,
    stub_media_time_ms,
    stub_stop,
    stub_probe,
    stub_list_devices,
    stub_list_layers,
    stub_system_audio_start,
    stub_system_audio_stop,
    stub_system_audio_is_running,
};

constexpr CaptureEngine kModule{
    ::vt_screen_recorder_start,
    ::vt_screen_recorder_pause,
    ::vt_screen_recorder_resume,
    ::vt_screen_recorder_set_preview_enabled,
    ::vt_screen_recorder_media_time_ms,
    ::vt_screen_recorder_stop,
    ::vt_probe_recording_duration_ms,
    ::vt_list_audio_input_devices,
    ::vt_list_window_layers,
    ::vt_system_audio_start,
    ::vt_system_audio_stop,
    ::vt_system_audio_is_running,
};

}  // namespace

const CaptureEngine& module_engine() { return kModule; }

const CaptureEngine& stub_engine() { return kStub; }

// Each member is defaulted on its own, so a fake engine can be combined with the real permission
// check or the reverse. The stub is never a default and has to be set explicitly.
RecorderPlatform with_defaults(RecorderPlatform platform) {
    if (!platform.engine) platform.engine = &kModule;
    if (!platform.screen_capture_access) platform.screen_capture_access = shell::screen_capture_access;
    return platform;
}

}  // namespace app_lib::screen_capture::recorder
