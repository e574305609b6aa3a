// What the C entries work with: the recorder factory and the platform
// facilities behind the listing and system-audio entries. The entries use the
// Linux backends unless a test installs another environment.
#pragma once

#include <memory>

#include "core/engine_timings.h"
#include "core/recorder.h"
#include "platform/capture_services.h"
#include "runtime/host_clock.h"

namespace vt::capture {

struct EngineEnvironment {
  RecorderFactory recorders;
  std::shared_ptr<SystemAudioSource> systemAudio;
  std::shared_ptr<MicrophoneSystem> microphones;
  std::shared_ptr<WindowList> windows;
  std::shared_ptr<Clock> clock;
  EngineTimings timings;
};

// ScreenRecorder over linuxPlatform().
EngineEnvironment defaultEngineEnvironment();

// Replaces the environment; only while neither slot is in use (tests).
void setEngineEnvironment(EngineEnvironment environment);
void resetEngineEnvironment();

}  // namespace vt::capture
