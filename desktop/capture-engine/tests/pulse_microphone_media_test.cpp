// The PulseAudio microphones against a private server with a test microphone
// (an input source remapped from a null sink that plays 880 Hz).
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "abi/engine_environment.h"
#include "media_harness.h"
#include "platform/linux/pulse_microphone.h"
#include "runtime/host_clock.h"
#include "vt_capture_engine.h"

using namespace vt::capture;
using namespace vt::capture::testing;

namespace {

using Reports = std::vector<std::pair<std::string, std::string>>;

// Collects what a capture's two handlers deliver, under one mutex because the handlers may run on
// another thread than the waiting test. Both handlers hold a plain pointer to this object, so it
// must outlive the capture: the tests declare it first, which destroys it last.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<float> samples;
    std::vector<MediaTime> times;
    Reports reports;
    // Starts true and cannot return to true once a buffer had another format. It is also true when
    // nothing arrived, so it proves something only after a wait for samples.
    bool monoAt48k = true;

    MicSampleHandler onSample() {
        return [this](const MediaSample& sample) {
            std::lock_guard<std::mutex> lock(mutex);
            monoAt48k = monoAt48k && sample.audio->channels == 1 && sample.audio->sampleRate == 48'000;
            samples.insert(samples.end(), sample.audio->samples.begin(), sample.audio->samples.end());
            times.push_back(sample.pts());
            changed.notify_all();
        };
    }
    MicFailureHandler onFailure() {
        return [this](const std::string& reason, const std::string& detail) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.emplace_back(reason, detail);
            changed.notify_all();
        };
    }
    // Waits for `count` more samples than now.
    bool waitForMore(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        // The target is fixed on entry: with 4,800 samples held and a count of 4,800, the wait
        // ends at 9,600. The result is false if that takes longer than 30 s.
        const size_t target = samples.size() + count;
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return samples.size() >= target; });
    }
    // Unlike waitForMore, this counts from the first report, so a report that came before the call
    // satisfies it at once.
    bool waitForReports(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return reports.size() >= count; });
    }
    Reports reportsNow() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    // The share of the signal's power at `hz` over the last second heard.
    double toneShare(double hz) {
        std::lock_guard<std::mutex> lock(mutex);
        // At most 48,000 samples, which is a second of mono at 48 kHz; with fewer held, all of
        // them are measured.
        const size_t n = std::min<size_t>(samples.size(), 48'000);
        const float* x = samples.data() + samples.size() - n;
        // The full qualification is needed, because the member of the same name hides the free
        // function.
        return vt::capture::testing::toneShare(x, n, hz);
    }
};

// The microphones object is built with the fixture, before startHarness has run, so the tests
// depend on it reaching the server when it is used and not when it is constructed.
struct Microphones : ::testing::Test {
    MediaHarness harness;
    PulseMicrophones microphones{HostClock::shared()};
    Heard heard;

    void startHarness(bool microphone) {
        MediaHarness::Options options;
        options.microphone = microphone;
        std::string why;
        ASSERT_TRUE(harness.start(options, &why)) << why;
    }
    void TearDown() override {
        resetEngineEnvironment();
        harness.stop();
    }
};

}  // namespace

TEST_F(Microphones, InputSourcesAreListedByNameAndDescriptionWithoutMonitors) {
    startHarness(true);
    const std::vector<AudioInputDevice> devices = microphones.inputDevices();
    ASSERT_EQ(devices.size(), 1u);  // the null sinks' monitors are not inputs
    EXPECT_EQ(devices[0].uniqueId, MediaHarness::kTestMicrophone);
    EXPECT_EQ(devices[0].name, MediaHarness::kTestMicrophoneName);

    // The same through the module's entry.
    resetEngineEnvironment();
    std::vector<std::pair<std::string, std::string>> listed;
    // A lambda that captures nothing converts to a C function pointer, so the vector travels
    // through the context pointer and the cast must name its exact type. emplace_back copies both
    // strings.
    vt_list_audio_input_devices(&listed, [](void* context, const char* uid, const char* name) {
        static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(uid, name);
    });
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                          {MediaHarness::kTestMicrophone, MediaHarness::kTestMicrophoneName}}));
}

// A known id, an empty id and an unknown id must all end up at the same tone. Only the unknown one
// counts as a fallback, since the empty one asked for no particular device.
TEST_F(Microphones, TheChosenOrDefaultSourceIsHeardAsMonoAt48kHz) {
    startHarness(true);
    struct Case {
        std::string uid;
        bool fellBack;
    };
    for (const Case& c : {Case{MediaHarness::kTestMicrophone, false}, Case{"", false}, Case{"usb-gone", true}}) {
        SCOPED_TRACE("uid '" + c.uid + "'");
        Heard caseHeard;
        auto capture = microphones.makeCapture();
        auto started = capture->start(c.uid, caseHeard.onSample(), caseHeard.onFailure());
        ASSERT_TRUE(started.ok()) << started.error().description();
        EXPECT_EQ(started.value().fellBackToDefault, c.fellBack);
        // A full second, so that toneShare measures a complete window.
        ASSERT_TRUE(caseHeard.waitForMore(48'000));
        // Stopped before the checks, because monoAt48k and times are read below without the mutex.
        capture->stop();
        EXPECT_TRUE(caseHeard.monoAt48k);
        EXPECT_GT(caseHeard.toneShare(880), 0.5);
        // Interleaved stereo taken for mono, or 96 kHz data labelled 48 kHz, would move the 880 Hz
        // tone down to 440 Hz.
        EXPECT_LT(caseHeard.toneShare(440), 0.01);
        // Timed by sample count: each buffer follows the one before by its length.
        ASSERT_GE(caseHeard.times.size(), 2u);
        EXPECT_GT(caseHeard.times.back(), caseHeard.times.front());
        EXPECT_TRUE(caseHeard.reportsNow().empty());
    }
}

// Two different failures: a running server without an input gives DeviceNotFound, a dead server
// gives Platform. The first needs the server, so it is tested before the kill. The device list is
// empty in both.
TEST_F(Microphones, WithoutAnInputOrAServerTheStartFailsAsUnavailable) {
    startHarness(false);
    auto capture = microphones.makeCapture();
    auto started = capture->start("", heard.onSample(), heard.onFailure());
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().kind, MicStartError::DeviceNotFound);
    EXPECT_TRUE(microphones.inputDevices().empty());

    harness.killSoundServer();
    auto again = microphones.makeCapture();
    started = again->start("", heard.onSample(), heard.onFailure());
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().kind, MicStartError::Platform);
    EXPECT_NE(started.error().description().find("sound server"), std::string::npos) << started.error().description();
    EXPECT_TRUE(microphones.inputDevices().empty());
}

TEST_F(Microphones, ASuspendedSourceIsAnInterruption) {
    startHarness(true);
    auto capture = microphones.makeCapture();
    ASSERT_TRUE(capture->start(MediaHarness::kTestMicrophone, heard.onSample(), heard.onFailure()).ok());
    // A tenth of a second of sound proves that the stream runs before the source is suspended.
    ASSERT_TRUE(heard.waitForMore(4'800));
    ASSERT_TRUE(harness.suspendMicrophone(true));
    ASSERT_TRUE(heard.waitForReports(1));
    EXPECT_EQ(heard.reportsNow(), (Reports{{"interrupted", "another process took the audio hardware"}}));
    capture->stop();
}

TEST_F(Microphones, AVanishedSourceIsADisconnectionAndAVanishedServerAStop) {
    startHarness(true);
    auto capture = microphones.makeCapture();
    ASSERT_TRUE(capture->start(MediaHarness::kTestMicrophone, heard.onSample(), heard.onFailure()).ok());
    ASSERT_TRUE(heard.waitForMore(4'800));
    ASSERT_TRUE(harness.unloadMicrophone());
    ASSERT_TRUE(heard.waitForReports(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing else follows
    // The detail is the readable device name, not the id the capture was started with.
    EXPECT_EQ(heard.reportsNow(), (Reports{{"disconnected", MediaHarness::kTestMicrophoneName}}));
    capture->stop();

    // The microphone was unloaded, so the whole harness is started anew, while the same
    // microphones object goes on to serve the new server.
    harness.stop();
    startHarness(true);
    // A fresh collector: the report in the first one would satisfy waitForReports(1) immediately.
    Heard second;
    auto other = microphones.makeCapture();
    ASSERT_TRUE(other->start("", second.onSample(), second.onFailure()).ok());
    ASSERT_TRUE(second.waitForMore(4'800));
    harness.killSoundServer();
    ASSERT_TRUE(second.waitForReports(1));
    // The source disappears along with its server, yet the report must be the stop and not a
    // disconnection.
    EXPECT_EQ(second.reportsNow(), (Reports{{"stopped", "the capture session stopped running"}}));
    other->stop();
}
