// The Linux backends of this build, all real: X11 capture and its window list,
// PulseAudio system audio and microphones, the FFmpeg writer, JPEG
// (libjpeg-turbo), statvfs, and D-Bus for the display-sleep inhibition and
// wake-ups.
#include "platform/capture_platform.h"
#include "platform/linux/dbus_power.h"
#include "platform/linux/ffmpeg_asset_writer.h"
#include "platform/linux/pulse_microphone.h"
#include "platform/linux/pulse_monitor.h"
#include "platform/linux/statvfs_disk_space.h"
#include "platform/linux/turbojpeg_encoder.h"
#include "platform/linux/x11_capture.h"
#include "platform/linux/x11_window_list.h"

namespace vt::capture {

CapturePlatform linuxPlatform() {
    CapturePlatform platform;
    platform.captureSource = std::make_shared<X11CaptureSource>(HostClock::shared());
    platform.assetWriters = std::make_shared<FfmpegAssetWriterFactory>();
    platform.microphones = std::make_shared<PulseMicrophones>(HostClock::shared());
    platform.diskSpace = std::make_shared<StatvfsDiskSpace>();
    platform.systemAudio = std::make_shared<PulseSystemAudio>();
    platform.power = std::make_shared<DbusPowerAssertions>();
    platform.wake = std::make_shared<DbusWakeNotifications>();
    platform.windows = std::make_shared<X11WindowList>();
    platform.jpeg = std::make_shared<TurboJpegEncoder>();
    platform.clock = HostClock::shared();
    platform.timers = ThreadTimerService::shared();
    return platform;
}

}  // namespace vt::capture
