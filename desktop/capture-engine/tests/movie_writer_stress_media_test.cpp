// Three capture threads append into the real muxer in real time while the
// writer's thread is slowed and stalls now and then.
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include <gtest/gtest.h>

#include "media_test_support.h"
#include "platform/duration_probe.h"

using namespace vt::capture;
using namespace vt::capture::testing;

TEST(MovieWriterStress, ThreeThreadsIntoASlowWriterLoseNothingUncounted) {
    std::atomic<int> written{0};
    FfmpegWriterOptions options{{}, "ultrafast"};
    // Every sample costs the writer's thread 1 ms more, and every 300th stalls it
    // for 350 ms: longer than the video queue lasts, shorter than the audio one.
    options.beforeEachSample = [&written] {
        const int n = ++written;
        std::this_thread::sleep_for(std::chrono::milliseconds(n % 300 == 0 ? 350 : 1));
    };
    FfmpegAssetWriterFactory factory(options);
    const std::string path = tempPath("stress.mov");
    auto created = RecorderWriter::create(factory, path, VideoDimensions{320, 180}, RecordingQuality::Balanced, true,
                                          true, HostClock::shared(), EngineTimings{});
    ASSERT_TRUE(created.ok());
    RecorderWriter& writer = *created.value();

    constexpr double kSeconds = 4.0;
    const MediaTime origin = MediaTime::fromSeconds(60);
    const auto wallStart = std::chrono::steady_clock::now();
    auto at = [&](double t) { return wallStart + std::chrono::microseconds(static_cast<int64_t>(t * 1e6)); };
    std::atomic<int> videoTaken{0}, systemTaken{0}, micTaken{0};
    int videoFed = 0, audioFed = 0;

    std::thread video([&] {
        for (int i = 0; i / 30.0 < kSeconds; ++i, ++videoFed) {
            std::this_thread::sleep_until(at(i / 30.0));
            MediaSample frame = syntheticFrame(320, 180, i, origin + MediaTime::fromSeconds(i / 30.0));
            writer.startSessionIfNeeded(frame.pts());
            videoTaken += writer.appendVideo(frame, true);
        }
    });
    auto audio = [&](int channels, std::atomic<int>& taken, bool system, int* fed) {
        int i = 0;
        for (; i / 100.0 < kSeconds; ++i) {
            std::this_thread::sleep_until(at(i / 100.0));
            MediaSample buffer = sineBuffer(channels, int64_t{i} * 480, 480, system ? 440 : 660,
                                            origin + MediaTime::fromSeconds(i / 100.0));
            taken += system ? writer.appendSystemAudio(buffer) : writer.appendMic(buffer);
        }
        if (fed) *fed = i;
    };
    std::thread systemAudio(audio, 2, std::ref(systemTaken), true, &audioFed);
    std::thread mic(audio, 1, std::ref(micTaken), false, nullptr);
    video.join();
    systemAudio.join();
    mic.join();

    const RecorderFinishOutcome outcome = writer.finish();
    ASSERT_TRUE(outcome.settled);
    EXPECT_FALSE(writer.hasFailed());
    // The stalls cost video frames, and each one is counted.
    EXPECT_GT(outcome.dropped.video, 0);
    EXPECT_EQ(outcome.dropped.video, videoFed - videoTaken.load());
    EXPECT_EQ(outcome.dropped.systemAudio, audioFed - systemTaken.load());
    EXPECT_EQ(outcome.dropped.microphone, audioFed - micTaken.load());

    const auto probe = nlohmann::json::parse(runCommand(
        "ffprobe -v error -count_packets -show_entries stream=codec_type,nb_read_packets,start_time,duration "
        "-of json '" +
        path + "'"));
    const auto& streams = probe.at("streams");
    ASSERT_EQ(streams.size(), 3u);
    // Every frame taken is in the file (with the pictures repeated at cuts, if any).
    EXPECT_GE(std::stoi(streams[0].at("nb_read_packets").get<std::string>()), videoTaken.load());
    // Neither audio track ends more than 100 ms before the recording does.
    for (size_t i = 1; i < 3; ++i) {
        const double end = std::stod(streams[i].at("start_time").get<std::string>()) +
                           std::stod(streams[i].at("duration").get<std::string>());
        EXPECT_GE(end * 1000, outcome.durationMs - 100) << "track " << i;
    }
    EXPECT_NEAR(probeMovieDurationMs(path, MediaTime::fromSeconds(5)), outcome.durationMs, 50);
}
