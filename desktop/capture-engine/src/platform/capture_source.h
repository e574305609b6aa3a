// Screen and window capture: the shareable content and capture streams.
// Backends: platform/linux (X11, with the capture backends) and platform/fake.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "values/media_sample.h"
#include "values/platform_error.h"
#include "runtime/serial_queue.h"

namespace vt::capture {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct DisplayMode {
    double pixelWidth = 0;  // pixels
    double width = 0;       // points
};

struct CaptureDisplay {
    uint32_t displayId = 0;
    double width = 0, height = 0;  // points
    Rect frame;                    // points, global coordinates
    std::optional<DisplayMode> mode;
};

struct CaptureWindow {
    uint32_t windowId = 0;
    Rect frame;  // points, global coordinates
    int32_t layer = 0;
    bool onScreen = true;
};

struct ShareableContent {
    std::vector<CaptureDisplay> displays;
    std::vector<CaptureWindow> windows;
};

struct ContentFilter {
    enum class Kind { Display, Window } kind = Kind::Display;
    uint32_t id = 0;  // display id or window id
};

struct StreamConfiguration {
    int width = 0, height = 0;
    MediaTime minimumFrameInterval = MediaTime::fromNanoseconds(1'000'000'000 / 30);
    int queueDepth = 8;
    bool showsCursor = true;
    PixelFormat pixelFormat = PixelFormat::Nv12;
    bool capturesAudio = false;
    bool excludesCurrentProcessAudio = true;
    int sampleRate = 48'000;
    int channelCount = 2;
};

enum class StreamOutputType { Screen = 0, Audio = 1 };

class CaptureStreamDelegate {
public:
    virtual ~CaptureStreamDelegate() = default;
    // The stream stopped by itself with an error; any thread.
    virtual void streamDidStop(const PlatformError& error) = 0;
};

using StreamCompletion = std::function<void(std::optional<PlatformError>)>;
using SampleHandler = std::function<void(const MediaSample&)>;

class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // Samples of `type` are handed to `handler` on `queue`.
    virtual std::optional<PlatformError> addOutput(StreamOutputType type, std::shared_ptr<SerialQueue> queue,
                                                   SampleHandler handler) = 0;
    // Each completion is called once, on any thread, possibly much later or never.
    virtual void startCapture(StreamCompletion completion) = 0;
    virtual void stopCapture(StreamCompletion completion) = 0;
};

using ContentCompletion = std::function<void(Expected<ShareableContent>)>;

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // The completion is called once, on any thread, possibly much later or never.
    virtual void requestShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                         ContentCompletion completion) = 0;
    virtual Expected<std::shared_ptr<CaptureStream>> makeStream(const ContentFilter& filter,
                                                                const StreamConfiguration& configuration,
                                                                std::weak_ptr<CaptureStreamDelegate> delegate) = 0;
};

}  // namespace vt::capture
