/*
 * Probes files for their duration through the engine's C function, as a host would. A real movie
 * written by the FFmpeg writer must give its length in milliseconds. Text, a missing path, a null
 * path and a pipe that never delivers data must all give -1. The log is captured as well, since of
 * these failures the time-out alone may write a line.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "abi/engine_environment.h"
#include "platform/duration_probe.h"
#include "media_test_support.h"
#include "platform/fake/fake_services.h"
#include "vt_capture_engine.h"

using namespace vt::capture;
using namespace vt::capture::testing;

TEST(DurationProbe, AnswersTheMovieDurationInMilliseconds) {
    FfmpegAssetWriterFactory factory(FfmpegWriterOptions{{}, "ultrafast"});
    const std::string path = tempPath("one-and-a-half.mov");
    auto writer = RecorderWriter::create(factory, path, VideoDimensions{320, 180}, RecordingQuality::Smaller, true,
                                         false, HostClock::shared(), EngineTimings{});
    ASSERT_TRUE(writer.ok());
    FeedPlan plan;
    plan.seconds = 1.5;
    plan.microphone = false;
    // The samples start at 3 seconds on the clock. The probe must answer 1500 and not 4500, so the
    // start offset is no part of the duration.
    ASSERT_TRUE(feed(*writer.value(), plan, MediaTime::fromSeconds(3)));
    ASSERT_TRUE(writer.value()->finish().settled);
    EXPECT_DOUBLE_EQ(vt_probe_recording_duration_ms(path.c_str()), 1500.0);
}

TEST(DurationProbe, AnswersMinusOneForWhatIsNotAMovie) {
    const std::string text = tempPath("notes.mov");
    { std::ofstream(text) << "these are not the frames you are looking for\n"; }
    fake::CapturedLog log;
    EXPECT_EQ(vt_probe_recording_duration_ms(text.c_str()), -1.0);
    EXPECT_EQ(vt_probe_recording_duration_ms(tempPath("missing.mov").c_str()), -1.0);
    EXPECT_EQ(vt_probe_recording_duration_ms(nullptr), -1.0);
    EXPECT_TRUE(log.lines().empty());  // only a time-out is logged
}

TEST(DurationProbe, AFifoThatNeverAnswersTimesOutAndLogsOnlyTheFileName) {
    EngineEnvironment env = defaultEngineEnvironment();
    // Shortens the limit so that the test ends soon. The environment is shared by the whole
    // process and is therefore reset at the end.
    env.platform.timings.probeTimeout = milliseconds(300);
    setEngineEnvironment(env);
    const std::string path = tempPath("stuck-fifo.mov");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A writer that never writes: reads wait for data that does not come.
    const int holder = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    fake::CapturedLog log;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(vt_probe_recording_duration_ms(path.c_str()), -1.0);
    const auto took = std::chrono::steady_clock::now() - began;
    // The lower bound shows that the probe really waited for its 300 ms limit, with 10 ms of
    // slack. The upper one shows that it did not stay blocked on the pipe.
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[ScreenRecorder] duration probe timed out for stuck-fifo.mov"});
    ::close(holder);
    resetEngineEnvironment();
}

TEST(DurationProbe, NamesTheLastPathComponent) {
    EXPECT_EQ(lastPathComponent("/a/b/c.mov"), "c.mov");
    EXPECT_EQ(lastPathComponent("c.mov"), "c.mov");
    // A trailing slash is skipped, so the answer is the directory's name and not an empty string.
    EXPECT_EQ(lastPathComponent("/a/b/"), "b");
}
