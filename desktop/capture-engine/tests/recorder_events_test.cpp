/*
 * Checks how recorder events and level bands pass through the event queue to the callbacks that an
 * EventLog records, and what text they carry. The delivery tests fire something, then disarm or
 * sync the queue so that pending work is done before the log is read. The remaining tests call the
 * message builders directly, with no queue involved.
 */
#include <cmath>
#include <thread>
#include <gtest/gtest.h>

#include "core/recorder_events.h"
#include "event_recorder.h"
#include "platform/fake/fake_services.h"
#include "runtime/diagnostics_log.h"

using namespace vt::capture;
using vt::capture::testing::EventLog;

TEST(RecorderEvents, DeliversInOrderWhileArmedAndNothingAfterDisarm) {
    EventLog log;
    RecorderEvents events(log.callbacks());
    events.fire(RecorderEventCode::Started, "");
    events.fireLevels(std::vector<float>(16, 0.5f));
    events.fire(RecorderEventCode::MicLost, "fallbackDefault|requested device x not found");
    events.disarm();  // returns after everything queued before was delivered
    EXPECT_FALSE(events.isArmed());
    events.fire(RecorderEventCode::Finalized, "");
    events.fireLevels(std::vector<float>(16, 0.1f));
    // Waits for the queue to empty, so an event wrongly accepted after the disarm would be in the
    // log by now.
    events.queue().sync([] {});
    const auto delivered = log.snapshot();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0], std::make_pair(1, std::string()));
    EXPECT_EQ(delivered[1].first, 5);
    EXPECT_EQ(log.levels.size(), 1u);
}

TEST(RecorderEvents, SystemTextsReachEventsAndLogLinesAsValidUtf8) {
    // A device name in Latin-1 with a truncated UTF-8 sequence after it.
    const std::string name = "Mikrofon \xE4u\xC3";
    EventLog log;
    RecorderEvents events(log.callbacks());
    events.fire(RecorderEventCode::MicLost, micLostMessage("disconnected", name));
    events.disarm();
    // Byte E4 opens a three-byte sequence in UTF-8, but the "u" after it cannot continue one, so
    // E4 alone is replaced and the "u" survives. The final C3 lacks its second byte and becomes
    // one more replacement character.
    EXPECT_EQ(log.snapshot().at(0).second, "disconnected|Mikrofon \uFFFDu\uFFFD");
    fake::CapturedLog lines;
    // The raw name goes in here, so the log has to repair the text itself.
    diagnosticsLog(LogComponent::ScreenRecorder, "mic degraded (disconnected): " + name);
    EXPECT_TRUE(lines.contains("[ScreenRecorder] mic degraded (disconnected): Mikrofon \uFFFDu\uFFFD"));
}

TEST(RecorderEvents, LevelBandsNeverCarryNonNumbers) {
    EventLog log;
    RecorderEvents events(log.callbacks());
    std::vector<float> bands(16, 0.25f);
    bands[0] = std::nanf("");
    bands[1] = INFINITY;
    bands[2] = -1.0f;
    bands[3] = 4.0f;
    events.fireLevels(bands);
    events.queue().sync([] {});
    ASSERT_EQ(log.levels.size(), 1u);
    EXPECT_EQ(log.levels[0][0], 0.0f);
    // Infinity becomes 0 and not 1, so a test for finite values must come before the clamp to 0 to
    // 1.
    EXPECT_EQ(log.levels[0][1], 0.0f);
    EXPECT_EQ(log.levels[0][2], 0.0f);
    EXPECT_EQ(log.levels[0][3], 1.0f);
    EXPECT_EQ(log.levels[0][4], 0.25f);
}

TEST(RecorderEvents, EventsQueuedAfterTheRecorderWentAwayAreDropped) {
    EventLog log;
    auto events = std::make_unique<RecorderEvents>(log.callbacks());
    // Holds the queue for 20 ms so that Started is still waiting behind it when the object is
    // destroyed.
    events->queue().async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    events->fire(RecorderEventCode::Started, "");
    events.reset();
    EXPECT_TRUE(log.snapshot().empty());
}

TEST(StopReason, NamesWhoStoppedTheStream) {
    struct Row {
        const char* domain;
        int64_t code;
        bool lowSpace;
        const char* expected;
    };
    // The low-space flag changes the answer for -3821 but not for -3802, and -3817 means a user's
    // stop only in the stream's own domain.
    for (const Row& r : {Row{kCaptureStreamErrorDomain, -3817, false, "userStopped|VtCaptureStream:-3817"},
                         Row{kCaptureStreamErrorDomain, -3801, false, "userDeclined|VtCaptureStream:-3801"},
                         Row{kCaptureStreamErrorDomain, -3821, true, "osStoppedLowDisk|VtCaptureStream:-3821"},
                         Row{kCaptureStreamErrorDomain, -3821, false, "osStopped|VtCaptureStream:-3821"},
                         Row{kCaptureStreamErrorDomain, -3802, true, "osStopped|VtCaptureStream:-3802"},
                         Row{"OtherDomain", -3817, false, "osStopped|OtherDomain:-3817"}}) {
        EXPECT_EQ(stopReason(PlatformError{r.domain, r.code, ""}, r.lowSpace), r.expected);
    }
}

TEST(EventMessages, AreMadeOfReasonBarAndDetail) {
    // Domain and code make up the detail; the description is left out.
    EXPECT_EQ(writerFailedMessage(PlatformError{"POSIX", 28, "No space left"}), "writerFailed|POSIX:28");
    EXPECT_EQ(micLostMessage("denied", "microphone access was not granted"),
              "denied|microphone access was not granted");
    EXPECT_EQ(stalledMessage(7.0), "noSamples|lag=7.0s");
    EXPECT_EQ(stalledMessage(6.04), "noSamples|lag=6.0s");
    EXPECT_EQ(stalledMessage(std::nan("")), std::nullopt);
    // Whole minutes, rounded down: 3,599 s is 59.98 minutes and gives 59, and 500 s is 8.33 and
    // gives 8.
    EXPECT_EQ(lowDiskBudgetMessage(true, 3599), "atStart|59");
    EXPECT_EQ(lowDiskBudgetMessage(false, 500), "midRecording|8");
    EXPECT_EQ(lowDiskBudgetMessage(false, std::nan("")), std::nullopt);
    EXPECT_EQ(systemLowSpaceMessage(true), "systemLowSpace|atStart");
    EXPECT_EQ(systemLowSpaceMessage(false), "systemLowSpace|midRecording");
}
