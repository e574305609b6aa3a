/*
 * Drives a RecorderWriter over a scripted asset writer and checks which samples it accepts, which
 * it counts as dropped and how a recording ends. Samples come from two small helpers, go in
 * through the append calls and are judged by the writer's own times and counts and by the state of
 * the fake inputs. A session has to be open before video is taken, and finish then measures from
 * the session start to the end of the last accepted sample.
 */
#include <gtest/gtest.h>

#include "core/recorder_writer.h"
#include "platform/fake/fake_services.h"

using namespace vt::capture;
using namespace vt::capture::fake;

namespace {

// The duration is set apart from the 480 frames, so a test can pass a buffer with sound but no
// usable length. The default of 0.01 s fits 480 frames at 48 kHz.
MediaSample audioAt(double seconds, double durationSeconds = 0.01) {
    auto data = std::make_shared<AudioData>();
    data->channels = 1;
    data->frames = 480;
    data->samples.assign(480, 0.0f);
    MediaSample s;
    s.audio = data;
    s.timing = SampleTiming{MediaTime::fromSeconds(durationSeconds), MediaTime::fromSeconds(seconds), MediaTime()};
    return s;
}

// Carries no duration, so a frame extends the recording to its start time and no further.
MediaSample frameAt(double seconds) {
    MediaSample s;
    s.image = PixelBuffer::makeNv12(16, 16);
    s.timing = SampleTiming{MediaTime(), MediaTime::fromSeconds(seconds), MediaTime()};
    return s;
}

// The host clock is manual, but waits for the writer take real time; the shrunk timings keep them
// short.
struct WriterFixture : ::testing::Test {
    FakeAssetWriterFactory factory;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    EngineTimings timings = FakePlatform::shrunkTimings();

    std::shared_ptr<RecorderWriter> make(bool systemAudio = true, bool mic = true) {
        auto created = RecorderWriter::create(factory, "/nowhere/movie.mov", VideoDimensions{1920, 1080},
                                              RecordingQuality::Balanced, systemAudio, mic, clock, timings);
        EXPECT_TRUE(created.ok());
        return created.ok() ? created.value() : nullptr;
    }
    // Index 0 is video, 1 system audio and 2 the microphone when both audio tracks are on; at()
    // throws for a track that was not made.
    FakeWriterInput& input(size_t i) { return *factory.last->inputs.at(i); }
};

}  // namespace

TEST_F(WriterFixture, SetsUpTracksInOrderWithTheirSettings) {
    auto writer = make();
    FakeAssetWriter& asset = *factory.last;
    EXPECT_EQ(asset.options.movieFragmentInterval, milliseconds(2'000));
    EXPECT_FALSE(asset.options.shouldOptimizeForNetworkUse);
    ASSERT_EQ(asset.inputs.size(), 3u);
    const auto& video = std::get<VideoTrackSettings>(input(0).settings);
    EXPECT_EQ(video.width, 1920);
    // This is 1.5 times the 2,073,600 pixels of a 1920 by 1080 frame.
    EXPECT_EQ(video.averageBitRate, 3'110'400);
    EXPECT_FALSE(video.allowFrameReordering);
    const auto& system = std::get<AudioTrackSettings>(input(1).settings);
    EXPECT_EQ(system.channels, 2);
    EXPECT_EQ(system.bitRate, 192'000);
    const auto& mic = std::get<AudioTrackSettings>(input(2).settings);
    EXPECT_EQ(mic.channels, 1);
    EXPECT_EQ(mic.bitRate, 96'000);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(input(i).realTime);
    EXPECT_EQ(asset.status(), AssetWriterStatus::Writing);
}

TEST_F(WriterFixture, CreationErrorsTellWhetherTheWriterMadeTheFile) {
    factory.script.createError = PlatformError{"POSIX", EEXIST, "exists"};
    auto refused =
        RecorderWriter::create(factory, "/x.mov", {2, 2}, RecordingQuality::Smaller, false, false, clock, timings);
    ASSERT_FALSE(refused.ok());
    // The platform's error for a writer that could not be created is passed on as it is. The two
    // failures below happen once a writer exists and carry the engine's own error type.
    EXPECT_FALSE(refused.error().isRecorderWriterError);

    // The script is reset between the cases; otherwise the earlier failure would come first and
    // hide the next one.
    factory.script = FakeWriterScript{};
    factory.script.refuseInputs = true;
    auto noInput =
        RecorderWriter::create(factory, "/x.mov", {2, 2}, RecordingQuality::Smaller, false, false, clock, timings);
    ASSERT_FALSE(noInput.ok());
    EXPECT_TRUE(noInput.error().isRecorderWriterError);
    EXPECT_EQ(noInput.error().writerError.kind, RecorderWriterError::Kind::CannotAddInput);

    factory.script = FakeWriterScript{};
    factory.script.startWritingFails = true;
    auto notWriting =
        RecorderWriter::create(factory, "/x.mov", {2, 2}, RecordingQuality::Smaller, false, false, clock, timings);
    ASSERT_FALSE(notWriting.ok());
    EXPECT_EQ(notWriting.error().writerError.kind, RecorderWriterError::Kind::WriterFailed);
    // Without an error of the platform's own, the engine's own writer-failed error stands in.
    EXPECT_EQ(notWriting.error().writerError.asPlatformError().domain, kRecorderWriterErrorDomain);
}

TEST_F(WriterFixture, TheFirstSampleOfAnyTrackStartsTheSessionAndEarlierOnesAreRefusedUncounted) {
    auto writer = make();
    EXPECT_FALSE(writer->appendVideo(frameAt(9.0), true));  // no session yet: not counted
    // Audio opens the session at its own time, which the video frame before it could not do.
    EXPECT_TRUE(writer->appendMic(audioAt(10.0)));
    EXPECT_EQ(writer->sessionStartTime(), MediaTime::fromSeconds(10.0));
    EXPECT_EQ(factory.last->sessionStarts.load(), 1);
    // Lies before the session start at 10.0, so it is refused, and the zero counts below show that
    // this is no drop.
    EXPECT_FALSE(writer->appendSystemAudio(audioAt(9.98)));
    EXPECT_FALSE(writer->appendMic(audioAt(10.0)));  // not later than the track's last
    EXPECT_TRUE(writer->appendVideo(frameAt(10.02), true));
    EXPECT_FALSE(writer->appendVideo(frameAt(10.02), true));
    EXPECT_EQ(writer->droppedCounts().video, 0);
    EXPECT_EQ(writer->droppedCounts().systemAudio, 0);
    // The frame at 10.02 is later than the end of the microphone buffer at 10.01. The audio time
    // beneath is the start of that buffer, not its end.
    EXPECT_EQ(writer->latestOverallTime(), MediaTime::fromSeconds(10.02));
    EXPECT_EQ(writer->latestAudioTime(), MediaTime::fromSeconds(10.0));
    // A buffer without a usable duration moves the overall time to its start only.
    EXPECT_TRUE(writer->appendSystemAudio(audioAt(10.5, 0)));
    EXPECT_EQ(writer->latestOverallTime(), MediaTime::fromSeconds(10.5));
    EXPECT_EQ(writer->appendHostTimes().systemAudio, clock->now());
}

TEST_F(WriterFixture, CountsOnlySamplesTheInputDidNotTake) {
    auto writer = make();
    ASSERT_TRUE(writer->appendSystemAudio(audioAt(1.0)));
    input(0).ready = false;
    // The flag decides whether a frame the input was not ready for is counted: of the two refused
    // here, only the second is.
    EXPECT_FALSE(writer->appendVideo(frameAt(1.1), false));
    EXPECT_FALSE(writer->appendVideo(frameAt(1.2), true));
    EXPECT_EQ(writer->droppedCounts().video, 1);
    // Audio waits a little for a busy input...
    input(1).notReadyChecks = timings.audioAppendAttempts - 1;
    // Busy for all checks but the last, so the buffer gets in on the final attempt. With one more
    // busy check, the next buffer is dropped and counted.
    EXPECT_TRUE(writer->appendSystemAudio(audioAt(1.1)));
    // ...but not forever, and a refusal ends the wait at once.
    input(1).notReadyChecks = timings.audioAppendAttempts;
    EXPECT_FALSE(writer->appendSystemAudio(audioAt(1.2)));
    input(2).refuseAppends = true;
    EXPECT_FALSE(writer->appendMic(audioAt(1.3)));
    const DroppedSampleCounts dropped = writer->droppedCounts();
    EXPECT_EQ(dropped.systemAudio, 1);
    EXPECT_EQ(dropped.microphone, 1);

    CapturedLog log;
    const RecorderFinishOutcome outcome = writer->finish();
    EXPECT_TRUE(outcome.settled);
    EXPECT_NEAR(outcome.durationMs, 110, 1e-6);  // 1.0 s to the end of the buffer at 1.1 s
    // The whole log is compared, so the counts must come out as exactly one line.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"[RecorderWriter] dropped samples (video: 1, system audio: 1, microphone: 1)"});
}

TEST_F(WriterFixture, FinishWithoutASessionCancelsAndReportsNothing) {
    auto writer = make();
    const RecorderFinishOutcome outcome = writer->finish();
    // No sample was accepted, so there is nothing to finish and the file is cancelled, which still
    // counts as settled.
    EXPECT_EQ(factory.last->status(), AssetWriterStatus::Cancelled);
    EXPECT_EQ(outcome.durationMs, 0);
    EXPECT_TRUE(outcome.settled);
}

TEST_F(WriterFixture, AFinishThatNeverCompletesIsReportedUnsettledWithinItsBound) {
    // Set on the factory before make, because the writer is created there.
    factory.script.finishScript = AnswerScript{AnswerMode::Never};
    auto writer = make(false, false);
    // Video does not open a session by itself, so it is opened by hand at 2 s. The frame at 4.5 s
    // has no length, which makes the duration 2,500 ms.
    writer->startSessionIfNeeded(MediaTime::fromSeconds(2));
    ASSERT_TRUE(writer->appendVideo(frameAt(4.5), true));
    CapturedLog log;
    const auto began = std::chrono::steady_clock::now();
    const RecorderFinishOutcome outcome = writer->finish();
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_FALSE(outcome.settled);
    EXPECT_NEAR(outcome.durationMs, 2500, 1e-6);
    EXPECT_EQ(factory.last->sessionEnd, MediaTime::fromSeconds(4.5));
    EXPECT_TRUE(input(0).finished);
    EXPECT_TRUE(log.contains("[RecorderWriter] finishWriting timed out; fragments remain playable"));
    // Measured in real time, since the manual clock stands still during the wait.
    EXPECT_LT(took, std::chrono::milliseconds(1'000));
    factory.last->held.release();  // the completion finally arrives: harmless
}

TEST_F(WriterFixture, AFailedWriterIsSettledWithItsCounts) {
    auto writer = make();
    ASSERT_TRUE(writer->appendSystemAudio(audioAt(1.0)));
    input(0).ready = false;
    writer->appendVideo(frameAt(1.1), true);
    // Fails without a platform error, so the error reported must come from the writer's own
    // domain.
    factory.last->fail(std::nullopt);
    EXPECT_TRUE(writer->hasFailed());
    EXPECT_EQ(writer->failureError().domain, kRecorderWriterErrorDomain);
    const RecorderFinishOutcome outcome = writer->finish();
    EXPECT_TRUE(outcome.settled);
    // The accepted audio no longer counts towards a duration once the writer has failed, but the
    // dropped frame is still reported.
    EXPECT_EQ(outcome.durationMs, 0);
    EXPECT_EQ(outcome.dropped.video, 1);
}
