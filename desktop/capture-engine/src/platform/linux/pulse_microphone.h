// Microphones on Linux: the PulseAudio input sources (monitors of sinks left
// out), identified by source name and shown by description. A capture reads
// one source as 48 kHz mono floats, timed by sample count on the host clock,
// and reports what happens to it:
// - the source goes away: "disconnected" with its description;
// - the stream fails while the source remains: restarted once silently, then
//   "runtimeError" with the server's error text;
// - the source is suspended under it: "interrupted";
// - the sound server goes away: "stopped".
// There is no access control on this platform: access is always granted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/capture_services.h"
#include "runtime/host_clock.h"
#include "values/engine_timings.h"

namespace vt::capture {

class PulseMicrophones final : public MicrophoneSystem {
public:
    explicit PulseMicrophones(std::shared_ptr<Clock> clock, MediaTime stopTimeout = EngineTimings{}.micStopTimeout)
        : clock_(std::move(clock)), stopTimeout_(stopTimeout) {}
    // In the server's order; empty when no server can be reached.
    std::vector<AudioInputDevice> inputDevices() override;
    std::unique_ptr<MicrophoneCapture> makeCapture() override;

private:
    std::shared_ptr<Clock> clock_;
    MediaTime stopTimeout_;
};

}  // namespace vt::capture
