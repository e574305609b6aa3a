// Every platform facility the engine uses, in one bundle. The C entries take
// the real one (linuxPlatform()); tests build one from fakes.
#pragma once

#include <memory>

#include "values/engine_timings.h"
#include "platform/asset_writer.h"
#include "platform/capture_services.h"
#include "platform/capture_source.h"
#include "runtime/host_clock.h"
#include "runtime/timer_service.h"

namespace vt::capture {

struct CapturePlatform {
    std::shared_ptr<CaptureSource> captureSource;
    std::shared_ptr<AssetWriterFactory> assetWriters;
    std::shared_ptr<MicrophoneSystem> microphones;
    std::shared_ptr<DiskSpace> diskSpace;
    std::shared_ptr<PowerAssertions> power;
    std::shared_ptr<WakeNotifications> wake;
    std::shared_ptr<JpegEncoder> jpeg;
    std::shared_ptr<SystemAudioSource> systemAudio;
    std::shared_ptr<WindowList> windows;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<TimerService> timers;
    EngineTimings timings;
};

// The Linux backends of this build.
CapturePlatform linuxPlatform();

}  // namespace vt::capture
