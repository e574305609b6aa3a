// Screen and window capture on X11 through XCB (whose errors never end the
// process): RandR monitors and top-level windows as the shareable content,
// frames read through XShm only when DAMAGE reports a change, a window's own
// content through Composite even when it is covered, the XFixes cursor drawn
// in, frames converted to NV12 with libswscale. A stream that records system
// audio also reads the PulseAudio monitor of the default sink.
#pragma once

#include <memory>

#include "platform/capture_source.h"
#include "runtime/host_clock.h"

namespace vt::capture {

class X11CaptureSource final : public CaptureSource {
public:
    explicit X11CaptureSource(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
    // Answers at once, on the calling thread.
    void requestShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                 ContentCompletion completion) override;
    Expected<std::shared_ptr<CaptureStream>> makeStream(const ContentFilter& filter,
                                                        const StreamConfiguration& configuration,
                                                        std::weak_ptr<CaptureStreamDelegate> delegate) override;

private:
    std::shared_ptr<Clock> clock_;
};

}  // namespace vt::capture
