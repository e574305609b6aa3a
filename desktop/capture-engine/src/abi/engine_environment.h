// What the C entries work with: the platform facilities and the recorder
// factory over them. The entries use the Linux backends unless a test installs
// another environment.
#pragma once

#include "core/recorder.h"
#include "platform/capture_platform.h"

namespace vt::capture {

struct EngineEnvironment {
    CapturePlatform platform;
    // Makes the recorder of one recording; by default a ScreenRecorder over `platform`.
    RecorderFactory recorders;
};

// ScreenRecorder over `platform`.
EngineEnvironment engineEnvironmentOver(CapturePlatform platform);
// ScreenRecorder over linuxPlatform().
EngineEnvironment defaultEngineEnvironment();

// Replaces the environment; only while neither slot is in use (tests).
void setEngineEnvironment(EngineEnvironment environment);
void resetEngineEnvironment();

}  // namespace vt::capture
