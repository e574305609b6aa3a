// System audio on its own, as vt_system_audio_start runs it: a platform
// session behind a gate. Start and stop wait a bounded time, so a backend that
// hangs answers an error instead of holding the host's thread; once the gate
// is closed no sample reaches the host's callback, even from a session that
// is still winding down (or came up after its start was given up).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/capture_services.h"
#include "runtime/media_time.h"
#include "values/platform_error.h"

namespace vt::capture {

// Interleaved floats of `audio` (left, right, left, right ...); a buffer that is already
// interleaved is returned through `samples` without a copy. Planes shorter than `frames`
// are filled with silence.
struct InterleavedView {
    const float* data = nullptr;
    intptr_t count = 0;
    std::vector<float> storage;
};
InterleavedView interleavedSamples(const AudioData& audio);

class SystemAudioCapture {
public:
    using Callback = std::function<void(const float* samples, intptr_t count)>;

    static Expected<std::unique_ptr<SystemAudioCapture>> start(const std::shared_ptr<SystemAudioSource>& source,
                                                               Callback callback, MediaTime startTimeout);
    ~SystemAudioCapture();

    // False once the platform stream ended by itself (the sound server went away).
    bool isRunning() const;
    // No callback runs after this returns; false when the platform did not confirm the stop
    // within `timeout` (it is then finished on a thread of its own).
    bool stop(MediaTime timeout);

    struct Gate;

private:
    SystemAudioCapture(std::shared_ptr<Gate> gate, std::shared_ptr<SystemAudioSession> session);
    std::shared_ptr<Gate> gate_;
    std::shared_ptr<SystemAudioSession> session_;
};

}  // namespace vt::capture
