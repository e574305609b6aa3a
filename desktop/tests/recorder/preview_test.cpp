/*
 * Checks the flow control between the engine's preview callback and the page that shows the
 * frames. A shared counter holds the frames sent but not yet acknowledged: a frame passes only
 * while it is below two and is otherwise dropped, and an acknowledgement lowers it. Closing the
 * channel or switching the preview must give the slots back, or the preview would stall for good.
 * The last test runs callbacks and acknowledgements from several threads at once.
 */
#include <future>
#include <thread>

#include "recorder_fixture.h"

namespace {

using namespace vt_test;

const std::uint8_t kFrame[] = {0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9};

class PreviewTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        start_recording();
    }
    std::size_t in_flight() { return state()->preview_in_flight->load(); }
    void send(int frames) {
        for (int i = 0; i < frames; ++i) engine().emit_preview(kFrame, sizeof kFrame);
    }
    // Drains first because delivery is queued, while the counter already moves inside the
    // callback. The result is a running total, not the number since the last call.
    std::size_t delivered() {
        app->backend->drain();
        return app->backend->channel_messages(preview).size();
    }
    // Returns void because ASSERT_TRUE can only be used in a function that does.
    void acknowledge(int times = 1) {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(call("acknowledge_preview_frame").json.is_null());
    }
};

TEST_F(PreviewTest, AtMostTwoFramesWaitForAnAcknowledgement) {
    send(3);
    EXPECT_EQ(in_flight(), 2u);
    ASSERT_EQ(delivered(), 2u);
    for (const auto& m : app->backend->channel_messages(preview)) {
        EXPECT_TRUE(m.message.binary);
        EXPECT_EQ(m.message.bytes, vt::fw::Bytes(std::begin(kFrame), std::end(kFrame))) << "the JPEG alone";
    }

    acknowledge();
    // One slot is free, so one of the three passes and the total goes from 2 to 3. The frame
    // refused earlier is not sent late.
    send(3);
    EXPECT_EQ(delivered(), 3u) << "one acknowledgement lets exactly one more through";

    // The counter is unsigned: going below 0 would wrap to a huge number and block later frames.
    acknowledge(4);
    EXPECT_EQ(in_flight(), 0u) << "more acknowledgements than frames stay at 0";

    engine().emit_preview(kFrame, 0);
    engine().emit_preview(kFrame, -6);
    engine().emit_preview(nullptr, 6);
    EXPECT_EQ(in_flight(), 0u);
    EXPECT_EQ(delivered(), 3u) << "empty, negative and missing images are ignored";
}

TEST_F(PreviewTest, AClosedChannelGivesItsSlotsBack) {
    app->backend->reload("main");
    // More than the limit of two, so slots that were not returned would show as a count of 2.
    send(5);
    EXPECT_EQ(in_flight(), 0u);
    EXPECT_EQ(delivered(), 0u);
}

TEST_F(PreviewTest, SwitchingThePreviewResetsTheCount) {
    send(2);
    EXPECT_TRUE(call("set_screen_recording_preview_enabled", {{"enabled", false}}).json.is_null());
    EXPECT_EQ(in_flight(), 0u);
    EXPECT_TRUE(call("set_screen_recording_preview_enabled", {{"enabled", true}}).json.is_null());
    send(1);
    EXPECT_EQ(delivered(), 3u) << "new frames pass at once";

    app.reset();  // stops the recording
    open();
    // Set by hand, since without a recording no frames come to raise it.
    state()->preview_in_flight->store(2);
    EXPECT_EQ(call("set_screen_recording_preview_enabled", {{"enabled", false}}).error,
              "No screen recording is active");
    EXPECT_EQ(in_flight(), 0u) << "reset even when the engine has no recorder";
}

// Frames from the preview queue, events and levels from the events queue, acknowledgements
// from command workers, all at once. Run under ThreadSanitizer by scripts/test-sanitizers.
TEST_F(PreviewTest, CallbacksAndAcknowledgementsRaceCleanly) {
    auto counter = state()->preview_in_flight;
    std::atomic<bool> over{false};
    std::atomic<std::size_t> highest{0};
    std::atomic<int> acknowledged{0};
    const float bands[16] = {};

    std::thread frames([&] {
        for (int i = 0; i < 4000; ++i) {
            engine().emit_preview(kFrame, sizeof kFrame);
            std::size_t now = counter->load();
            // Check and store are separate steps, which is enough as only this thread writes the
            // maximum.
            if (now > highest.load()) highest.store(now);
        }
        over = true;
    });
    std::thread events([&] {
        while (!over) {
            engine().emit_levels(0, bands, 16);
            engine().emit_event(6, "noSamples|lag=1.0s");
        }
    });
    std::vector<std::thread> ackers;
    for (int a = 0; a < 3; ++a) {
        ackers.emplace_back([&] {
            while (!over) {
                if (app->backend->invoke("main", "acknowledge_preview_frame").get().json.is_null()) ++acknowledged;
            }
        });
    }
    frames.join();
    events.join();
    for (auto& t : ackers) t.join();

    EXPECT_LE(highest.load(), 2u);
    EXPECT_LE(counter->load(), 2u);
    std::size_t sent = delivered();
    EXPECT_GE(sent, 2u);
    // Two slots are free at the start and an acknowledgement frees at most one, so 100
    // acknowledgements allow no more than 102 frames. Those that arrive at a count of 0 free
    // nothing, hence a bound and not an equality.
    EXPECT_LE(sent, static_cast<std::size_t>(acknowledged.load()) + 2);
}

}  // namespace
