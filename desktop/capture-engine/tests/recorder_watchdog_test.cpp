// The recorder's watchdog (stalls, late ticks, wake), its mid-recording disk
// checks and the microphone track, over the fake platform with a manual host
// clock and manual timers.
#include <gtest/gtest.h>

#include "core/disk_space_monitor.h"
#include "core/screen_recorder.h"
#include "core/stall_watchdog.h"
#include "event_recorder.h"
#include "media_test_support.h"
#include "platform/fake/fake_services.h"

using namespace vt::capture;
using namespace vt::capture::fake;
using vt::capture::testing::EventLog;

namespace {

using Events = std::vector<std::pair<int32_t, std::string>>;

MediaTime secondsAt(double s) { return MediaTime::fromSeconds(s); }

MediaSample watchedAudioAt(double s, int channels = 2) {
    return vt::capture::testing::sineBuffer(channels, 0, 480, 440, secondsAt(s));
}

// A fixed offset between the microphone's own clock and the host clock.
struct ShiftedClock final : MediaClock {
    MediaTime shift;
    explicit ShiftedClock(MediaTime s) : shift(s) {}
    MediaTime toHostTime(MediaTime t) const override { return t + shift; }
};

// Forwards to a fake microphone and replaces just the clock, so the recorder meets a device with
// its own time base while the test still reaches the handlers through inner.
struct ShiftedMicrophone final : MicrophoneCapture {
    FakeMicrophoneCapture inner;
    std::shared_ptr<const MediaClock> micClock;
    Expected<MicStartOutcome, MicStartFailure> start(const std::string& uid, MicSampleHandler s,
                                                     MicFailureHandler f) override {
        return inner.start(uid, std::move(s), std::move(f));
    }
    void stop() override { inner.stop(); }
    std::shared_ptr<const MediaClock> clock() const override { return micClock; }
};

// Runs a recorder on hand-driven time. A test calls startAt, then moves on with tickAt and
// systemAudioAt, and reads the results through events, which drains the queues first.
struct Watched : ::testing::Test {
    FakePlatform fakes;
    EventLog log;
    std::shared_ptr<ScreenRecorder> recorder;
    RecorderStartRequest request;
    // Not owning: withMicrophone moves the object itself into the fake platform and keeps this
    // pointer to call its handlers.
    FakeMicrophoneCapture* microphone = nullptr;
    // The time the manual timers have reached. They advance by a step and not to a time, so tickAt
    // needs it to work out the difference.
    double timerNow = 0;

    // Some tests call this again by hand for another run, so it clears the recorded events and
    // replaces both the request and the recorder.
    void SetUp() override {
        log.events.clear();
        request = RecorderStartRequest{};
        ShareableContent content;
        content.displays = {{7, 640, 360, {0, 0, 640, 360}, std::nullopt}};
        fakes.captureSource->contentAnswer = content;
        fakes.assetWriters->keepWriters = true;
        request.sourceId = 7;
        request.captureSystemAudio = true;
        // Named after the running test, so that tests do not share an output file.
        request.outputPath = vt::capture::testing::tempPath(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".mov");
        recorder = ScreenRecorder::create(log.callbacks(), fakes.platform());
    }
    // Also called by hand between runs, after which gtest calls it once more; stopping and
    // disarming must therefore tolerate a recorder that has already stopped.
    void TearDown() override {
        recorder->stop();
        recorder->disarmEvents();
        ::unlink(request.outputPath.c_str());
    }
    // Must come before startAt, because the recorder gets its microphone when it starts.
    void withMicrophone() {
        auto mic = std::make_unique<FakeMicrophoneCapture>();
        microphone = mic.get();
        fakes.microphones->next = std::move(mic);
        request.micDeviceUid = "";
    }
    // Sets the clock and timerNow to the same reading, from which later ticks are measured. A true
    // result from start is an error.
    void startAt(double s) {
        fakes.clock->set(secondsAt(s));
        timerNow = s;
        ASSERT_FALSE(recorder->start(request));
    }
    // The clock reads `s` and every watchdog tick due by then has run, with its disk check.
    void tickAt(double s) {
        // The clock moves before the timers, so that a tick fired by the advance already reads the
        // new time.
        fakes.clock->set(secondsAt(s));
        fakes.timers->advance(secondsAt(s - timerNow));
        timerNow = s;
        // The watchdog queue is drained twice: first for the ticks, which may queue a disk check,
        // and again for whatever that check hands back.
        recorder->watchdogQueue().sync([] {});
        recorder->diskCheckQueue().sync([] {});
        recorder->watchdogQueue().sync([] {});
    }
    void systemAudioAt(double s) {
        // Moves the clock but not the timers, so no watchdog tick runs here.
        fakes.clock->set(secondsAt(s));
        fakes.captureSource->lastStream->deliver(StreamOutputType::Audio, watchedAudioAt(s));
        fakes.captureSource->lastStream->drainOutputs();
    }
    Events events() {
        // Drained before the event queue, since work on this queue may still fire events into the
        // other.
        ScreenRecorder::utilityQueue().sync([] {});
        recorder->events().queue().sync([] {});
        return log.snapshot();
    }
    Events eventsWithCode(int32_t code) {
        Events out;
        for (auto& e : events())
            if (e.first == code) out.push_back(e);
        return out;
    }
};

}  // namespace

// The rows pin the threshold down: a lag of 5 s does not count yet, or the tick at 106 would be
// the second lagging one. At 106 the lag of 6 s counts as the first, and at 107 the second one is
// reported with 7.0.
TEST(StallDetection, TheDetectorReportsTheSecondLaggingTickOnceAndIgnoresClockJumps) {
    const StallThresholds thresholds;
    struct Step {
        WatchdogTick tick;
        std::optional<double> reported;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Builds a tick that is not paused and is watched. Note the order: the helper takes the
    // present time first, the struct takes the last sample's time first.
    auto at = [](double now, double last) { return WatchdogTick{false, true, last, now}; };
    const Case cases[] = {
        {"silent from 100 s", {{at(105, 100), {}}, {at(106, 100), {}}, {at(107, 100), 7.0}, {at(108, 100), {}}}},
        {"a sample between lagging ticks restarts the count",
         {{at(106, 100), {}}, {at(107, 106.5), {}}, {at(113, 106.5), {}}, {at(114, 106.5), 7.5}}},
        {"a minute of silence is a clock jump, then counts from that tick",
         {{at(200, 100), {}}, {at(201, 100), {}}, {at(206, 100), {}}, {at(207, 100), 7.0}}},
        {"paused, unwatched or without a time: unchanged",
         {{at(106, 100), {}},
          {WatchdogTick{true, true, 100, 107}, {}},
          {WatchdogTick{false, false, 100, 108}, {}},
          {WatchdogTick{false, true, std::nullopt, 109}, {}},
          {at(110, 100), 10.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The detector carries its count from step to step, so each case needs a new one.
        StallDetector detector;
        for (const Step& step : c.steps) {
            EXPECT_EQ(stallEvent(step.tick, detector, thresholds), step.reported) << "at " << step.tick.nowSeconds;
        }
    }
}

TEST(StallDetection, LatchesClearOnLaterSamplesAndOnlyTheFirstThreeLateTicksReset) {
    // The first value belongs to the system audio, the second to the microphone. A latch opens
    // only for a sample later than its report, and a missing time leaves it closed.
    AudioStallLatches latches{100.0, 50.0};
    EXPECT_FALSE(latches.clearRecovered(100.0, std::nullopt));  // not later than the report
    EXPECT_TRUE(latches.clearRecovered(101.0, std::nullopt));
    EXPECT_FALSE(latches.systemAudioReportedAtSeconds);
    EXPECT_EQ(latches.microphoneReportedAtSeconds, 50.0);
    EXPECT_TRUE(latches.clearRecovered(std::nullopt, 51.0));

    const StallThresholds thresholds;
    WatchdogGapStreak gaps;
    std::vector<bool> resets;
    // Gaps of 4 s are late, gaps of 1 s are not. The ticks at 6, 10 and 14 reset, the one at 18 is
    // the fourth late one in a row and does not. The punctual tick at 19 ends the streak, so 23
    // resets again.
    for (double t : {1.0, 2.0, 6.0, 10.0, 14.0, 18.0, 19.0, 23.0}) resets.push_back(gaps.observe(t, thresholds));
    EXPECT_EQ(resets, (std::vector<bool>{false, false, true, true, true, false, false, true}));
}

TEST_F(Watched, ASilentSystemAudioIsReportedOnceAfterSevenSecondsAndAgainAfterItRecovered) {
    fake::CapturedLog lines;
    startAt(90);
    // Delivered ahead of the ticks, which then set the clock back to 91. The lag stays at 5 s or
    // less up to 105, is first too long at 106 and is reported at 107.
    systemAudioAt(100);
    for (int t = 91; t <= 106; ++t) tickAt(t);
    EXPECT_TRUE(eventsWithCode(6).empty());
    tickAt(107);
    EXPECT_EQ(eventsWithCode(6), (Events{{6, "noSamples|lag=7.0s"}}));
    EXPECT_TRUE(lines.contains("[ScreenRecorder] no samples reached the writer for 7.0s"));
    for (int t = 108; t <= 119; ++t) tickAt(t);
    EXPECT_EQ(eventsWithCode(6).size(), 1u);

    // A later sample releases the latch of the first report. Counting from 120, the tick at 126 is
    // the first lagging one and 127 reports again.
    systemAudioAt(120);
    for (int t = 120; t <= 126; ++t) tickAt(t);
    EXPECT_EQ(eventsWithCode(6).size(), 1u);
    tickAt(127);
    EXPECT_EQ(eventsWithCode(6), (Events{{6, "noSamples|lag=7.0s"}, {6, "noSamples|lag=7.0s"}}));
}

TEST_F(Watched, AWakePauseOrLateTickRestartsTheMeasurement) {
    struct Case {
        const char* name;
        std::function<void(Watched&)> interrupt;  // at 105.5 s, after a lagging tick at 105
    };
    const Case cases[] = {
        {"wake", [](Watched& w) { w.fakes.wake->postWake(); }},
        {"resume", [](Watched& w) { w.recorder->resume(); }},
        {"ticks held up by a suspension", [](Watched& w) { w.tickAt(109.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once; running it for each case gives every interruption a
        // new recorder and an empty log.
        SetUp();
        startAt(99);
        systemAudioAt(99.5);
        // With the last sample at 99.5, the tick at 105 lags by 5.5 s and is the first of the two
        // needed. Without an interruption the next tick would report.
        for (int t = 100; t <= 105; ++t) tickAt(t);
        fakes.clock->set(secondsAt(105.5));
        c.interrupt(*this);
        // A wake or a resume moves no timer, so this is 105, while the late tick leaves it at
        // 109.5. After a wake, 111 lags 105.5 by 5.5 s and 112 is the second lagging tick; after
        // the late tick these are 115.5 and 116.5.
        const double from = timerNow;
        // The silence now counts from the interruption: the report comes about 7 s after it.
        for (int t = 1; t <= 6; ++t) tickAt(from + t);
        EXPECT_TRUE(eventsWithCode(6).empty());
        tickAt(from + 7);
        EXPECT_EQ(eventsWithCode(6).size(), 1u);
        TearDown();
    }
}

TEST_F(Watched, TheOlderSourceIsWatchedFirstAndVideoAloneNeverStalls) {
    withMicrophone();
    startAt(100);
    for (int t = 101; t <= 116; ++t) {
        // System audio arrives half a second before each tick, the last at 115.5, which leaves the
        // microphone as the only silent source. Measured from 100, it lags at 106 and is reported
        // at 107.
        systemAudioAt(t - 0.5);
        tickAt(t);
    }
    // The microphone never delivered: it counts from the capture start.
    Events stalls = eventsWithCode(6);
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_EQ(stalls[0].second, "noSamples|lag=7.0s");
    // Then the system audio is watched from a fresh baseline; it goes quiet at 116.5.
    for (int t = 117; t <= 130; ++t) tickAt(t);
    // One report for each source: neither delivers again, so neither can be reported a second
    // time.
    EXPECT_EQ(eventsWithCode(6).size(), 2u);
    TearDown();

    SetUp();
    // With no audio source there is nothing to watch, and 40 s without a video frame must stay
    // silent.
    request.captureSystemAudio = false;
    startAt(100);
    for (int t = 101; t <= 140; ++t) tickAt(t);
    EXPECT_TRUE(eventsWithCode(6).empty());
}

TEST_F(Watched, TheVolumeIsMeasuredEveryThirtySecondsAndEachWarningGoesOutOnce) {
    fake::CapturedLog lines;
    request.captureSystemAudio = false;
    fakes.diskSpace->answer = DiskSpaceSnapshot{1'500'000'000, false};
    startAt(100);
    // Starting may query the volume too, so later counts are compared with this number.
    const int atStart = fakes.diskSpace->queries.load();
    tickAt(101);  // the first eligible tick: the first check is due 30 s later
    tickAt(130);
    EXPECT_EQ(fakes.diskSpace->queries.load(), atStart);
    fakes.diskSpace->answer = DiskSpaceSnapshot{25'000'000, false};  // under ten minutes at this budget
    tickAt(131);
    EXPECT_EQ(fakes.diskSpace->queries.load(), atStart + 1);
    recorder->pause();
    for (int t = 132; t <= 200; ++t) tickAt(t);
    EXPECT_EQ(fakes.diskSpace->queries.load(), atStart + 1);  // none while paused
    recorder->resume();
    fakes.diskSpace->answer = DiskSpaceSnapshot{25'000'000, true};
    // More than 30 s have passed since the check at 131, so the first tick after the pause is due
    // at once.
    tickAt(201);
    EXPECT_EQ(fakes.diskSpace->queries.load(), atStart + 2);
    for (int t = 202; t <= 400; ++t) tickAt(t);
    // Both warnings went out: no further queries.
    EXPECT_EQ(fakes.diskSpace->queries.load(), atStart + 2);
    const Events low = eventsWithCode(7);
    ASSERT_EQ(low.size(), 2u);
    // Only the beginning is compared, because the minutes that follow depend on the bit rate.
    EXPECT_EQ(low[0].second.rfind("midRecording|", 0), 0u);
    // The system's own flag is a separate warning. The budget warning, already sent at 131, is not
    // repeated although the space is still short.
    EXPECT_EQ(low[1].second, "systemLowSpace|midRecording");
    EXPECT_TRUE(lines.contains("[ScreenRecorder] the system reports the recording volume is low on space"));
}

TEST_F(Watched, HalfAMillionBytesASecondGetTheStartAndMidRecordingWarnings) {
    fake::CapturedLog lines;
    // The recorder's budget is its video rate plus the system audio; the free
    // space is picked so that 3,000 s and then 500 s of recording fit.
    const int64_t budgetBits =
        videoBitRate(videoDimensions(640, 360, 2.0, 2560), RecordingQuality::Balanced) + kSystemAudioBitRate;
    // The budget is in bits per second, hence the division by 8 to get bytes. Room for 3,000 s
    // gives 50 minutes in the warning, and 500 s gives 8.
    fakes.diskSpace->answer = DiskSpaceSnapshot{budgetBits * 3'000 / 8, false};
    startAt(100);
    EXPECT_EQ(eventsWithCode(7), (Events{{7, "atStart|50"}}));
    fakes.diskSpace->answer = DiskSpaceSnapshot{budgetBits * 500 / 8, false};
    tickAt(101);
    tickAt(131);
    // Another 30 s have gone by here and again at 191; the unchanged shortage must not be
    // announced again.
    tickAt(161);
    tickAt(191);
    EXPECT_EQ(eventsWithCode(7), (Events{{7, "atStart|50"}, {7, "midRecording|8"}}));
    EXPECT_TRUE(lines.contains("[ScreenRecorder] the recording volume has about 500 s of space left"));

    DiskSpaceMonitor monitor;
    // 250,000,000 bytes at 500,000 bytes a second last 500 s. The monitor remembers that it
    // warned, so the same reading gives nothing the second time.
    auto warnings = monitor.decide(DiskSpaceSnapshot{250'000'000, false}, 500'000);
    EXPECT_EQ(warnings.secondsLeft, 500.0);
    EXPECT_FALSE(monitor.decide(DiskSpaceSnapshot{250'000'000, false}, 500'000).secondsLeft);
    EXPECT_FALSE(DiskSpaceMonitor{}.decide(std::nullopt, 500'000).secondsLeft);  // unreadable: nothing
}

TEST_F(Watched, FiftyRefusedMicrophoneBuffersInARowAreReportedOnce) {
    fake::CapturedLog lines;
    withMicrophone();
    startAt(100);
    // With system audio on, the inputs are video, system audio and microphone, in that order.
    FakeWriterInput& micInput = *fakes.assetWriters->last->inputs.at(2);
    double t = 100;
    auto micBuffers = [&](int n, bool refused) {
        micInput.refuseAppends = refused;
        // The time is shared between calls and moves 10 ms per buffer, since the writer turns down
        // a buffer that is not later than the track's last.
        for (int i = 0; i < n; ++i, t += 0.01) microphone->onSample(watchedAudioAt(t, 1));
    };
    micBuffers(49, true);
    // One accepted buffer restarts the count, so the 98 refusals around it make two runs of 49 and
    // no report. The next refusal completes a run of 50, and the 200 after it add nothing.
    micBuffers(1, false);
    micBuffers(49, true);
    EXPECT_TRUE(eventsWithCode(5).empty());
    micBuffers(1, true);
    micBuffers(200, true);
    EXPECT_EQ(eventsWithCode(5), (Events{{5, "runtimeError|the writer refused the microphone buffers"}}));
    EXPECT_TRUE(lines.contains("[ScreenRecorder] mic sample refused by the writer; the mic track may be incomplete"));
}

TEST_F(Watched, MicrophoneBuffersAreRetimedFromTheMicClockAndLossesReportedOncePerClass) {
    auto mic = std::make_unique<ShiftedMicrophone>();
    ShiftedMicrophone* shifted = mic.get();
    shifted->micClock = std::make_shared<ShiftedClock>(secondsAt(1000));
    // The capture claims to have fallen back to the default device, which makes the start itself
    // produce the first microphone event.
    shifted->inner.startAnswer = MicStartOutcome{true};
    fakes.microphones->next.reset();
    // Hands out its one capture by moving it, so a second makeCapture would return null.
    struct OneMicrophone final : MicrophoneSystem {
        std::unique_ptr<MicrophoneCapture> mic;
        std::vector<AudioInputDevice> inputDevices() override { return {}; }
        std::unique_ptr<MicrophoneCapture> makeCapture() override { return std::move(mic); }
    };
    auto microphones = std::make_shared<OneMicrophone>();
    microphones->mic = std::move(mic);
    CapturePlatform platform = fakes.platform();
    platform.microphones = microphones;
    // Replaces the recorder from SetUp, which was created with the original microphones.
    recorder = ScreenRecorder::create(log.callbacks(), platform);
    request.micDeviceUid = "usb-9";
    startAt(1100);
    // Opens the writer's session at 1,100 s, so that the microphone buffer below is not the first
    // sample.
    systemAudioAt(1100);
    fakes.clock->set(secondsAt(1150));
    recorder->pause();
    fakes.clock->set(secondsAt(1160));
    recorder->resume();
    // Captured at 170 s on the microphone's clock: 1,170 s host time, 10 s of it paused.
    shifted->inner.onSample(watchedAudioAt(170, 1));
    {
        // The 10 s pause is taken off the host time: 170 + 1,000 - 10 = 1,160 s.
        FakeWriterInput& micInput = *fakes.assetWriters->last->inputs.at(2);
        std::lock_guard<std::mutex> lock(micInput.mutex);
        EXPECT_EQ(micInput.appended, (std::vector<MediaTime>{secondsAt(1160)}));
    }
    shifted->inner.onFailure("disconnected", "USB Microphone");
    shifted->inner.onFailure("stopped", "the capture session stopped running");
    // The fallback and the loss are separate classes and get one report each. The stop is a second
    // loss after the disconnection, so it is swallowed.
    EXPECT_EQ(eventsWithCode(5),
              (Events{{5, "fallbackDefault|requested device usb-9 not found"}, {5, "disconnected|USB Microphone"}}));
}
