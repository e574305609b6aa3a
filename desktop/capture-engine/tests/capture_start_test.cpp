/*
 * Drives the start and the end of a screen recording against fake platform services. The first
 * tests call the two waiting helpers directly, one asking for shareable content and one starting a
 * stream, each with a time limit. The rest go through ScreenRecorder: a start looks up the source,
 * creates a writer and starts the stream, and a scripted fake breaks one of these steps. The tests
 * then compare the returned failure, the events in the log and what is left at the output path.
 * Events arrive through queues, so tests drain these before they read the log.
 */
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/capture_start.h"
#include "core/screen_recorder.h"
#include "event_recorder.h"
#include "media_test_support.h"
#include "platform/fake/fake_services.h"

using namespace vt::capture;
using namespace vt::capture::fake;
using vt::capture::testing::EventLog;

namespace {

ShareableContent oneDisplay() {
    ShareableContent content;
    // The mode gives 2880 pixels across 1440 points, a scale of 2, so this display is 2880x1800
    // pixels.
    content.displays = {{7, 1440, 900, {0, 0, 1440, 900}, DisplayMode{2880, 1440}}};
    content.windows = {{42, {10, 10, 800, 600}}};
    return content;
}

}  // namespace

TEST(ShareableContent, AnswersContentErrorOrNothingWithinTheLimit) {
    FakeCaptureSource source;
    source.contentAnswer = oneDisplay();
    auto content = fetchShareableContent(source, milliseconds(100));
    ASSERT_TRUE(std::holds_alternative<ShareableContent>(content));

    source.contentAnswer = PlatformError{"Capture", -5, "no access"};
    EXPECT_TRUE(std::holds_alternative<PlatformError>(fetchShareableContent(source, milliseconds(100))));

    // With Never the fake keeps the answer in held until release, so the 20 ms limit runs out and
    // the result is NoShareableContent, not an error.
    source.contentScript = AnswerScript{AnswerMode::Never};
    EXPECT_TRUE(std::holds_alternative<NoShareableContent>(fetchShareableContent(source, milliseconds(20))));
    source.held.release();  // the answer arrives after the waiter is long gone
}

TEST(StartCapture, ACaptureThatStartsAfterTheTimeOutIsStoppedAgain) {
    auto stream = std::make_shared<FakeCaptureStream>();
    stream->startScript = AnswerScript{AnswerMode::Never};
    auto error = startCaptureWithin(stream, milliseconds(20));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, kScreenRecorderErrorDomain);
    EXPECT_EQ(error->code, -1);
    EXPECT_EQ(error->description, "startCapture timed out");
    // Nothing is running yet, so at the time-out there is nothing to stop. The stop is due only
    // when the late start comes through, and the release below triggers it before returning.
    EXPECT_EQ(stream->stopCalls.load(), 0);
    stream->held.release();  // the capture starts now, late
    EXPECT_EQ(stream->stopCalls.load(), 1);
    EXPECT_FALSE(stream->running.load());

    auto prompt = std::make_shared<FakeCaptureStream>();
    prompt->startScript = AnswerScript{AnswerMode::Delayed, milliseconds(1)};
    // An empty result means success. The answer comes after 1 ms, well within the 2 seconds, so
    // the capture must be left running.
    EXPECT_FALSE(startCaptureWithin(prompt, milliseconds(2'000)));
    EXPECT_TRUE(prompt->running.load());
}

// The log is declared before the recorder and so outlives it, which matters because the callbacks
// hold a plain pointer to the log.
struct RecorderFixture : ::testing::Test {
    FakePlatform fakes;
    EventLog log;
    std::shared_ptr<ScreenRecorder> recorder;
    RecorderStartRequest request;

    void SetUp() override {
        fakes.captureSource->contentAnswer = oneDisplay();
        // Makes the fake writers put a real file at the output path, so tests can check whether a
        // failed start removes it.
        fakes.assetWriters->touchFiles = true;
        request.kind = SourceKind::Display;
        request.sourceId = 7;
        request.captureSystemAudio = true;
        // The path carries the test's name, so two tests of this fixture do not share an output
        // file.
        request.outputPath = vt::capture::testing::tempPath(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".mov");
        recorder = ScreenRecorder::create(log.callbacks(), fakes.platform());
    }
    // Waits for work already queued on the utility queue, then for the events queue. The order
    // matters: work on the first may post events to the second.
    void drain() {
        ScreenRecorder::utilityQueue().sync([] {});
        recorder->events().queue().sync([] {});
    }
    std::vector<int32_t> codes() {
        std::vector<int32_t> out;
        for (auto& e : log.snapshot()) out.push_back(e.first);
        return out;
    }
};

TEST_F(RecorderFixture, StartsTheStreamAtTheTargetSizeAndSaysSo) {
    ASSERT_FALSE(recorder->start(request));
    const auto& stream = fakes.captureSource->lastStream;
    // The source is 2880x1800 pixels. Limiting its long side to 2560 scales both sides by 8/9,
    // which gives 2560x1600.
    EXPECT_EQ(stream->configuration.width, 2560);
    EXPECT_EQ(stream->configuration.height, 1600);
    EXPECT_TRUE(stream->configuration.capturesAudio);
    EXPECT_TRUE(stream->running.load());
    drain();
    EXPECT_EQ(log.snapshot(), (std::vector<std::pair<int32_t, std::string>>{{1, ""}}));
}

TEST_F(RecorderFixture, SourceErrorsMapToTheirFailures) {
    request.sourceId = 99;
    EXPECT_EQ(recorder->start(request)->kind, StartFailure::Kind::SourceNotFound);
    // A content request that never answers is reported like an unknown id, while the platform
    // error further down becomes Other.
    fakes.captureSource->contentScript = AnswerScript{AnswerMode::Never};
    EXPECT_EQ(recorder->start(request)->kind, StartFailure::Kind::SourceNotFound);
    fakes.captureSource->contentScript = AnswerScript{};
    fakes.captureSource->contentAnswer = PlatformError{"Capture", -1, "no content"};
    EXPECT_EQ(recorder->start(request)->kind, StartFailure::Kind::Other);
    // All three starts fail while looking for the source, before a writer exists, so no file is
    // created and no event is sent.
    EXPECT_TRUE(fakes.assetWriters->createdPaths.empty());
    drain();
    EXPECT_TRUE(log.snapshot().empty());
}

TEST_F(RecorderFixture, AnExistingFileAtThePathIsLeftAlone) {
    { std::ofstream(request.outputPath) << "someone else's movie"; }
    // The start fails instead of overwriting, and the clean-up after the failure must not delete a
    // file this recording did not create.
    auto failure = recorder->start(request);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, StartFailure::Kind::Other);
    std::ifstream in(request.outputPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's movie");
}

TEST_F(RecorderFixture, AWriterThatCannotStartIsAWriterErrorAndItsFileIsRemoved) {
    fakes.assetWriters->script.startWritingFails = true;
    auto failure = recorder->start(request);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, StartFailure::Kind::WriterSetup);
    // access answers non-zero once the path no longer exists.
    EXPECT_NE(::access(request.outputPath.c_str(), F_OK), 0);
}

TEST_F(RecorderFixture, AFailedStartRemovesOnlyTheFileItCreated) {
    // Someone moves the new file away and puts their own at the path while the
    // start runs: the failed start must leave theirs alone.
    struct Case {
        const char* name;
        bool writerFails;
    };
    // Both cases use one path, so each ends by unlinking both files. A file still there would make
    // the next start fail for that reason alone, as AnExistingFileAtThePathIsLeftAlone shows.
    for (const Case c : {Case{"writer cannot start", true}, Case{"stream cannot start", false}}) {
        SCOPED_TRACE(c.name);
        fakes.assetWriters->script.startWritingFails = c.writerFails;
        fakes.captureSource->streamStartError = PlatformError{kCaptureStreamErrorDomain, -3802, "failed"};
        // Runs once the writer has made its file. Afterwards the path names a different file from
        // the one created, so a clean-up that goes by path alone would delete the wrong one.
        fakes.assetWriters->afterCreate = [](const std::string& path) {
            ASSERT_EQ(::rename(path.c_str(), (path + ".moved").c_str()), 0);
            std::ofstream(path) << "someone else's movie";
        };
        recorder = ScreenRecorder::create(log.callbacks(), fakes.platform());
        ASSERT_TRUE(recorder->start(request));
        recorder->disarmEvents();
        std::ifstream in(request.outputPath);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's movie");
        ::unlink(request.outputPath.c_str());
        ::unlink((request.outputPath + ".moved").c_str());
    }
}

TEST_F(RecorderFixture, AStreamThatFailsToStartIsFinalisedAndItsFileRemoved) {
    struct Case {
        std::optional<PlatformError> error;
        AnswerMode mode;
        StartFailure::Kind expected;
    };
    // The code decides between the two errors: -3801 becomes UserDeclined and -3802 becomes Other.
    // The third case has no error but an answer that never comes, so the start ends by its
    // time-out.
    for (const Case& c : {Case{PlatformError{kCaptureStreamErrorDomain, -3801, "declined"}, AnswerMode::Immediate,
                               StartFailure::Kind::UserDeclined},
                          Case{PlatformError{kCaptureStreamErrorDomain, -3802, "failed"}, AnswerMode::Immediate,
                               StartFailure::Kind::Other},
                          Case{std::nullopt, AnswerMode::Never, StartFailure::Kind::Other}}) {
        // The callbacks point at this log, and the fixture's recorder lives on after the loop
        // body. That is why disarmEvents is called before the log goes away.
        EventLog events;
        recorder = ScreenRecorder::create(events.callbacks(), fakes.platform());
        fakes.captureSource->streamStartError = c.error;
        fakes.captureSource->streamStartScript = AnswerScript{c.mode};
        auto failure = recorder->start(request);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, c.expected);
        recorder->disarmEvents();
        // The finalisation's event came before the start returned; nothing else.
        EXPECT_EQ(events.snapshot(), (std::vector<std::pair<int32_t, std::string>>{{4, ""}}));
        EXPECT_NE(::access(request.outputPath.c_str(), F_OK), 0);
        // In the Never case this lets the capture start late, after the recorder has given up on
        // it, and it must not stay running.
        fakes.captureSource->lastStream->held.release();
        EXPECT_FALSE(fakes.captureSource->lastStream->running.load());
    }
}

TEST_F(RecorderFixture, AWriterFailureSeenManyTimesIsReportedAndFinalisedOnce) {
    ASSERT_FALSE(recorder->start(request));
    // Here last is the recorder's own writer. The create call below replaces it, so the second
    // fail hits the second writer.
    fakes.assetWriters->last->fail(PlatformError{"POSIX", 28, "No space left on device"});
    std::shared_ptr<RecorderWriter> writer;
    // The writer as the sample paths hold it.
    auto created =
        RecorderWriter::create(*fakes.assetWriters, request.outputPath + ".2", {2, 2}, RecordingQuality::Smaller, false,
                               false, fakes.clock, FakePlatform::shrunkTimings());
    ASSERT_TRUE(created.ok());
    fakes.assetWriters->last->fail(PlatformError{"POSIX", 28, "No space left on device"});
    writer = created.value();
    std::vector<std::thread> paths;
    // Three threads report the same failure at once, yet only one may send the event and begin the
    // finalisation.
    for (int i = 0; i < 3; ++i) paths.emplace_back([&] { recorder->reportWriterFailureIfNeeded(*writer); });
    for (auto& t : paths) t.join();
    // Drained twice, because work run in the first pass may queue more behind it.
    drain();
    drain();
    const auto events = log.snapshot();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].first, 1);
    // The message joins the reason with the error's domain and code. The error's description is
    // not part of it.
    EXPECT_EQ(events[1], std::make_pair(3, std::string("writerFailed|POSIX:28")));
    EXPECT_EQ(events[2], std::make_pair(4, std::string()));
    // The host's stop afterwards answers the stored outcome and sends nothing more.
    EXPECT_TRUE(recorder->stop().settled);
    drain();
    EXPECT_EQ(log.snapshot().size(), 3u);
}

TEST_F(RecorderFixture, AStreamStoppedByTheSystemSendsItsReasonThenFinalized) {
    ASSERT_FALSE(recorder->start(request));
    fakes.captureSource->lastStream->stopWithError(PlatformError{kCaptureStreamErrorDomain, -3817, "stopped"});
    drain();
    drain();
    // A stream stopped by the system sends code 2 where a failing writer sends 3. Both end with a
    // single 4.
    EXPECT_EQ(codes(), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(log.snapshot()[1].second, "userStopped|VtCaptureStream:-3817");
    // No sample ever reached the writer: the empty file is gone.
    EXPECT_NE(::access(request.outputPath.c_str(), F_OK), 0);
    // The recording has already been finalised by now, so stop reports its outcome with a duration
    // of 0 and adds no fourth event.
    const RecorderFinishOutcome outcome = recorder->stop();
    EXPECT_EQ(outcome.durationMs, 0);
    drain();
    EXPECT_EQ(codes().size(), 3u);
    EXPECT_EQ(recorder->mediaTimeMs(fakes.clock->now()), 0);
}
