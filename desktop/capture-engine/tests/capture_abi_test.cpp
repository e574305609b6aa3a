/*
 * Calls the C entry points as a host would and checks their answers, log lines and effects on
 * fakes. The fixture installs an environment whose recorder factory hands out a scripted recorder,
 * so a test sets that recorder's answers beforehand and counts its calls afterwards. The entries
 * work on process-wide state, one recording and one system audio capture, which must be empty
 * again before the next test. The tests outside the fixture therefore set and reset the
 * environment themselves.
 */
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "abi/engine_environment.h"
#include "core/screen_recorder.h"
#include "media_test_support.h"
#include "platform/fake/fake_services.h"
#include "runtime/serial_queue.h"
#include "vt_capture_engine.h"

using namespace vt::capture;
using namespace vt::capture::fake;

namespace {

// A recorder whose start answer and outcome the test chooses.
struct ScriptedRecorder final : Recorder {
    // Left empty, it makes the start succeed.
    std::optional<StartFailure> startAnswer;
    RecorderFinishOutcome outcome;
    double mediaTime = 0;
    int pauses = 0, resumes = 0, stops = 0, disarms = 0;
    std::optional<bool> preview;
    // The request as the entry translated it from the C arguments, for checking the conversions.
    RecorderStartRequest seen;
    std::optional<StartFailure> start(const RecorderStartRequest& r) override {
        seen = r;
        return startAnswer;
    }
    void disarmEvents() override { ++disarms; }
    void pause() override { ++pauses; }
    void resume() override { ++resumes; }
    void setPreviewEnabled(bool enabled) override { preview = enabled; }
    double mediaTimeMs(MediaTime) override { return mediaTime; }
    RecorderFinishOutcome stop() override {
        ++stops;
        return outcome;
    }
};

void onEvent(void*, int32_t, const char*) {}
void onLevels(void*, int32_t, const float*, intptr_t) {}
void onPreview(void*, const uint8_t*, intptr_t, uint32_t, uint32_t) {}

// The defaults make a start that is accepted, so a test changes only the argument it is about.
int32_t startWith(const char* path, int32_t kind = VT_SOURCE_DISPLAY, int32_t quality = 1, const char* mic = nullptr) {
    return vt_screen_recorder_start(nullptr, kind, 1, quality, 1, mic, path, onEvent, onLevels, onPreview);
}

struct AbiFixture : ::testing::Test {
    FakePlatform fakes;
    // The factory reads this when a start runs, so a test may alter or replace the recorder up to
    // that call.
    std::shared_ptr<ScriptedRecorder> next = std::make_shared<ScriptedRecorder>();
    int created = 0;

    void SetUp() override {
        EngineEnvironment env = engineEnvironmentOver(fakes.platform());
        // The factory captures the fixture, so this environment must be gone before the fixture
        // is; TearDown() sees to that.
        env.recorders = [this](ScreenRecorderCallbacks) -> std::shared_ptr<Recorder> {
            ++created;
            return next;
        };
        setEngineEnvironment(env);
    }
    void TearDown() override {
        // Both stops come before the reset, while the fakes behind them are still installed. On an
        // empty slot they change nothing, so tests that have already stopped can share this.
        vt_screen_recorder_stop(nullptr, nullptr, nullptr);
        vt_system_audio_stop();
        resetEngineEnvironment();
    }
};

}  // namespace

TEST_F(AbiFixture, AnEmptySlotAnswersWithoutDoingAnything) {
    EXPECT_EQ(vt_screen_recorder_pause(), -1);
    EXPECT_EQ(vt_screen_recorder_resume(), -1);
    EXPECT_EQ(vt_screen_recorder_set_preview_enabled(1), -1);
    EXPECT_EQ(vt_screen_recorder_media_time_ms(), 0.0);
    // The fives are marks that show whether a failed stop wrote to its outputs.
    double duration = 5;
    int32_t settled = 5;
    uint64_t dropped[3] = {5, 5, 5};
    EXPECT_EQ(vt_screen_recorder_stop(&duration, &settled, dropped), -1);
    EXPECT_EQ(vt_screen_recorder_stop(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(duration, 5);  // outputs untouched
    EXPECT_EQ(created, 0);
}

TEST_F(AbiFixture, ArgumentsAreCheckedInOrderAndSilently) {
    CapturedLog log;
    EXPECT_EQ(startWith(nullptr), -1);
    EXPECT_EQ(startWith("/tmp/a.mov", 2), -1);
    // Kind and path are good here, so the missing event callback alone causes the refusal.
    EXPECT_EQ(vt_screen_recorder_start(nullptr, 0, 1, 1, 0, nullptr, "/tmp/a.mov", nullptr, onLevels, onPreview), -1);
    // The factory never ran, so the arguments are checked before a recorder is made.
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(log.lines().empty());

    // Odd values that are accepted: the unknown quality 7 falls back to Balanced, and a microphone
    // id with a broken byte is repaired.
    ASSERT_EQ(startWith("/tmp/a.mov", VT_SOURCE_WINDOW, 7, "m\xFFic"), 0);
    EXPECT_EQ(next->seen.kind, SourceKind::Window);
    EXPECT_EQ(next->seen.quality, RecordingQuality::Balanced);
    EXPECT_TRUE(next->seen.captureSystemAudio);
    // FF cannot occur in UTF-8, so the three bytes of U+FFFD take its place.
    EXPECT_EQ(next->seen.micDeviceUid, "m\xEF\xBF\xBDic");
    // Active: -5 before anything else, even before the NULL path.
    EXPECT_EQ(startWith(nullptr), -5);
    EXPECT_EQ(startWith("/tmp/a.mov", 9), -5);
    EXPECT_EQ(created, 1);
}

TEST_F(AbiFixture, AnActiveRecordingIsDrivenAndStoppedOnce) {
    next->mediaTime = std::nan("");
    // The drop counts are signed here but unsigned at the C boundary. Negative ones must arrive as
    // 0, since a plain conversion of -3 would give a huge number: -3, 2, -1 becomes 0, 2, 0.
    next->outcome = RecorderFinishOutcome{1234.5, false, {-3, 2, -1}};
    ASSERT_EQ(startWith("/tmp/a.mov"), 0);
    EXPECT_EQ(vt_screen_recorder_pause(), 0);
    EXPECT_EQ(vt_screen_recorder_resume(), 0);
    EXPECT_EQ(vt_screen_recorder_set_preview_enabled(0), 0);
    // The optional tells a recorded false from a call that never arrived.
    EXPECT_EQ(next->preview, false);
    EXPECT_EQ(vt_screen_recorder_media_time_ms(), 0.0);  // never NaN
    next->mediaTime = 4200;
    EXPECT_EQ(vt_screen_recorder_media_time_ms(), 4200.0);

    double duration = 0;
    int32_t settled = 7;
    uint64_t dropped[3] = {9, 9, 9};
    EXPECT_EQ(vt_screen_recorder_stop(&duration, &settled, dropped), 0);
    EXPECT_EQ(duration, 1234.5);
    EXPECT_EQ(settled, 0);
    EXPECT_EQ(dropped[0], 0u);
    EXPECT_EQ(dropped[1], 2u);
    EXPECT_EQ(dropped[2], 0u);
    EXPECT_EQ(next->stops, 1);
    // A normal stop disarms the events too, just as a failed start does.
    EXPECT_EQ(next->disarms, 1);
    // The first stop emptied the slot, so the second answers as if nothing had been recorded, and
    // the recorder is not stopped again.
    EXPECT_EQ(vt_screen_recorder_stop(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(vt_screen_recorder_pause(), -1);
}

TEST_F(AbiFixture, StartFailuresMapToTheirCodesAndLines) {
    struct Row {
        StartFailure::Kind kind;
        int32_t status;
        // Null means that the failure must leave no log line.
        const char* line;
    };
    for (const Row& r :
         {Row{StartFailure::Kind::SourceNotFound, -3, nullptr}, Row{StartFailure::Kind::UserDeclined, -2, nullptr},
          Row{StartFailure::Kind::LowDisk, -6, nullptr},
          Row{StartFailure::Kind::WriterSetup, -4, "[ScreenRecorder] writer setup failed: boom"},
          Row{StartFailure::Kind::Other, -1, "[ScreenRecorder] start failed: boom"}}) {
        // A new recorder for each row, so that its disarm count starts at zero.
        next = std::make_shared<ScriptedRecorder>();
        next->startAnswer = StartFailure{r.kind, "boom"};
        CapturedLog log;
        EXPECT_EQ(startWith("/tmp/a.mov"), r.status);
        EXPECT_EQ(next->disarms, 1);  // disarmed before the entry returns
        EXPECT_EQ(log.lines(), r.line ? std::vector<std::string>{r.line} : std::vector<std::string>{});
        EXPECT_EQ(vt_screen_recorder_pause(), -1);  // the slot stayed empty
    }
}

TEST_F(AbiFixture, NoExceptionLeavesAnEntry) {
    struct Throwing final : Recorder {
        std::optional<StartFailure> start(const RecorderStartRequest&) override { throw std::runtime_error("start"); }
        void disarmEvents() override {}
        void pause() override { throw std::bad_alloc(); }
        void resume() override {}
        void setPreviewEnabled(bool) override {}
        double mediaTimeMs(MediaTime) override { throw 1; }
        RecorderFinishOutcome stop() override { throw std::runtime_error("stop"); }
    };
    EngineEnvironment env = defaultEngineEnvironment();
    env.recorders = [](ScreenRecorderCallbacks) { return std::make_shared<Throwing>(); };
    setEngineEnvironment(env);
    // A C caller cannot catch a C++ exception, so the throw from start() has to come back as the
    // plain failure code.
    EXPECT_EQ(startWith("/tmp/a.mov"), -1);
}

TEST_F(AbiFixture, SystemAudioStartsOnceAndReportsFailures) {
    struct Sink {
        // Adds up the sample counts passed in, not the number of callbacks.
        int calls = 0;
        static void onSamples(void* ctx, const float*, intptr_t count) {
            static_cast<Sink*>(ctx)->calls += static_cast<int>(count);
        }
    } first, second;
    EXPECT_EQ(vt_system_audio_start(&first, nullptr), -1);
    EXPECT_EQ(vt_system_audio_start(&first, &Sink::onSamples), 0);
    // A start while a capture is running also answers 0 but changes nothing: the backend is not
    // started again and the first sink keeps receiving.
    EXPECT_EQ(vt_system_audio_start(&second, &Sink::onSamples), 0);
    EXPECT_EQ(fakes.systemAudio->starts.load(), 1);
    AudioData buffer;
    buffer.channels = 2;
    buffer.frames = 128;
    // 2 channels of 128 frames make 256 values. The callback's count is in values, not frames,
    // which is why the sink expects 256.
    buffer.samples.assign(256, 0.0f);
    fakes.systemAudio->handler(buffer);
    EXPECT_EQ(first.calls, 256);
    EXPECT_EQ(second.calls, 0);
    vt_system_audio_stop();
    // The repeated stop must not reach the backend, so the count below stays at 1.
    vt_system_audio_stop();
    EXPECT_EQ(fakes.systemAudio->stops->load(), 1);

    fakes.systemAudio->startError = PlatformError{"Capture", -1, "no display to capture"};
    CapturedLog log;
    EXPECT_EQ(vt_system_audio_start(&first, &Sink::onSamples), -1);
    // The line carries only the description; the error's domain and code are left out.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[SystemAudio] start failed: no display to capture"});
}

namespace {

struct SampleSink {
    // Lets size() be read while a callback is adding a buffer.
    std::mutex mutex;
    std::vector<std::vector<float>> buffers;
    static void onSamples(void* ctx, const float* samples, intptr_t count) {
        auto* self = static_cast<SampleSink*>(ctx);
        std::lock_guard<std::mutex> lock(self->mutex);
        // Copies the values so that the test can look at them after the callback has returned.
        self->buffers.emplace_back(samples, samples + count);
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return buffers.size();
    }
};

// The sign tells the channel and the size tells the frame: 3 frames give 0, 1, 2 for the left and
// then -0, -1, -2 for the right. Any mix-up in the interleaving shows in the values.
AudioData planarStereo(int frames) {
    AudioData audio;
    audio.channels = 2;
    audio.interleaved = false;
    audio.frames = frames;
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < frames; ++f) audio.samples.push_back(c == 0 ? float(f) : -float(f));
    return audio;
}

}  // namespace

TEST_F(AbiFixture, PlanarSystemAudioIsInterleavedLeftFirst) {
    SampleSink sink;
    ASSERT_EQ(vt_system_audio_start(&sink, &SampleSink::onSamples), 0);
    fakes.systemAudio->handler(planarStereo(480));
    ASSERT_EQ(sink.size(), 1u);
    const std::vector<float>& values = sink.buffers[0];
    // 480 frames of 2 channels; the last pair, at 958 and 959, is frame 479 of left and right.
    ASSERT_EQ(values.size(), 960u);
    EXPECT_EQ((std::vector<float>(values.begin(), values.begin() + 6)), (std::vector<float>{0, -0.0f, 1, -1, 2, -2}));
    EXPECT_EQ(values[958], 479);
    EXPECT_EQ(values[959], -479);
}

TEST_F(AbiFixture, ACaptureWhoseStreamEndedIsReplacedByTheNextStart) {
    SampleSink first, second;
    ASSERT_EQ(vt_system_audio_start(&first, &SampleSink::onSamples), 0);
    EXPECT_EQ(vt_system_audio_is_running(), 1);
    // Setting the flag plays a stream that ended by itself: no stop was called, yet the capture
    // must no longer count as running.
    fakes.systemAudio->ended->store(true);  // the sound server went away
    EXPECT_EQ(vt_system_audio_is_running(), 0);
    CapturedLog log;
    ASSERT_EQ(vt_system_audio_start(&second, &SampleSink::onSamples), 0);
    EXPECT_EQ(fakes.systemAudio->starts.load(), 2);
    EXPECT_EQ(fakes.systemAudio->stops->load(), 1) << "the ended one is stopped first";
    EXPECT_EQ(vt_system_audio_is_running(), 1);
    EXPECT_TRUE(log.contains("[SystemAudio] the previous capture had ended; starting a new one"));
    fakes.systemAudio->handler(planarStereo(256));
    // The new start brought its own sink, so nothing may reach the old one.
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(second.size(), 1u);
}

TEST_F(AbiFixture, AHungSystemAudioBackendCannotHoldTheCaller) {
    SampleSink sink;
    CapturedLog log;
    // The fake's start now blocks until release(), so the entry has to give up by itself and
    // answer -1.
    fakes.systemAudio->startHold->hold();
    EXPECT_EQ(vt_system_audio_start(&sink, &SampleSink::onSamples), -1);
    EXPECT_TRUE(log.contains("[SystemAudio] start failed: the system audio backend did not start in time"));
    EXPECT_EQ(vt_system_audio_is_running(), 0);
    fakes.systemAudio->startHold->release();  // it comes up late: stopped at once, never heard
    // The late start is cleaned up on another thread, so the test polls for the stop, for 500
    // rounds of 2 ms or about one second at least, before it checks the count.
    for (int i = 0; i < 500 && fakes.systemAudio->stops->load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(fakes.systemAudio->stops->load(), 1);
    // Plays a backend that still delivers after it was given up; the sink must stay empty.
    fakes.systemAudio->handler(planarStereo(256));
    EXPECT_EQ(sink.size(), 0u);

    // An earlier hang must not block a later start. This one succeeds, and then the stop is made
    // to hang instead.
    ASSERT_EQ(vt_system_audio_start(&sink, &SampleSink::onSamples), 0);
    fakes.systemAudio->stopHold->hold();
    vt_system_audio_stop();  // returns after the stop time-out
    EXPECT_TRUE(log.contains("[SystemAudio] the capture did not confirm its stop in time; it ends on its own"));
    EXPECT_EQ(vt_system_audio_is_running(), 0);
    fakes.systemAudio->handler(planarStereo(256));
    EXPECT_EQ(sink.size(), 0u) << "no samples after the stop returned";
    // Lets the held stop go on, so that it is not still blocked at teardown.
    fakes.systemAudio->stopHold->release();
}

TEST_F(AbiFixture, ListingsCallBackOnTheCallingThread) {
    fakes.microphones->devices = {{"usb-1", "USB Mic"}, {"builtin", "Built-in"}};
    fakes.windows->layers = {{101, 0}, {102, 3}};
    // A plain vector without a lock, read straight after the call: the callbacks must have
    // finished by the time the listing returns.
    std::vector<std::string> devices;
    vt_list_audio_input_devices(&devices, [](void* ctx, const char* id, const char* name) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(std::string(id) + "=" + name);
    });
    EXPECT_EQ(devices, (std::vector<std::string>{"usb-1=USB Mic", "builtin=Built-in"}));
    std::vector<std::pair<uint32_t, int32_t>> layers;
    vt_list_window_layers(&layers, [](void* ctx, uint32_t number, int32_t layer) {
        static_cast<std::vector<std::pair<uint32_t, int32_t>>*>(ctx)->emplace_back(number, layer);
    });
    EXPECT_EQ(layers, (std::vector<std::pair<uint32_t, int32_t>>{{101, 0}, {102, 3}}));
    // A missing callback is accepted and simply lists nothing.
    vt_list_audio_input_devices(nullptr, nullptr);
    vt_list_window_layers(nullptr, nullptr);
}

TEST_F(AbiFixture, AnEntryCalledFromACallbackQueueIsRefusedWithALine) {
    // With a recording active, a -1 from pause, resume or stop cannot come from an empty slot.
    ASSERT_EQ(startWith("/tmp/a.mov"), 0);
    struct Row {
        const char* entry;
        const char* prefix;
        // Each row compares with its own entry's refusal value: -1 for status codes, 0.0 for the
        // media time and -1.0 for the probe.
        std::function<bool()> refused;  // the entry's refusal answer
    };
    const std::vector<Row> rows = {
        {"vt_screen_recorder_start", "[ScreenRecorder] ", [] { return startWith("/tmp/b.mov") == -1; }},
        {"vt_screen_recorder_pause", "[ScreenRecorder] ", [] { return vt_screen_recorder_pause() == -1; }},
        {"vt_screen_recorder_resume", "[ScreenRecorder] ", [] { return vt_screen_recorder_resume() == -1; }},
        {"vt_screen_recorder_set_preview_enabled", "[ScreenRecorder] ",
         [] { return vt_screen_recorder_set_preview_enabled(1) == -1; }},
        {"vt_screen_recorder_media_time_ms", "[ScreenRecorder] ",
         [] { return vt_screen_recorder_media_time_ms() == 0.0; }},
        {"vt_screen_recorder_stop", "[ScreenRecorder] ",
         [] { return vt_screen_recorder_stop(nullptr, nullptr, nullptr) == -1; }},
        {"vt_probe_recording_duration_ms", "[ScreenRecorder] ",
         [] { return vt_probe_recording_duration_ms("/tmp/a.mov") == -1.0; }},
        {"vt_system_audio_start", "[SystemAudio] ",
         [] { return vt_system_audio_start(nullptr, [](void*, const float*, intptr_t) {}) == -1; }},
    };
    // Not zero, so that the 0.0 expected inside the queue can only be the refusal; the same call
    // gives 500 from the test's thread further down.
    next->mediaTime = 500;
    SerialQueue events("com.vantrel.recorder.events");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        CapturedLog log;
        bool refused = false;
        // sync() runs the entry in the queue's context and waits for it, so the flag can be a
        // plain local.
        events.sync([&] { refused = row.refused(); });
        EXPECT_TRUE(refused);
        // Comparing the whole log also proves that the refusal is written once and that nothing
        // else is logged.
        EXPECT_EQ(log.lines(), std::vector<std::string>{std::string(row.prefix) + row.entry +
                                                        " was called from inside a callback of the engine; refused"});
    }
    // Nothing reached the recording, and the same calls from the host's thread work.
    EXPECT_EQ(next->pauses + next->resumes + next->stops, 0);
    EXPECT_FALSE(next->preview.has_value());
    EXPECT_EQ(fakes.systemAudio->starts.load(), 0);
    EXPECT_EQ(vt_screen_recorder_media_time_ms(), 500.0);
    // The refused calls left the recording usable, so a normal stop still succeeds.
    EXPECT_EQ(vt_screen_recorder_stop(nullptr, nullptr, nullptr), 0);
}

TEST(CaptureAbiEnvironment, FirstCallsFromSeveralThreadsShareOneEnvironment) {
    // The host calls the probe and the listings outside its recorder lock, so
    // the first calls may come at once; the sanitizer runs check the build-up.
    resetEngineEnvironment();
    // A starting gate: each thread counts itself in and spins until all four are there, which
    // makes their first calls overlap as far as possible.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&ready, i] {
            ++ready;
            while (ready.load() < 4) std::this_thread::yield();
            // Even threads take the listing and odd ones the probe, so two different entries race
            // to build the environment.
            if (i % 2 == 0) {
                vt_list_window_layers(nullptr, [](void*, uint32_t, int32_t) {});
            } else {
                // The file does not exist, so the probe must answer with its failure value.
                EXPECT_EQ(vt_probe_recording_duration_ms("/nonexistent/vt.mov"), -1.0);
            }
        });
    }
    // All threads are joined first, as the reset would otherwise pull the environment away from
    // calls in progress.
    for (auto& thread : threads) thread.join();
    resetEngineEnvironment();
}

TEST(CaptureAbiWithTheRealBackends, AStartWithoutACaptureBackendFailsCleanly) {
    // No X display and no sound server to reach.
    struct Unset {
        // Member initialisers run before the constructor's body, so the old value is saved before
        // the variable is removed.
        std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        Unset() {
            ::unsetenv("DISPLAY");
            ::setenv("PULSE_SERVER", "unix:/nonexistent/vt-no-pulse", 1);
        }
        // A destructor restores the variables even when a failed ASSERT leaves the test early.
        ~Unset() {
            if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
            ::unsetenv("PULSE_SERVER");
        }
    } unset;
    // Comes after the variables are changed, so that the start below does not meet an environment
    // built with the old ones.
    resetEngineEnvironment();
    CapturedLog log;
    const std::string path = vt::capture::testing::tempPath("no-backend.mov");
    EXPECT_EQ(startWith(path.c_str()), -1);
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind() from position 0 tests for a prefix; the reason after it depends on the machine.
    EXPECT_EQ(log.lines()[0].rfind("[ScreenRecorder] start failed: ", 0), 0u);
    // A failed start must not leave a file behind.
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    EXPECT_EQ(vt_system_audio_start(nullptr, [](void*, const float*, intptr_t) {}), -1);
}

TEST(CaptureAbiWithTheRealBackends, AFileAlreadyAtThePathIsAnErrorAndStaysUnchanged) {
    FakePlatform fakes;
    // Offers one 800x600 source under number 1, the same number that startWith() passes, so the
    // start gets past the source lookup and on to the writer.
    fakes.captureSource->contentAnswer = ShareableContent{{{1, 800, 600, {0, 0, 800, 600}, std::nullopt}}, {}};
    CapturePlatform platform = fakes.platform();
    // The writer is the real one over otherwise fake services, because this test is about what
    // happens to a file on disk.
    platform.assetWriters = std::make_shared<FfmpegAssetWriterFactory>();
    setEngineEnvironment(engineEnvironmentOver(platform));
    const std::string path = vt::capture::testing::tempPath("taken.mov");
    { std::ofstream(path) << "an earlier recording"; }
    CapturedLog log;
    EXPECT_EQ(startWith(path.c_str()), -1);
    // 17 is EEXIST on Linux, in the domain:code form that errorCode() builds.
    EXPECT_TRUE(log.contains("[ScreenRecorder] start failed: POSIX:17"));
    std::ifstream in(path);
    // Reading the whole file back shows that it was neither truncated nor replaced.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier recording");
    // The environment refers to the local fakes, so it is reset before they go out of scope.
    resetEngineEnvironment();
}
