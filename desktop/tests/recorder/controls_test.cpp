/*
 * Runs the recorder's control commands through the fixture and checks their answers against a
 * scripted engine. The tests set what the engine reports, issue commands by name, then look at the
 * JSON or error that comes back and at the engine's own state. Two plain tests need no
 * application: one pins the conversion to unsigned milliseconds, the other the generations of
 * settling marks.
 */
#include <cmath>
#include <limits>
#include <stdexcept>

#include "recorder_fixture.h"
#include "screen_capture/recorder/settling.h"
#include "screen_capture/types.h"

namespace {

using namespace vt_test;
using app_lib::screen_capture::saturating_u64;

// Converting a double outside the target's range is undefined in C++, so the limits must be
// handled before a cast. 2^64 itself is the first double too large; the next one down is 2^64 -
// 2048 and must come through exactly.
TEST(Elapsed, MillisecondsSaturateIntoUnsigned64) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    struct Row {
        double in;
        std::uint64_t out;
    } rows[] = {
        {1234.9, 1234},
        {0.0, 0},
        {-5.0, 0},
        {std::nan(""), 0},
        {-INFINITY, 0},
        {1e20, kMax},
        {18446744073709551616.0, kMax},
        {INFINITY, kMax},
        {18446744073709549568.0, 18446744073709549568u},  // the largest double below 2^64
    };
    for (const auto& r : rows) EXPECT_EQ(saturating_u64(r.in), r.out) << r.in;
}

TEST_F(RecorderTest, PauseResumeAndElapsedFollowTheEngine) {
    EXPECT_EQ(call("pause_screen_recording").error, "No screen recording is active");
    EXPECT_EQ(call("resume_screen_recording").error, "No screen recording is active");
    EXPECT_EQ(call("screen_recording_elapsed_ms").json, 0);
    EXPECT_TRUE(call("screen_recording_active").json.is_null());

    start_recording();
    engine().set_media_time(1234.9);
    Json elapsed = call("screen_recording_elapsed_ms").json;
    // The type is checked apart from the value, since a JSON 1234.0 would also compare equal to
    // 1234.
    EXPECT_TRUE(elapsed.is_number_unsigned());
    EXPECT_EQ(elapsed, 1234);
    EXPECT_TRUE(call("pause_screen_recording").json.is_null());
    EXPECT_TRUE(call("resume_screen_recording").json.is_null());
    // A recording is active here, so the window's name is what causes this refusal.
    EXPECT_EQ(call("pause_screen_recording", Json::object(), "other").error,
              "This command may only be invoked from the 'main' window, not 'other'.");
}

TEST_F(RecorderTest, AudioInputDevicesKeepTheEnginesOrderWithTextsMadeSafe) {
    EXPECT_EQ(call("list_audio_input_devices").json, Json::array());

    // The last name is split into pieces because a hex escape would swallow a following b, c, d or
    // e. The cut sequence becomes one U+FFFD, the surrogate three, one for each byte.
    engine().set_devices({
        {"BuiltIn", "Built-in Microphone"},
        {std::nullopt, "No uid"},
        {"usb-2", std::nullopt},
        // a lone byte, a cut three-byte sequence, a whole emoji, an encoded surrogate
        {"usb-3",
         "a\xff"
         "b\xe2\x82"
         "c\xf0\x9f\x98\x80"
         "d\xed\xa0\x80"
         "e"},
    });
    start_recording();
    EXPECT_EQ(call("list_audio_input_devices").json,
              (Json{{{"uid", "BuiltIn"}, {"name", "Built-in Microphone"}},
                    {{"uid", ""}, {"name", "No uid"}},
                    {{"uid", "usb-2"}, {"name", ""}},
                    {{"uid", "usb-3"}, {"name", "a\uFFFDb\uFFFDc\U0001F600d\uFFFD\uFFFD\uFFFDe"}}}));
    EXPECT_TRUE(engine().recording()) << "listing leaves the recording alone";
}

TEST_F(RecorderTest, DroppingTheStateStopsARunningRecordingOnce) {
    start_recording();
    app.reset();
    EXPECT_EQ(engine().stops(), 1);
    EXPECT_FALSE(engine().recording());

    // The engine outlives the application, so its count is still 1 from the first half.
    open();
    app.reset();
    EXPECT_EQ(engine().stops(), 1) << "an idle state never calls the engine";
}

TEST_F(RecorderTest, LocksLeftByAFailedHolderAreTakenOverAsTheyWere) {
    start_recording();
    auto s = state();
    auto fail_holding = [](auto& guarded) {
        try {
            auto held = guarded.lock();
            throw std::runtime_error("failed while holding");
        } catch (const std::runtime_error&) {
        }
    };
    // The exception poisons each lock but leaves the data whole: the id still reads back as rec-1
    // and a second start is still refused.
    fail_holding(s->session);
    fail_holding(s->active_identity);
    ASSERT_TRUE(s->session.is_poisoned());
    ASSERT_TRUE(s->active_identity.is_poisoned());

    EXPECT_TRUE(call("pause_screen_recording").json.is_null());
    EXPECT_TRUE(call("screen_recording_elapsed_ms").json.is_number_unsigned());
    EXPECT_TRUE(call("set_screen_recording_preview_enabled", {{"enabled", true}}).json.is_null());
    EXPECT_EQ(call("screen_recording_active").json, "rec-1");
    EXPECT_EQ(start(options("rec-2")).json, failed("A screen recording is already active"));
}

TEST(SettlingRecordings, OnlyTheNewestMarkOfAnIdClearsIt) {
    app_lib::screen_capture::recorder::SettlingRecordings settling;
    auto first = settling.mark("a");
    auto second = settling.mark("a");
    EXPECT_GT(second, first);
    // Clearing by id alone would drop the mark that the second call still relies on.
    settling.clear("a", first);
    EXPECT_TRUE(settling.contains("a")) << "an older generation leaves the newer mark";
    settling.clear("a", second);
    EXPECT_FALSE(settling.contains("a"));
}

}  // namespace
