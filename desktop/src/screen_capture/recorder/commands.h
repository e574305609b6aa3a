#pragma once
// Bodies of the recording commands, each in the file named after it; command_table.cpp lists them.
#include "command_spec.h"

namespace app_lib::screen_capture::recorder {

Answer start_screen_recording(const AppHandle& app, Invocation& inv);                // start.cpp
vt::Result<void> start_arguments(const Invocation& inv);                             // start.cpp
Answer refused_start(const vt::Error& error);                                        // start.cpp
Answer pause_screen_recording(const AppHandle& app, Invocation& inv);                // controls.cpp
Answer resume_screen_recording(const AppHandle& app, Invocation& inv);               // controls.cpp
Answer finish_screen_recording(const AppHandle& app, Invocation& inv);               // finish.cpp
Answer cancel_screen_recording(const AppHandle& app, Invocation& inv);               // finish.cpp
Answer screen_recording_active(const AppHandle& app, Invocation& inv);               // controls.cpp
Answer screen_recording_elapsed_ms(const AppHandle& app, Invocation& inv);           // controls.cpp
Answer acknowledge_preview_frame(const AppHandle& app, Invocation& inv);             // preview.cpp
Answer set_screen_recording_preview_enabled(const AppHandle& app, Invocation& inv);  // preview.cpp
Answer list_audio_input_devices(const AppHandle& app, Invocation& inv);              // devices.cpp

}  // namespace app_lib::screen_capture::recorder
