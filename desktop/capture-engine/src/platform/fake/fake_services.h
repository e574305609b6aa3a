// Fakes of the smaller platform facilities, and a whole fake platform.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/capture_platform.h"
#include "platform/fake/fake_asset_writer.h"
#include "platform/fake/fake_capture_source.h"
#include "platform/fake/scripted_answer.h"
#include "runtime/diagnostics_log.h"

namespace vt::capture::fake {

// start() leaves the caller's handlers in onSample and onFailure. A test calls them directly to
// play a sample or a failure.
class FakeMicrophoneCapture final : public MicrophoneCapture {
public:
    Expected<MicStartOutcome, MicStartFailure> startAnswer = MicStartOutcome{};
    AnswerScript stopScript;
    HeldAnswers held;
    MicSampleHandler onSample;
    MicFailureHandler onFailure;
    std::atomic<int> stopCalls{0};
    // The longest stop() waits for its scripted answer, 3 seconds here. It is not linked to
    // micStopTimeout in the engine timings, so a test with a hung stop has to shorten it
    // separately.
    MediaTime stopTimeout = MediaTime::fromNanoseconds(3'000'000'000);

    Expected<MicStartOutcome, MicStartFailure> start(const std::string& uid, MicSampleHandler sample,
                                                     MicFailureHandler failure) override;
    void stop() override;
    // Null tells the caller that sample times are already on the host clock, so tests give
    // onSample host times.
    std::shared_ptr<const MediaClock> clock() const override { return nullptr; }
    std::string requestedUid;
};

class FakeMicrophones final : public MicrophoneSystem {
public:
    std::vector<AudioInputDevice> devices;
    // The next capture made; a fresh default one when empty.
    std::unique_ptr<FakeMicrophoneCapture> next;
    std::vector<AudioInputDevice> inputDevices() override { return devices; }
    std::unique_ptr<MicrophoneCapture> makeCapture() override;
};

class FakeDiskSpace final : public DiskSpace {
public:
    // 2^40 bytes, 1 TiB, and not low on space. The int64_t cast is needed because shifting a
    // 32-bit int by 40 is undefined. Set it to nullopt to play an unreadable volume.
    std::optional<DiskSpaceSnapshot> answer = DiskSpaceSnapshot{int64_t{1} << 40, false};
    std::atomic<int> queries{0};
    std::optional<DiskSpaceSnapshot> snapshot(const std::string&) override {
        ++queries;
        return answer;
    }
};

class FakePowerAssertions final : public PowerAssertions {
public:
    // When set, its value is the refusal code that preventDisplaySleep() returns.
    std::optional<int64_t> refusal;
    // Ids given out and not yet released; empty after a run means each assertion was given back.
    // Releasing an unknown id changes nothing.
    std::vector<uint32_t> held;
    Expected<uint32_t, int64_t> preventDisplaySleep(const std::string&) override;
    void release(uint32_t id) override;

private:
    uint32_t next_ = 1;
};

class FakeWakeNotifications final : public WakeNotifications {
public:
    uint64_t observeWake(std::function<void()> handler) override;
    void remove(uint64_t token) override;
    // Returns after the handlers have run, in the order they were registered.
    void postWake();  // on the calling thread
    size_t observers();

private:
    std::mutex mutex_;
    uint64_t next_ = 1;
    std::vector<std::pair<uint64_t, std::function<void()>>> handlers_;
};

class FakeJpegEncoder final : public JpegEncoder {
public:
    // The quality is ignored and the bytes are the same for each image; only the reported size
    // depends on the input. A width or height of zero or less gives no image.
    std::optional<Image> encode(const PixelBuffer& image, int maxLongSide, double quality) override;
    std::atomic<int> encodes{0};
};

// Blocks callers of wait() while held.
class Hold {
public:
    // Affects later calls of wait(); a thread already past it goes on.
    void hold() { set(true); }
    void release() { set(false); }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is checked before sleeping and after each wake-up, so a release that came
        // first is not missed and a spurious wake-up does not let the caller through.
        cv_.wait(lock, [&] { return !held_; });
    }

private:
    void set(bool held) {
        // Changing the flag under the mutex keeps a waiter from missing the notification between
        // its check and its sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = held;
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
};

// Holds shares of the counters and flags rather than a pointer to its source, so a session may
// outlive the FakeSystemAudio that made it.
class FakeSystemAudioSession final : public SystemAudioSession {
public:
    FakeSystemAudioSession(std::shared_ptr<std::atomic<int>> stops, std::shared_ptr<std::atomic<bool>> ended,
                           std::shared_ptr<Hold> stopHold)
        : stops_(std::move(stops)), ended_(std::move(ended)), stopHold_(std::move(stopHold)) {}
    void stop() override {
        stopHold_->wait();
        // Counted after the hold, so a hung stop shows up in stops only once it is released.
        ++*stops_;
    }
    // Follows the ended flag alone: a stop() does not make it false.
    bool isRunning() const override { return !ended_->load(); }

private:
    std::shared_ptr<std::atomic<int>> stops_;
    std::shared_ptr<std::atomic<bool>> ended_;
    std::shared_ptr<Hold> stopHold_;
};

class FakeSystemAudio final : public SystemAudioSource {
public:
    std::optional<PlatformError> startError;
    // Call it to play a buffer. A refused start leaves the previous handler here.
    SystemAudioSamplesHandler handler;  // the last started capture's
    std::atomic<int> starts{0};
    // Shared by all sessions of this source, so it is the total over them and stays readable after
    // they are gone.
    std::shared_ptr<std::atomic<int>> stops = std::make_shared<std::atomic<int>>(0);
    // Set to end the last started capture as a sound server that went away would.
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    // A held start or stop blocks until released (a hung backend).
    std::shared_ptr<Hold> startHold = std::make_shared<Hold>();
    // Separate from startHold, so a test can let the start through and hang only the stop.
    std::shared_ptr<Hold> stopHold = std::make_shared<Hold>();
    Expected<std::unique_ptr<SystemAudioSession>> start(SystemAudioSamplesHandler h) override;
};

class FakeWindowList final : public WindowList {
public:
    std::vector<WindowLayer> layers;
    std::vector<WindowLayer> windowLayers() override { return layers; }
};

// Collects diagnostics lines while alive; restores the previous sink after.
class CapturedLog {
public:
    // Captures may be nested, but must end in reverse order, since each puts back the sink it
    // found when it was made.
    CapturedLog();
    ~CapturedLog();
    std::vector<std::string> lines();
    bool contains(const std::string& text);

private:
    // Shared with the installed sink; it guards lines_, as log lines can arrive on other threads
    // while a test reads them.
    std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<std::string>> lines_ = std::make_shared<std::vector<std::string>>();
    LogSink previous_;
};

// Keeps the fakes under their concrete types, so a test can reach the scripts and counters that
// the interfaces in CapturePlatform hide.
struct FakePlatform {
    std::shared_ptr<FakeCaptureSource> captureSource = std::make_shared<FakeCaptureSource>();
    std::shared_ptr<FakeAssetWriterFactory> assetWriters = std::make_shared<FakeAssetWriterFactory>();
    std::shared_ptr<FakeMicrophones> microphones = std::make_shared<FakeMicrophones>();
    std::shared_ptr<FakeDiskSpace> diskSpace = std::make_shared<FakeDiskSpace>();
    std::shared_ptr<FakePowerAssertions> power = std::make_shared<FakePowerAssertions>();
    std::shared_ptr<FakeWakeNotifications> wake = std::make_shared<FakeWakeNotifications>();
    std::shared_ptr<FakeJpegEncoder> jpeg = std::make_shared<FakeJpegEncoder>();
    std::shared_ptr<FakeSystemAudio> systemAudio = std::make_shared<FakeSystemAudio>();
    std::shared_ptr<FakeWindowList> windows = std::make_shared<FakeWindowList>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerService> timers = std::make_shared<ManualTimerService>();

    // Everything shrunk to milliseconds.
    static EngineTimings shrunkTimings();
    // Each call bundles the same fakes, so two platforms made from one FakePlatform share their
    // state. The result keeps the fakes alive even after this struct is gone.
    CapturePlatform platform(EngineTimings timings = shrunkTimings()) const;
};

}  // namespace vt::capture::fake
