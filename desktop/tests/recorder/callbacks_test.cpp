/*
 * Plays the engine's part by emitting events, levels and preview frames, and checks what arrives
 * at the fake backend's main window, in the log and on the preview channel. Emitted calls are only
 * queued, so each test has to drain the backend before it looks for deliveries. The backend keeps
 * earlier events, which is why the tests slice off the new ones or count cumulatively. Recording
 * is started first wherever a delivery is expected.
 */
#include <future>
#include <thread>

#include "recorder_fixture.h"
#include "screen_capture/recorder/engine_bridge.h"

namespace {

using namespace vt_test;

const std::string kTarget = "app_lib::screen_capture::recorder::macos ";

// Copies the matching events in the order the backend holds them; events already delivered by
// earlier steps of a test are included.
std::vector<vt::fw::FakeEvent> events_named(const vt::fw::FakeBackend& backend, const std::string& name) {
    std::vector<vt::fw::FakeEvent> out;
    for (auto& e : backend.events()) {
        if (e.event == name) out.push_back(e);
    }
    return out;
}

TEST_F(RecorderTest, EngineEventsBecomeStateEventsForTheMainWindowAndLogLines) {
    auto log = std::make_shared<CapturedLog>();
    // Info lines fall below this level, so a row without a line claims only that nothing at Warn
    // or above was logged.
    vt::log::set_sink(log, vt::log::Level::Warn);
    start_recording();
    // One engine call and its expected effects. For codes 5, 6 and 7 the reason is the text before
    // the first bar, so "midRecording|12" gives "midRecording" and "|12" gives an empty reason; a
    // null message for code 5 gives "unavailable". Codes 2 and 3 have a fixed reason whatever the
    // text says. The log line keeps the whole message for 2, 6 and 7, drops a leading
    // "writerFailed|" for 3, and keeps only the reason for 5.
    struct Row {
        std::int32_t code;
        const char* message;
        // Empty for codes that must send nothing, which include the values 0 and 8 on either side
        // of the handled range.
        std::optional<Json> event;
        std::optional<std::string> line;
    } rows[] = {
        {2, "osStopped|SCStreamErrorDomain:-3817", Json{{"state", "stopped"}, {"reason", "osStopped"}},
         "ERROR [ScreenRecorder] stream stopped by the OS: osStopped|SCStreamErrorDomain:-3817"},
        {2, "userStopped", Json{{"state", "stopped"}, {"reason", "osStopped"}},
         "ERROR [ScreenRecorder] stream stopped by the OS: userStopped"},
        {3, "writerFailed|AVFoundationErrorDomain:-11800", Json{{"state", "failed"}, {"reason", "writerFailed"}},
         "ERROR [ScreenRecorder] writer failed: AVFoundationErrorDomain:-11800"},
        {3, "disk gone", Json{{"state", "failed"}, {"reason", "writerFailed"}},
         "ERROR [ScreenRecorder] writer failed: disk gone"},
        {5, nullptr, Json{{"state", "micLost"}, {"reason", "unavailable"}},
         "ERROR [ScreenRecorder] microphone degraded: unavailable"},
        {5, "fallbackDefault|requested device usb-9 not found",
         Json{{"state", "micLost"}, {"reason", "fallbackDefault"}},
         "ERROR [ScreenRecorder] microphone degraded: fallbackDefault"},
        {6, "noSamples|lag=3.0s", Json{{"state", "stalled"}, {"reason", "noSamples"}},
         "WARN [ScreenRecorder] no samples reached the writer: noSamples|lag=3.0s"},
        {6, "\xff|lag", Json{{"state", "stalled"}, {"reason", "\uFFFD"}},
         "WARN [ScreenRecorder] no samples reached the writer: \uFFFD|lag"},
        {7, "|12", Json{{"state", "lowDisk"}, {"reason", ""}},
         "WARN [ScreenRecorder] recording volume is low on space: |12"},
        {7, "midRecording|12", Json{{"state", "lowDisk"}, {"reason", "midRecording"}},
         "WARN [ScreenRecorder] recording volume is low on space: midRecording|12"},
        {1, "", std::nullopt, std::nullopt},
        {4, "", std::nullopt, std::nullopt},
        {0, "x|y", std::nullopt, std::nullopt},
        {8, "x|y", std::nullopt, std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.code) + " " + (r.message ? r.message : "(null)"));
        // Marks where this row's events begin, since the list still holds those of the rows before
        // it.
        std::size_t before = app->backend->events().size();
        engine().emit_event(r.code, r.message);
        app->backend->drain();
        auto events = app->backend->events();
        std::vector<vt::fw::FakeEvent> fresh(events.begin() + static_cast<std::ptrdiff_t>(before), events.end());
        if (r.event) {
            ASSERT_EQ(fresh.size(), 1u) << "one event, to the main window only";
            EXPECT_EQ(fresh[0].window, "main");
            EXPECT_EQ(fresh[0].event, "vt:screen-recording-state");
            EXPECT_EQ(fresh[0].payload, *r.event);
        } else {
            EXPECT_TRUE(fresh.empty());
        }
        auto lines = log->take();
        if (r.line) {
            EXPECT_EQ(lines, std::vector<std::string>{kTarget + *r.line});
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(RecorderTest, SystemLevelsReachTheMainWindowAndOddCallsAreIgnored) {
    start_recording();
    float bands[16];
    Json expected = Json::array();
    for (int i = 0; i < 16; ++i) {
        // Sixteenths are exact in both float and double (3/16 is 0.1875), so the payload can be
        // compared for equality without a tolerance.
        bands[i] = static_cast<float>(i) / 16.0f;
        expected.push_back(static_cast<double>(i) / 16.0);
    }
    // Four calls that must each be dropped: a source other than 0, a count of zero, a negative
    // count and a null array. The remaining arguments are valid, so each call has one reason to be
    // refused.
    engine().emit_levels(1, bands, 16);
    engine().emit_levels(0, bands, 0);
    engine().emit_levels(0, bands, -1);
    engine().emit_levels(0, nullptr, 16);
    app->backend->drain();
    EXPECT_TRUE(events_named(*app->backend, "vt:screen-recording-levels").empty());

    engine().emit_levels(0, bands, 16);
    app->backend->drain();
    auto levels = events_named(*app->backend, "vt:screen-recording-levels");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].window, "main");
    EXPECT_EQ(levels[0].payload, (Json{{"source", "system"}, {"bands", expected}}));

    // Sent at the float's own precision.
    const float uneven[3] = {0.1f, 0.3f, 1.0f / 3.0f};
    engine().emit_levels(0, uneven, 3);
    app->backend->drain();
    levels = events_named(*app->backend, "vt:screen-recording-levels");
    // The second event is the new one; the first is left from the sixteen-band call above.
    ASSERT_EQ(levels.size(), 2u);
    // Compared as text because the digits matter: widened to double, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_EQ(levels[1].payload.at("bands").dump(), "[0.1,0.3,0.33333334]");
}

// Has no expectations: it passes if the three calls return without a crash. It needs no fixture,
// as no recorder is involved.
TEST(EngineCallbacks, ANullContextIsIgnored) {
    float band = 0.5f;
    std::uint8_t byte = 0xFF;
    app_lib::screen_capture::recorder::engine_bridge::event_callback(nullptr, 2, "osStopped|x");
    app_lib::screen_capture::recorder::engine_bridge::levels_callback(nullptr, 0, &band, 1);
    app_lib::screen_capture::recorder::preview_callback(nullptr, &byte, 1, 1, 1);
}

// The engine's queues must never wait for the main loop, which may itself be waiting for the
// recorder (a stop at exit delivers its last events while the main thread waits).
TEST_F(RecorderTest, CallbacksFromEngineThreadsOnlyQueue) {
    start_recording();
    const std::uint8_t frame[] = {0xFF, 0xD8, 0xFF, 0xD9};
    const float bands[16] = {};
    auto done = std::async(std::launch::async, [&] {
        for (int i = 0; i < 50; ++i) {
            engine().emit_event(6, "noSamples|lag=1.0s");
            engine().emit_levels(0, bands, 16);
            engine().emit_preview(frame, sizeof frame);
        }
    });
    bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Sampled before the drain, since afterwards a queued event could not be told from one
    // delivered directly.
    bool queued = events_named(*app->backend, "vt:screen-recording-state").empty();
    // Runs before the fatal check below: the future's destructor waits for its task, so a callback
    // stuck on the main loop gets a chance to finish first.
    app->backend->drain();
    EXPECT_TRUE(queued) << "delivered only when the main loop runs";
    ASSERT_TRUE(returned) << "a callback waited for the main loop";
    // All 50 state events and all 50 level events survive, while only two of the 50 preview frames
    // reach the channel.
    EXPECT_EQ(events_named(*app->backend, "vt:screen-recording-state").size(), 50u);
    EXPECT_EQ(events_named(*app->backend, "vt:screen-recording-levels").size(), 50u);
    EXPECT_EQ(app->backend->channel_messages(preview).size(), 2u) << "two frames in flight, none acknowledged";
}

}  // namespace
