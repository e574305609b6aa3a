// The Linux backends of this build: X11 capture, PulseAudio system audio and
// microphones, the FFmpeg writer, statvfs, and D-Bus for the display-sleep
// inhibition and wake-ups are real. The window list and JPEG backends are not
// part of this build yet.
#include "platform/capture_platform.h"
#include "platform/linux/dbus_power.h"
#include "platform/linux/ffmpeg_asset_writer.h"
#include "platform/linux/pulse_microphone.h"
#include "platform/linux/pulse_monitor.h"
#include "platform/linux/statvfs_disk_space.h"
#include "platform/linux/x11_capture.h"

namespace vt::capture {
namespace {

class NoWindows final : public WindowList {
public:
    std::vector<WindowLayer> windowLayers() override { return {}; }
};

}  // namespace

CapturePlatform linuxPlatform() {
    CapturePlatform platform;
    platform.captureSource = std::make_shared<X11CaptureSource>(HostClock::shared());
    platform.assetWriters = std::make_shared<FfmpegAssetWriterFactory>();
    platform.microphones = std::make_shared<PulseMicrophones>(HostClock::shared());
    platform.diskSpace = std::make_shared<StatvfsDiskSpace>();
    platform.systemAudio = std::make_shared<PulseSystemAudio>();
    platform.power = std::make_shared<DbusPowerAssertions>();
    platform.wake = std::make_shared<DbusWakeNotifications>();
    platform.windows = std::make_shared<NoWindows>();
    platform.clock = HostClock::shared();
    platform.timers = ThreadTimerService::shared();
    return platform;
}

}  // namespace vt::capture
