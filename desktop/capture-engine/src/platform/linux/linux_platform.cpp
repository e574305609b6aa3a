// The Linux backends of this build: X11 capture, PulseAudio system audio, the
// FFmpeg writer and statvfs are real. The microphone, the window list, JPEG,
// power and wake backends are not part of this build yet: they answer "not
// available", which the engine treats as an ordinary platform failure (a
// recording asked for a microphone goes on without it).
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "platform/capture_platform.h"
#include "platform/linux/ffmpeg_asset_writer.h"
#include "platform/linux/pulse_monitor.h"
#include "platform/linux/x11_capture.h"

namespace vt::capture {
namespace {

PlatformError notAvailable(const char* what) {
    return PlatformError{kScreenRecorderErrorDomain, -10, std::string(what) + " is not available in this build"};
}

class UnavailableMicrophone final : public MicrophoneCapture {
public:
    Expected<MicStartOutcome, MicStartFailure> start(const std::string&, MicSampleHandler, MicFailureHandler) override {
        return MicStartFailure{MicStartError::Platform, notAvailable("microphone capture")};
    }
    void stop() override {}
    std::shared_ptr<const MediaClock> clock() const override { return nullptr; }
};

class UnavailableMicrophones final : public MicrophoneSystem {
public:
    std::vector<AudioInputDevice> inputDevices() override { return {}; }
    std::unique_ptr<MicrophoneCapture> makeCapture() override { return std::make_unique<UnavailableMicrophone>(); }
};

class NoWindows final : public WindowList {
public:
    std::vector<WindowLayer> windowLayers() override { return {}; }
};

class StatvfsDiskSpace final : public DiskSpace {
public:
    std::optional<DiskSpaceSnapshot> snapshot(const std::string& path) override {
        struct stat st {};
        std::string directory = path;
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            const size_t slash = path.rfind('/');
            directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        }
        struct statvfs vfs {};
        if (::statvfs(directory.c_str(), &vfs) != 0) return std::nullopt;
        // Linux has no "opportunistic" capacity; the system never reports low space itself.
        return DiskSpaceSnapshot{static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize), false};
    }
};

}  // namespace

CapturePlatform linuxPlatform() {
    CapturePlatform platform;
    platform.captureSource = std::make_shared<X11CaptureSource>(HostClock::shared());
    platform.assetWriters = std::make_shared<FfmpegAssetWriterFactory>();
    platform.microphones = std::make_shared<UnavailableMicrophones>();
    platform.diskSpace = std::make_shared<StatvfsDiskSpace>();
    platform.systemAudio = std::make_shared<PulseSystemAudio>();
    platform.windows = std::make_shared<NoWindows>();
    platform.clock = HostClock::shared();
    platform.timers = ThreadTimerService::shared();
    return platform;
}

}  // namespace vt::capture
