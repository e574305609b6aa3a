// The Linux backends of this build. The FFmpeg writer and statvfs are real;
// X11 capture, PulseAudio (system audio, microphone), the window list, JPEG,
// power and wake backends are not part of this build yet: they answer "not
// available", which the engine treats as an ordinary platform failure.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "platform/capture_platform.h"
#include "platform/linux/ffmpeg_asset_writer.h"

namespace vt::capture {
namespace {

PlatformError notAvailable(const char* what) {
    return PlatformError{kScreenRecorderErrorDomain, -10, std::string(what) + " is not available in this build"};
}

class UnavailableCaptureSource final : public CaptureSource {
public:
    void requestShareableContent(bool, bool, ContentCompletion completion) override {
        completion(notAvailable("screen capture"));
    }
    Expected<std::shared_ptr<CaptureStream>> makeStream(const ContentFilter&, const StreamConfiguration&,
                                                        std::weak_ptr<CaptureStreamDelegate>) override {
        return notAvailable("screen capture");
    }
};

class UnavailableMicrophones final : public MicrophoneSystem {
public:
    std::vector<AudioInputDevice> inputDevices() override { return {}; }
    std::unique_ptr<MicrophoneCapture> makeCapture() override { return nullptr; }
};

class UnavailableSystemAudio final : public SystemAudioSource {
public:
    Expected<std::unique_ptr<SystemAudioSession>> start(SystemAudioSamplesHandler) override {
        return notAvailable("system audio capture");
    }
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
    platform.captureSource = std::make_shared<UnavailableCaptureSource>();
    platform.assetWriters = std::make_shared<FfmpegAssetWriterFactory>();
    platform.microphones = std::make_shared<UnavailableMicrophones>();
    platform.diskSpace = std::make_shared<StatvfsDiskSpace>();
    platform.systemAudio = std::make_shared<UnavailableSystemAudio>();
    platform.windows = std::make_shared<NoWindows>();
    platform.clock = HostClock::shared();
    platform.timers = ThreadTimerService::shared();
    return platform;
}

}  // namespace vt::capture
