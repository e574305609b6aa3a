// The recorder's sample paths, pause clock, media time, start checks and
// finalisation, over the fake platform with a manual host clock.
#include <fstream>

#include <gtest/gtest.h>

#include "abi/engine_environment.h"
#include "core/screen_recorder.h"
#include "event_recorder.h"
#include "media_test_support.h"
#include "platform/fake/fake_services.h"
#include "vt_capture_engine.h"

using namespace vt::capture;
using namespace vt::capture::fake;
using vt::capture::testing::EventLog;

namespace {

using Events = std::vector<std::pair<int32_t, std::string>>;

MediaTime seconds(double s) { return MediaTime::fromSeconds(s); }

// Builds a frame that carries only a presentation time; the other two timing fields stay invalid.
// The status flag is set, since a frame without a status is not written.
MediaSample routedFrameAt(double s, FrameStatus status = FrameStatus::Complete) {
    MediaSample sample;
    sample.image = PixelBuffer::makeNv12(16, 16);
    sample.timing = SampleTiming{MediaTime::invalid(), seconds(s), MediaTime::invalid()};
    sample.hasFrameStatus = true;
    sample.frameStatus = status;
    return sample;
}

MediaSample routedAudioAt(double s) { return vt::capture::testing::sineBuffer(2, 0, 480, 440, seconds(s)); }

// Each test drives a recorder over fake services: set the clock, deliver samples, then compare
// what the fake writer's inputs received. Track 0 is video, track 1 the system audio when it is
// requested, and a microphone comes after them.
struct Recording : ::testing::Test {
    FakePlatform fakes;
    EventLog log;
    std::shared_ptr<ScreenRecorder> recorder;
    RecorderStartRequest request;

    void SetUp() override {
        ShareableContent content;
        content.displays = {{7, 640, 360, {0, 0, 640, 360}, std::nullopt}};
        fakes.captureSource->contentAnswer = content;
        // The fake writer creates a real file at the output path, which lets a test see whether
        // the recorder removes it. Kept writers can still be inspected after the stop.
        fakes.assetWriters->touchFiles = true;
        fakes.assetWriters->keepWriters = true;
        request.sourceId = 7;
        request.captureSystemAudio = true;
        request.outputPath = vt::capture::testing::tempPath(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".mov");
        ::unlink(request.outputPath.c_str());
        recorder = ScreenRecorder::create(log.callbacks(), fakes.platform());
    }
    // Runs after tests that have already stopped, and twice in a test that calls it itself, so a
    // repeated stop and disarm must do no harm.
    void TearDown() override {
        recorder->stop();
        recorder->disarmEvents();
        ::unlink(request.outputPath.c_str());
    }
    // The clock is set before the start, so the recording begins at a known host time. start
    // answers with a failure or nothing, hence the ASSERT_FALSE.
    void startAt(double s) {
        fakes.clock->set(seconds(s));
        ASSERT_FALSE(recorder->start(request));
    }
    void at(double s) { fakes.clock->set(seconds(s)); }
    // Draining makes delivery synchronous: the sample has been handled when this returns. It needs
    // a started recorder, because the stream is created by the start.
    void deliver(StreamOutputType type, const MediaSample& sample) {
        fakes.captureSource->lastStream->deliver(type, sample);
        fakes.captureSource->lastStream->drainOutputs();
    }
    FakeWriterInput& input(size_t track) { return *fakes.assetWriters->last->inputs.at(track); }
    // Returns a copy made under the input's lock, so the comparison does not race with an append.
    std::vector<MediaTime> written(size_t track) {
        std::lock_guard<std::mutex> lock(input(track).mutex);
        return input(track).appended;
    }
    // Waits for the utility queue first and the event queue second, so that an event posted by
    // work on the first is also in the snapshot.
    Events events() {
        ScreenRecorder::utilityQueue().sync([] {});
        recorder->events().queue().sync([] {});
        return log.snapshot();
    }
};

}  // namespace

TEST_F(Recording, PausesAreCutFromTheTimelineOfEveryLaterSample) {
    startAt(90);
    deliver(StreamOutputType::Screen, routedFrameAt(90));
    at(100);
    recorder->pause();
    // If this second pause moved the pause start to 115, the offset after the resume would be 15 s
    // and the frame of 131 s would land at 116 s.
    at(115);
    recorder->pause();                                      // a pause while paused changes nothing
    deliver(StreamOutputType::Screen, routedFrameAt(110));  // handled while paused: dropped
    deliver(StreamOutputType::Audio, routedAudioAt(110));
    at(130);
    recorder->resume();
    deliver(StreamOutputType::Screen, routedFrameAt(131));
    // The pause ran from 100 to 130 s, so 30 s are taken off the later frame: 131 becomes 101. The
    // first frame keeps its time.
    EXPECT_EQ(written(0), (std::vector<MediaTime>{seconds(90), seconds(101)}));
    EXPECT_TRUE(written(1).empty());

    at(140);
    recorder->resume();  // no pause: the offset stays
    recorder->pause();
    at(145);
    recorder->resume();
    // The offset adds up over pauses: 30 s from the first and 5 s from the one between 140 and 145
    // s. The audio at 146 s is therefore written at 111 s.
    EXPECT_EQ(recorder->pauseClock().pausedOffset, seconds(35));
    EXPECT_FALSE(recorder->pauseClock().isPaused);
    deliver(StreamOutputType::Audio, routedAudioAt(146));
    EXPECT_EQ(written(1), (std::vector<MediaTime>{seconds(111)}));
}

TEST_F(Recording, MediaTimeStandsStillWhilePausedAndStaysWithinTheAudioSlack) {
    startAt(10);
    // The clock alone does not move media time. Until a sample has been written the answer is 0,
    // although the start was 2 s ago.
    EXPECT_EQ(recorder->mediaTimeMs(seconds(12)), 0);  // nothing reached the writer yet
    deliver(StreamOutputType::Screen, routedFrameAt(10));
    deliver(StreamOutputType::Audio, routedAudioAt(10));
    deliver(StreamOutputType::Audio, routedAudioAt(60));
    // The last audio buffer starts 50 s into the recording; the clock says 60 s.
    EXPECT_EQ(recorder->mediaTimeMs(seconds(70)), 52'000);
    // Media time is the smaller of the clock's time and the last audio start plus 2 s of slack.
    // Above, 60 s was held to 50 + 2 = 52 s; here the clock's 51 s is below that limit and counts.
    EXPECT_EQ(recorder->mediaTimeMs(seconds(61)), 51'000);
    at(61);
    recorder->pause();
    // The pause start at 61 s replaces the time asked about, so the answer stays at 61 - 10 = 51 s
    // however late the question comes.
    EXPECT_EQ(recorder->mediaTimeMs(seconds(200)), 51'000);
}

// With no audio track there is no slack to limit the answer: 70 - 10 gives the full 60 s, where
// the test above is held to 52 s.
TEST_F(Recording, WithoutAudioTheMediaTimeFollowsTheClock) {
    request.captureSystemAudio = false;
    startAt(10);
    deliver(StreamOutputType::Screen, routedFrameAt(10));
    EXPECT_EQ(recorder->mediaTimeMs(seconds(70)), 60'000);
}

TEST_F(Recording, OnlyCompleteOrStartedFramesAreWrittenAndKeptForTheTail) {
    request.captureSystemAudio = false;
    startAt(10);
    struct Row {
        FrameStatus status;
        bool hasStatus;
        bool written;
    };
    double t = 10;
    std::vector<MediaTime> expected;
    // The seven rows are delivered at 10 to 16 s. Only the first and last are written; the frame
    // at 15 s is Complete but carries no status, which is enough to refuse it.
    for (const Row& row : {Row{FrameStatus::Started, true, true}, Row{FrameStatus::Idle, true, false},
                           Row{FrameStatus::Blank, true, false}, Row{FrameStatus::Suspended, true, false},
                           Row{FrameStatus::Stopped, true, false}, Row{FrameStatus::Complete, false, false},
                           Row{FrameStatus::Complete, true, true}}) {
        MediaSample frame = routedFrameAt(t, row.status);
        frame.hasFrameStatus = row.hasStatus;
        deliver(StreamOutputType::Screen, frame);
        if (row.written) expected.push_back(seconds(t));
        t += 1;
    }
    deliver(StreamOutputType::Screen, routedFrameAt(30, FrameStatus::Idle));
    EXPECT_EQ(written(0), expected);
    // The tail repeats the last written frame (16 s), not the idle one, up to the stop.
    at(40);
    const RecorderFinishOutcome outcome = recorder->stop();
    expected.push_back(seconds(40));
    EXPECT_EQ(written(0), expected);
    // The duration runs from the first written frame at 10 s to the tail at 40 s. The media time
    // asked for afterwards stays at this value and no longer follows the clock.
    EXPECT_EQ(outcome.durationMs, 30'000);
    EXPECT_EQ(recorder->mediaTimeMs(seconds(99)), 30'000);
}

TEST_F(Recording, TheTailFrameEndsWithinTheAudioSlackOrAtThePauseStart) {
    struct Case {
        const char* name;
        bool pausedAtStop;
        double stopAt, expectedTail;
    };
    // In both rows the last audio starts at 22 s, so the tail may reach 24 s at most. The first
    // row stops at 60 s and is held to 24; the second paused at 23 s, which is earlier and wins.
    for (const Case& c :
         {Case{"audio stopped 38 s before the stop", false, 60, 24}, Case{"stopped while paused", true, 30, 23}}) {
        SCOPED_TRACE(c.name);
        // Gives each row a fresh recorder and an unlinked file. The framework has already run this
        // once before the test body, so it must be repeatable.
        SetUp();
        startAt(10);
        deliver(StreamOutputType::Screen, routedFrameAt(10));
        deliver(StreamOutputType::Audio, routedAudioAt(20));
        deliver(StreamOutputType::Audio, routedAudioAt(22));
        if (c.pausedAtStop) {
            at(23);
            recorder->pause();
        }
        at(c.stopAt);
        recorder->stop();
        EXPECT_EQ(written(0), (std::vector<MediaTime>{seconds(10), seconds(c.expectedTail)}));
        // The writer's session has to end exactly at the tail frame, so that the file is no longer
        // than its video.
        EXPECT_EQ(fakes.assetWriters->last->sessionEnd, seconds(c.expectedTail));
        TearDown();
    }
}

TEST_F(Recording, AStopWithoutAnySampleLeavesNoFileAndAnEmptyOutcome) {
    { std::ofstream(request.outputPath + ".other") << "x"; }
    startAt(10);
    deliver(StreamOutputType::Screen, routedFrameAt(10, FrameStatus::Idle));
    // The file exists while recording, which gives the check after the stop its meaning: the
    // recorder removes a file that never received a sample.
    ASSERT_EQ(::access(request.outputPath.c_str(), F_OK), 0);
    at(20);
    const RecorderFinishOutcome outcome = recorder->stop();
    EXPECT_EQ(outcome.durationMs, 0);
    EXPECT_TRUE(outcome.settled);
    EXPECT_EQ(outcome.dropped.video + outcome.dropped.systemAudio + outcome.dropped.microphone, 0);
    EXPECT_NE(::access(request.outputPath.c_str(), F_OK), 0);
    EXPECT_EQ(recorder->mediaTimeMs(seconds(30)), 0);
    // A second finalisation, with or without a reason, answers the first and sends nothing.
    EXPECT_EQ(recorder->finalize(std::string("late"), false).durationMs, 0);
    // Just the start (1) and the one finalisation (4) are reported. The idle frame adds nothing,
    // and the late reason does not produce a stop event (2).
    EXPECT_EQ(events(), (Events{{1, ""}, {4, ""}}));
    ::unlink((request.outputPath + ".other").c_str());
}

// Free space decides between refusing the start, warning and saying nothing. Below 524,288,000
// bytes the start fails and sends no event; from there on it succeeds, and a warning follows when
// less than an hour of recording fits.
TEST_F(Recording, TheStartChecksTheVolumeAndWarnsInOrder) {
    // 2 channels at 192 kbit/s plus a 640x360 video at the floor of 1.5 Mbit/s,
    // plus 96 kbit/s for the requested microphone: 223,500 bytes per second.
    const int64_t perSecond = (1'500'000 + 192'000 + 96'000) / 8;
    struct Case {
        const char* name;
        std::optional<DiskSpaceSnapshot> space;
        std::optional<StartFailure::Kind> failure;
        Events expected;
    };
    // The number in a warning is whole minutes, rounded down: 524,288,000 / 223,500 is about 2,345
    // s, hence 39, and 3,599 s gives 59. At 3,600 s there is no warning. When the system itself
    // reports low space, that one warning replaces the estimate.
    const Case cases[] = {
        {"less than 500 MiB", DiskSpaceSnapshot{524'287'999, false}, StartFailure::Kind::LowDisk, {}},
        {"exactly 500 MiB, under an hour",
         DiskSpaceSnapshot{524'288'000, false},
         std::nullopt,
         {{1, ""}, {5, "unavailable|no microphone capture available"}, {7, "atStart|39"}}},
        {"3,599 s left",
         DiskSpaceSnapshot{perSecond * 3'599, false},
         std::nullopt,
         {{1, ""}, {5, "unavailable|no microphone capture available"}, {7, "atStart|59"}}},
        {"3,600 s left",
         DiskSpaceSnapshot{perSecond * 3'600, false},
         std::nullopt,
         {{1, ""}, {5, "unavailable|no microphone capture available"}}},
        {"the system says low, with under an hour left too",
         DiskSpaceSnapshot{524'288'000, true},
         std::nullopt,
         {{1, ""}, {5, "unavailable|no microphone capture available"}, {7, "systemLowSpace|atStart"}}},
        {"no snapshot", std::nullopt, std::nullopt, {{1, ""}, {5, "unavailable|no microphone capture available"}}},
    };
    CapturedLog lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.diskSpace->answer = c.space;
        fakes.microphones->next.reset();
        // Returning no capture at all is the plainest way for a microphone to be unavailable. The
        // recording still starts and reports event 5, ahead of any disk warning.
        struct NoMicrophones final : MicrophoneSystem {
            std::vector<AudioInputDevice> inputDevices() override { return {}; }
            std::unique_ptr<MicrophoneCapture> makeCapture() override { return nullptr; }
        };
        CapturePlatform platform = fakes.platform();
        platform.microphones = std::make_shared<NoMicrophones>();
        EventLog events;
        recorder = ScreenRecorder::create(events.callbacks(), platform);
        // An empty identifier still requests a microphone, without naming a device. Its 96 kbit/s
        // therefore count in the estimate although no capture can be made.
        request.micDeviceUid = "";
        auto failure = recorder->start(request);
        EXPECT_EQ(failure ? std::optional(failure->kind) : std::nullopt, c.failure);
        recorder->stop();
        // The snapshot below is taken without waiting on the queues, so it relies on the events
        // having arrived once stop and disarmEvents have returned.
        recorder->disarmEvents();
        Events seen = events.snapshot();
        // A failed start sends nothing, not even a finalisation, so there may be no last event to
        // remove.
        if (!seen.empty()) seen.pop_back();  // the finalisation's own
        EXPECT_EQ(seen, c.expected);
    }
    EXPECT_TRUE(lines.contains("[ScreenRecorder] could not read the free space on the recording volume"));
    EXPECT_TRUE(lines.contains(
        "[ScreenRecorder] mic capture unavailable, recording without it: no microphone capture available"));
}

TEST_F(Recording, MicrophoneOutcomesAtStartNeverFailIt) {
    struct Case {
        Expected<MicStartOutcome, MicStartFailure> answer;
        std::optional<std::string> report;
        size_t tracks;
    };
    // A denied or missing microphone leaves two tracks, video and system audio. A fallback to the
    // default device still gives the third track but is reported; only the device asked for starts
    // without a report.
    const Case cases[] = {
        {MicStartFailure{MicStartError::AccessDenied, std::nullopt}, "denied|microphone access was not granted", 2},
        {MicStartFailure{MicStartError::DeviceNotFound, std::nullopt}, "unavailable|deviceNotFound", 2},
        {MicStartOutcome{true}, "fallbackDefault|requested device usb-7 not found", 3},
        {MicStartOutcome{false}, std::nullopt, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report.value_or("started as asked"));
        auto mic = std::make_unique<FakeMicrophoneCapture>();
        mic->startAnswer = c.answer;
        // The capture is handed over to the fake, so every row needs a new one with its own
        // answer.
        fakes.microphones->next = std::move(mic);
        EventLog events;
        recorder = ScreenRecorder::create(events.callbacks(), fakes.platform());
        request.micDeviceUid = "usb-7";
        ASSERT_FALSE(recorder->start(request));
        EXPECT_EQ(fakes.assetWriters->last->inputs.size(), c.tracks);
        recorder->stop();
        recorder->disarmEvents();
        // The order matters: the start is announced first, then the microphone report if there is
        // one, then the finalisation.
        Events expected{{1, ""}};
        if (c.report) expected.emplace_back(5, *c.report);
        expected.emplace_back(4, "");
        EXPECT_EQ(events.snapshot(), expected);
    }
}

TEST_F(Recording, TheDisplaySleepAssertionIsHeldUntilTheFinalisation) {
    startAt(10);
    ASSERT_EQ(fakes.power->held.size(), 1u);
    recorder->stop();
    EXPECT_TRUE(fakes.power->held.empty());

    // A refused assertion is only logged. The start must still succeed, because recording does not
    // depend on keeping the display awake.
    fakes.power->refusal = -536870199;
    CapturedLog lines;
    recorder = ScreenRecorder::create(log.callbacks(), fakes.platform());
    ASSERT_FALSE(recorder->start(request));
    EXPECT_TRUE(lines.contains("[ScreenRecorder] display sleep assertion was refused (-536870199)"));
}

// Goes through the C entries over fake services. The stream ends with an error by itself, the
// recorder finalises on its own, and the caller's later stop only collects the stored outcome.
TEST(RecordingThroughTheEntries, ASystemStopIsReportedOnceAndTheLaterStopAnswersItsOutcome) {
    FakePlatform fakes;
    ShareableContent content;
    content.displays = {{3, 320, 200, {0, 0, 320, 200}, std::nullopt}};
    fakes.captureSource->contentAnswer = content;
    setEngineEnvironment(engineEnvironmentOver(fakes.platform()));
    // These are static because the callback is converted to a plain function pointer and cannot
    // capture. Statics outlive one run of the test, so the list is cleared first.
    static std::mutex mutex;
    static Events seen;
    seen.clear();
    auto onEvent = [](void*, int32_t code, const char* message) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(code, message);
    };
    const std::string path = vt::capture::testing::tempPath("system-stop.mov");
    ASSERT_EQ(
        vt_screen_recorder_start(
            nullptr, VT_SOURCE_DISPLAY, 3, 1, 1, nullptr, path.c_str(), onEvent,
            [](void*, int32_t, const float*, intptr_t) {}, [](void*, const uint8_t*, intptr_t, uint32_t, uint32_t) {}),
        0);
    fakes.clock->advance(seconds(1));
    fakes.captureSource->lastStream->deliver(StreamOutputType::Screen, routedFrameAt(2));
    fakes.captureSource->lastStream->drainOutputs();
    fakes.clock->advance(seconds(3));
    fakes.captureSource->lastStream->stopWithError(PlatformError{kCaptureStreamErrorDomain, -3817, "stopped"});
    // The finalisation caused by the stream error runs on the utility queue; without this wait the
    // stop below could come before it.
    ScreenRecorder::utilityQueue().sync([] {});
    // Preset to values a successful stop does not give, so the checks below prove that the outcome
    // was written.
    double duration = -1;
    int32_t settled = -1;
    uint64_t dropped[3] = {9, 9, 9};
    EXPECT_EQ(vt_screen_recorder_stop(&duration, &settled, dropped), 0);
    // The frame stamped 2 s begins the recording, so 3,000 ms puts its end at 5 s on the host
    // clock, the moment the stream stopped.
    EXPECT_EQ(duration, 3'000);
    EXPECT_EQ(settled, 1);
    // The outcome is handed out once. With it collected there is nothing left to stop, and the
    // entry answers -1.
    EXPECT_EQ(vt_screen_recorder_stop(&duration, &settled, dropped), -1);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The error is reported before the finalisation, and neither of the two stop calls adds a
        // second 4.
        EXPECT_EQ(seen, (Events{{1, ""}, {2, "userStopped|VtCaptureStream:-3817"}, {4, ""}}));
    }
    // The environment is global and refers to this test's fakes, so it must not stay in place for
    // the next test.
    resetEngineEnvironment();
}
