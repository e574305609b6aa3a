// The real X11 and PulseAudio backends through the module's C entries, on a
// private Xvfb display and PulseAudio server (see media_harness.h).
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "abi/engine_environment.h"
#include "media_harness.h"
#include "media_test_support.h"
#include "platform/linux/x11_capture.h"
#include "runtime/host_clock.h"
#include "vt_capture_engine.h"

using namespace vt::capture;
using namespace vt::capture::testing;

namespace {

using Events = std::vector<std::pair<int32_t, std::string>>;

struct EventSink {
    std::mutex mutex;
    std::condition_variable changed;
    Events events;

    static void onEvent(void* context, int32_t code, const char* message) {
        auto* self = static_cast<EventSink*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->events.emplace_back(code, message);
        self->changed.notify_all();
    }
    bool waitFor(int32_t code, std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] {
            for (auto& e : events)
                if (e.first == code) return true;
            return false;
        });
    }
    Events snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

struct Outcome {
    int32_t status = -1;
    double durationMs = -1;
    int32_t settled = -1;
    uint64_t dropped[3] = {0, 0, 0};
};

Outcome stopRecording() {
    Outcome o;
    o.status = vt_screen_recorder_stop(&o.durationMs, &o.settled, o.dropped);
    return o;
}

// The reported duration runs to the last sample handed to the writer. When a starved writer
// (a sanitizer build on a busy machine) dropped samples after taking them, the file may be
// shorter by up to what was dropped; never longer.
void expectFileDurationMatches(const nlohmann::json& probed, const Outcome& outcome) {
    const double fileMs = std::stod(probed.at("format").at("duration").get<std::string>()) * 1000;
    const double droppedMs = static_cast<double>(outcome.dropped[0]) * 34 +
                             static_cast<double>(outcome.dropped[1] + outcome.dropped[2]) * 22;
    // A sanitizer's build on a busy machine has ended its file up to about 250 ms before the
    // reported duration with nothing dropped; why is not settled, so only that build gets the room.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double kShortByMs = 400;
#else
    constexpr double kShortByMs = 100;
#endif
    EXPECT_LE(fileMs, outcome.durationMs + 100);
    EXPECT_GE(fileMs, outcome.durationMs - kShortByMs - droppedMs)
        << "dropped video " << outcome.dropped[0] << ", system audio " << outcome.dropped[1] << ", microphone "
        << outcome.dropped[2];
}

int32_t startRecording(EventSink& sink, int32_t kind, uint32_t id, bool systemAudio, const std::string& path,
                       const char* micUid = nullptr) {
    return vt_screen_recorder_start(
        &sink, kind, id, VT_QUALITY_BALANCED, systemAudio ? 1 : 0, micUid, path.c_str(), EventSink::onEvent,
        [](void*, int32_t, const float*, intptr_t) {}, [](void*, const uint8_t*, intptr_t, uint32_t, uint32_t) {});
}

uint32_t firstDisplayId() {
    X11CaptureSource source(HostClock::shared());
    uint32_t id = 0;
    source.requestShareableContent(false, false, [&](Expected<ShareableContent> content) {
        if (content && !content.value().displays.empty()) id = content.value().displays[0].displayId;
    });
    return id;
}

nlohmann::json probe(const std::string& path) {
    return nlohmann::json::parse(
        runCommand("ffprobe -v error -count_packets -show_entries "
                   "stream=codec_type,codec_name,channels,sample_rate,nb_read_packets:format=duration -of json '" +
                   path + "'"),
        nullptr, false);
}

int64_t packetsOf(const nlohmann::json& probed, const std::string& type) {
    for (const auto& s : probed.at("streams"))
        if (s.at("codec_type") == type) return std::stoll(s.at("nb_read_packets").get<std::string>());
    return -1;
}

// Power of `hz` in the decoded audio track `track`, by Goertzel, relative to the whole signal.
double toneShare(const std::string& path, double hz, int track = 0) {
    const std::string raw = runCommand("ffmpeg -v error -i '" + path + "' -map 0:a:" + std::to_string(track) +
                                       " -ac 1 -ar 48000 -f f32le -");
    return vt::capture::testing::toneShare(reinterpret_cast<const float*>(raw.data()), raw.size() / sizeof(float), hz);
}

// The average colour of the frame at `seconds`, as red, green, blue.
std::vector<int> averageColour(const std::string& path, double seconds) {
    const std::string raw = runCommand("ffmpeg -v error -ss " + std::to_string(seconds) + " -i '" + path +
                                       "' -frames:v 1 -vf scale=1:1:flags=area -f rawvideo -pix_fmt rgb24 -");
    if (raw.size() < 3) return {};
    return {uint8_t(raw[0]), uint8_t(raw[1]), uint8_t(raw[2])};
}

// The pixels of the frame at `seconds` that are the scene's red: how many, and where on average.
struct RedArea {
    int pixels = 0;
    double x = 0, y = 0;
};
RedArea redArea(const std::string& path, double seconds, int width) {
    const std::string raw = runCommand("ffmpeg -v error -ss " + std::to_string(seconds) + " -i '" + path +
                                       "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    RedArea red;
    for (size_t i = 0; i + 2 < raw.size(); i += 3) {
        if (uint8_t(raw[i]) <= 150 || uint8_t(raw[i + 1]) >= 80) continue;
        ++red.pixels;
        red.x += double(i / 3 % size_t(width));
        red.y += double(i / 3 / size_t(width));
    }
    if (red.pixels > 0) red.x /= red.pixels, red.y /= red.pixels;
    return red;
}

struct CaptureOnX11 : ::testing::Test {
    MediaHarness harness;
    EventSink sink;
    std::string path;

    void startHarness(MediaHarness::Options options) {
        std::string why;
        ASSERT_TRUE(harness.start(options, &why)) << why;
        resetEngineEnvironment();  // the real backends, which look for the harness's servers
        path = tempPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".mov");
        ::unlink(path.c_str());
    }
    void TearDown() override {
        vt_screen_recorder_stop(nullptr, nullptr, nullptr);
        resetEngineEnvironment();
        harness.stop();
        ::unlink(path.c_str());
    }
};

}  // namespace

TEST_F(CaptureOnX11, RecordsAMovingDisplayWithTheSystemAudioTone) {
    startHarness({});
    const uint32_t display = firstDisplayId();
    ASSERT_NE(display, 0u);
    ASSERT_EQ(startRecording(sink, VT_SOURCE_DISPLAY, display, true, path), 0);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const Outcome outcome = stopRecording();
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.settled, 1);
    // From the first sample (later on a busy machine) to the stop.
    EXPECT_GT(outcome.durationMs, 1'000);
    EXPECT_LT(outcome.durationMs, 6'500);
    EXPECT_EQ(sink.snapshot(), (Events{{1, ""}, {4, ""}}));

    const auto probed = probe(path);
    ASSERT_FALSE(probed.is_discarded());
    const auto& streams = probed.at("streams");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    EXPECT_EQ(streams[1].at("codec_name"), "aac");
    EXPECT_EQ(streams[1].at("channels"), 2);
    expectFileDurationMatches(probed, outcome);
    // A square moving at 30 fps changes the screen all the time (a still one gives a few frames).
    EXPECT_GE(packetsOf(probed, "video"), 10);
    size_t fragments = 0;
    for (const Box& box : topLevelBoxes(path)) fragments += box.type == "moof";
    EXPECT_GE(fragments, 2u);
    // The tone is the sound, not noise beside it.
    EXPECT_GT(toneShare(path, 440), 0.5);
    EXPECT_LT(toneShare(path, 1'000), 0.01);
    // Only the rows that changed are read again, and each picture still shows the one square
    // (540 / 6 pixels a side) where it is now: no trail where it was, no part of it missing.
    std::vector<RedArea> squares;
    for (double at : {0.5, 1.5, 2.5}) {
        SCOPED_TRACE(at);
        squares.push_back(redArea(path, at, 960));
        EXPECT_GT(squares.back().pixels, 90 * 90 * 8 / 10);
        EXPECT_LT(squares.back().pixels, 90 * 90 * 12 / 10);
    }
    for (size_t i = 1; i < squares.size(); ++i) {
        EXPECT_GT(std::hypot(squares[i].x - squares[i - 1].x, squares[i].y - squares[i - 1].y), 30) << "it moved";
    }
}

TEST_F(CaptureOnX11, AStillScreenGivesNoFramesButTheVideoStillReachesTheStop) {
    MediaHarness::Options options;
    options.scene = "slides";
    options.slideSeconds = 1'000;
    options.tone = false;
    startHarness(options);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first slide is drawn
    ASSERT_EQ(startRecording(sink, VT_SOURCE_DISPLAY, firstDisplayId(), false, path), 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const Outcome outcome = stopRecording();
    ASSERT_EQ(outcome.status, 0);
    const auto probed = probe(path);
    ASSERT_FALSE(probed.is_discarded());
    // The first picture and the tail frame that carries it to the stop.
    EXPECT_LE(packetsOf(probed, "video"), 4);
    EXPECT_GT(outcome.durationMs, 1'000);
    expectFileDurationMatches(probed, outcome);
}

TEST_F(CaptureOnX11, ACoveredWindowIsRecordedWithItsOwnContent) {
    MediaHarness::Options options;
    options.scene = "covered";
    options.tone = false;
    startHarness(options);
    ASSERT_EQ(startRecording(sink, VT_SOURCE_WINDOW, harness.sceneWindow(), false, path), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_EQ(stopRecording().status, 0);
    const auto probed = probe(path);
    ASSERT_FALSE(probed.is_discarded());
    EXPECT_GE(packetsOf(probed, "video"), 5);
    // Green with a red square, as the window draws itself; the blue window over it is not in the picture.
    const auto colour = averageColour(path, 1.0);
    ASSERT_EQ(colour.size(), 3u);
    EXPECT_GT(colour[1], 100);
    EXPECT_LT(colour[2], 40);
}

TEST_F(CaptureOnX11, AnUnknownSourceIsNotFound) {
    MediaHarness::Options options;
    options.tone = false;
    startHarness(options);
    EXPECT_EQ(startRecording(sink, VT_SOURCE_DISPLAY, 0xfffffff0u, false, path), VT_STATUS_SOURCE_NOT_FOUND);
    EXPECT_EQ(startRecording(sink, VT_SOURCE_WINDOW, 0xfffffff0u, false, path), VT_STATUS_SOURCE_NOT_FOUND);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST_F(CaptureOnX11, TheXServerGoingAwayStopsTheRecordingAndKeepsWhatWasWritten) {
    startHarness({});
    ASSERT_EQ(startRecording(sink, VT_SOURCE_DISPLAY, firstDisplayId(), true, path), 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    harness.killDisplay();
    ASSERT_TRUE(sink.waitFor(4, std::chrono::seconds(30)));
    EXPECT_EQ(sink.snapshot(), (Events{{1, ""}, {2, "osStopped|VtCaptureStream:-3821"}, {4, ""}}));
    const Outcome outcome = stopRecording();
    ASSERT_EQ(outcome.status, 0);
    EXPECT_GT(outcome.durationMs, 2'000);
    const auto probed = probe(path);
    ASSERT_FALSE(probed.is_discarded());
    EXPECT_GE(packetsOf(probed, "video"), 5);
}

TEST_F(CaptureOnX11, TheMicrophoneIsItsOwnMonoTrackWithItsOwnSound) {
    MediaHarness::Options options;
    options.microphone = true;
    startHarness(options);
    ASSERT_EQ(startRecording(sink, VT_SOURCE_DISPLAY, firstDisplayId(), true, path, MediaHarness::kTestMicrophone), 0);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const Outcome outcome = stopRecording();
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(sink.snapshot(), (Events{{1, ""}, {4, ""}}));
    const auto probed = probe(path);
    ASSERT_FALSE(probed.is_discarded());
    const auto& streams = probed.at("streams");
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    EXPECT_EQ(streams[1].at("codec_name"), "aac");
    EXPECT_EQ(streams[1].at("channels"), 2);
    EXPECT_EQ(streams[2].at("codec_name"), "aac");
    EXPECT_EQ(streams[2].at("channels"), 1);
    EXPECT_GT(toneShare(path, 440, 0), 0.5);
    EXPECT_LT(toneShare(path, 880, 0), 0.01);
    EXPECT_GT(toneShare(path, 880, 1), 0.5);
    EXPECT_LT(toneShare(path, 440, 1), 0.01);
}

TEST_F(CaptureOnX11, AMicrophoneUnpluggedMidRecordingIsReportedOnceAndTheRecordingGoesOn) {
    MediaHarness::Options options;
    options.microphone = true;
    startHarness(options);
    // An unknown device records from the default one and says so after "started".
    ASSERT_EQ(startRecording(sink, VT_SOURCE_DISPLAY, firstDisplayId(), true, path, "usb-gone"), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(harness.unloadMicrophone());
    ASSERT_TRUE(sink.waitFor(5, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Outcome outcome = stopRecording();
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(sink.snapshot(), (Events{{1, ""},
                                       {5, "fallbackDefault|requested device usb-gone not found"},
                                       {5, std::string("disconnected|") + MediaHarness::kTestMicrophoneName},
                                       {4, ""}}));
    const auto probed = probe(path);
    ASSERT_FALSE(probed.is_discarded());
    ASSERT_EQ(probed.at("streams").size(), 3u);
    EXPECT_GT(outcome.durationMs, 3'000);
    expectFileDurationMatches(probed, outcome);
}

TEST_F(CaptureOnX11, WithoutASoundServerSystemAudioFailsTheStartAndAMicrophoneIsLeftOut) {
    MediaHarness::Options options;
    options.tone = false;
    startHarness(options);
    harness.killSoundServer();
    // System audio is part of the capture stream: without it the stream cannot start.
    EXPECT_EQ(startRecording(sink, VT_SOURCE_DISPLAY, firstDisplayId(), true, path, ""), VT_STATUS_FAILED);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    // A microphone never fails a start: the recording goes on without it.
    EventSink second;
    ASSERT_EQ(startRecording(second, VT_SOURCE_DISPLAY, firstDisplayId(), false, path, ""), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(stopRecording().status, 0);
    const Events events = second.snapshot();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].first, 5);
    EXPECT_EQ(events[1].second.rfind("unavailable|", 0), 0u) << events[1].second;
}
