#pragma once
// Start-up of the host: plugins, managed state, the dispatcher, the set-up hook and the
// run-event handler that finalises a recording before the process ends.
#include <memory>
#include <optional>

#include "screen_capture/recorder/engine.h"
#include "screen_capture/sources/capture_sources.h"
#include "updater.h"
#include "vt/fw/app.h"

namespace app_lib {

struct BuildOptions {
    std::optional<vt::fw::Paths> paths;                   // default: from the environment
    screen_capture::recorder::RecorderPlatform recorder;  // default: the capture module, the display check
    updater::SettingsAdjuster update_settings;            // default: the configuration as built
    std::shared_ptr<screen_capture::sources::SourceFacility> capture_sources;  // default: the X display
};

// Assembles the application on `backend`; used by run() and by the command harness and tests.
vt::Result<vt::fw::App> build_app(vt::fw::Context context, std::unique_ptr<vt::fw::Backend> backend,
                                  BuildOptions options = {});

// The run-event handler: on exit requested and on exit, finalise the recording in progress.
void on_run_event(const vt::fw::AppHandle& app, const vt::fw::RunEvent& event);

// Process entry: builds and runs the application until it ends; returns the exit status.
int run();

}  // namespace app_lib
