#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/duration_probe.h"
#include "media_test_support.h"

using namespace vt::capture;
using namespace vt::capture::testing;

namespace {

std::shared_ptr<RecorderWriter> makeWriter(AssetWriterFactory& factory, const std::string& path,
                                           EngineTimings timings = {}) {
    auto writer = RecorderWriter::create(factory, path, VideoDimensions{320, 180}, RecordingQuality::Balanced, true,
                                         true, HostClock::shared(), timings);
    EXPECT_TRUE(writer.ok());
    return writer.ok() ? writer.value() : nullptr;
}

// Tests that feed faster than real time and expect no drops wait as long as the writer needs:
// an instrumented build on a busy machine can hold the writer's queue past the usual 100 ms.
EngineTimings patientAudio() {
    EngineTimings timings;
    timings.audioAppendAttempts = 2000;
    return timings;
}

// Complete fragments: a moof followed by its complete mdat.
int completeFragments(const std::vector<Box>& boxes) {
    int count = 0;
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        if (boxes[i].type == "moof" && boxes[i].complete && boxes[i + 1].type == "mdat" && boxes[i + 1].complete)
            ++count;
    }
    return count;
}

bool containsIdr(const AVPacket* packet) {
    // AVCC: 4-byte big-endian lengths, each followed by one NAL unit.
    int at = 0;
    while (at + 4 < packet->size) {
        const uint32_t length = (uint32_t{packet->data[at]} << 24) | (uint32_t{packet->data[at + 1]} << 16) |
                                (uint32_t{packet->data[at + 2]} << 8) | packet->data[at + 3];
        if ((packet->data[at + 4] & 0x1F) == 5) return true;
        at += 4 + static_cast<int>(length);
    }
    return false;
}

struct VideoPacketInfo {
    int64_t pos;
    bool idr;
    bool ptsEqualsDts;
};

std::vector<VideoPacketInfo> videoPackets(const std::string& path) {
    std::vector<VideoPacketInfo> out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(format, nullptr);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (format->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.push_back({packet->pos, containsIdr(packet), packet->pts == packet->dts});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return out;
}

}  // namespace

TEST(MovieWriter, WritesAFragmentedQuickTimeMovieWithThreeTracksAcrossAStillScreen) {
    FfmpegWriterOptions options{{}, "ultrafast"};
    // Every fragment reaches the disk on its own, from the writer's thread.
    auto syncs = std::make_shared<std::vector<std::thread::id>>();
    auto syncsMutex = std::make_shared<std::mutex>();
    options.syncFn = [syncs, syncsMutex](int fd) {
        std::lock_guard<std::mutex> lock(*syncsMutex);
        syncs->push_back(std::this_thread::get_id());
        return ::fdatasync(fd);
    };
    FfmpegAssetWriterFactory factory(options);
    const std::string path = tempPath("six-seconds.mov");
    auto writer = makeWriter(factory, path, patientAudio());
    ASSERT_TRUE(writer);
    FeedPlan plan;
    plan.stillFrom = 1.5;
    plan.stillTo = 4.5;
    ASSERT_TRUE(feed(*writer, plan, MediaTime::fromSeconds(100)));
    const RecorderFinishOutcome outcome = writer->finish();
    EXPECT_TRUE(outcome.settled);
    EXPECT_NEAR(outcome.durationMs, 6000, 1);
    EXPECT_EQ(outcome.dropped.video + outcome.dropped.systemAudio + outcome.dropped.microphone, 0);

    EXPECT_EQ(majorBrand(path), "qt  ");
    const auto probe = nlohmann::json::parse(
        runCommand("ffprobe -v error -show_entries "
                   "stream=codec_type,codec_name,channels,sample_rate,has_b_frames,start_time,duration:format=duration "
                   "-of json '" +
                   path + "'"));
    const auto& streams = probe.at("streams");
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0].at("codec_name"), "h264");
    EXPECT_EQ(streams[0].at("has_b_frames"), 0);
    EXPECT_EQ(streams[1].at("codec_name"), "aac");
    EXPECT_EQ(streams[1].at("channels"), 2);
    EXPECT_EQ(streams[1].at("sample_rate"), "48000");
    EXPECT_EQ(streams[2].at("codec_name"), "aac");
    EXPECT_EQ(streams[2].at("channels"), 1);
    EXPECT_EQ(streams[2].at("sample_rate"), "48000");
    const double fileMs = std::stod(probe.at("format").at("duration").get<std::string>()) * 1000;
    EXPECT_NEAR(fileMs, outcome.durationMs, 25);
    // Each track ends at the session end (the AAC encoder delay sits before 0).
    for (const auto& stream : streams) {
        const double end =
            std::stod(stream.at("start_time").get<std::string>()) + std::stod(stream.at("duration").get<std::string>());
        EXPECT_NEAR(end * 1000, outcome.durationMs, 2) << stream.at("codec_type");
    }
    EXPECT_NEAR(probeMovieDurationMs(path, MediaTime::fromSeconds(5)), outcome.durationMs, 1);

    // Fragments every 2 s, each one's video opening with an IDR frame, also
    // while the screen stood still.
    const auto boxes = topLevelBoxes(path);
    std::vector<uint64_t> moofs;
    for (const Box& box : boxes) {
        if (box.type == "moof") moofs.push_back(box.offset);
    }
    EXPECT_GE(moofs.size(), 2u);
    EXPECT_LE(moofs.size(), 4u);
    const auto packets = videoPackets(path);
    ASSERT_FALSE(packets.empty());
    for (size_t f = 0; f < moofs.size(); ++f) {
        const uint64_t end = f + 1 < moofs.size() ? moofs[f + 1] : UINT64_MAX;
        auto first = std::find_if(packets.begin(), packets.end(), [&](const VideoPacketInfo& p) {
            return static_cast<uint64_t>(p.pos) > moofs[f] && static_cast<uint64_t>(p.pos) < end;
        });
        ASSERT_NE(first, packets.end()) << "fragment " << f << " has no video";
        EXPECT_TRUE(first->idr) << "fragment " << f;
    }
    for (const auto& p : packets) EXPECT_TRUE(p.ptsEqualsDts);

    std::lock_guard<std::mutex> lock(*syncsMutex);
    EXPECT_GE(syncs->size(), moofs.size());  // each fragment (the last one with the end)
    for (const auto& id : *syncs) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(MovieWriter, AMovieCutOffByAKillStillPlaysItsCompleteFragments) {
    // The helper is built next to this test.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string helperPath = exe.substr(0, exe.rfind('/')) + "/vt_writer_crash_helper";
    const char* helper = helperPath.c_str();
    const std::string path = tempPath("killed.mov");
    pid_t child = 0;
    char* argv[] = {const_cast<char*>(helper), const_cast<char*>(path.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&child, helper, nullptr, nullptr, argv, environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (completeFragments(topLevelBoxes(path)) < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const int fragments = completeFragments(topLevelBoxes(path));
    ASSERT_GE(fragments, 3);
    const double ms = probeMovieDurationMs(path, MediaTime::fromSeconds(5));
    EXPECT_GE(ms, fragments * 2000.0 - 50);
    const std::string counted = runCommand(
        "ffprobe -v error -count_packets -select_streams v:0 -show_entries "
        "stream=nb_read_packets -of csv=p=0 '" +
        path + "'");
    EXPECT_GE(std::atoi(counted.c_str()), fragments * 2 * 30 - 30);
}

// A volume that fills up under the writer: a write seam or a real tiny tmpfs.
struct FullDiskCase {
    const char* name;
    bool tmpfs;
};

class MovieWriterFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(MovieWriterFullDisk, FailsWithinOneFragmentAndKeepsEarlierFragmentsPlayable) {
    std::string dir = tempPath(std::string("full-") + GetParam().name);
    ::mkdir(dir.c_str(), 0700);
    FfmpegWriterOptions options{{}, "ultrafast"};
    constexpr size_t kBudget = 600 * 1024;
    if (GetParam().tmpfs) {
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=600k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    } else {
        auto written = std::make_shared<std::atomic<size_t>>(0);
        options.writeFn = [written](int fd, const void* data, size_t size) -> ssize_t {
            const size_t before = written->load();
            if (before >= kBudget) {
                errno = ENOSPC;
                return -1;
            }
            const size_t n = std::min(size, kBudget - before);
            const ssize_t done = ::write(fd, data, n);
            if (done > 0) written->fetch_add(static_cast<size_t>(done));
            return done;
        };
    }
    FfmpegAssetWriterFactory factory(options);
    const std::string path = dir + "/movie.mov";
    auto writer = makeWriter(factory, path);
    ASSERT_TRUE(writer);
    FeedPlan plan;
    plan.seconds = 30;
    double fedSeconds = 0;
    EXPECT_FALSE(feed(*writer, plan, MediaTime::fromSeconds(10), &fedSeconds)) << "the full disk went unnoticed";
    const PlatformError error = writer->failureError();
    EXPECT_EQ(error.domain, "POSIX");
    EXPECT_EQ(error.code, ENOSPC);
    const RecorderFinishOutcome outcome = writer->finish();  // a failed writer counts as settled
    EXPECT_TRUE(outcome.settled);

    const int fragments = completeFragments(topLevelBoxes(path));
    ASSERT_GE(fragments, 1);
    // The failure showed within the fragment that did not fit (plus the audio grace).
    EXPECT_LE(fedSeconds, (fragments + 1) * 2.0 + 0.6);
    EXPECT_GE(probeMovieDurationMs(path, MediaTime::fromSeconds(5)), fragments * 2000.0 - 50);
    writer.reset();
    if (GetParam().tmpfs) ::umount(dir.c_str());
}

INSTANTIATE_TEST_SUITE_P(Volumes, MovieWriterFullDisk,
                         ::testing::Values(FullDiskCase{"seam", false}, FullDiskCase{"tmpfs", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(MovieWriter, NeverWritesThroughAnExistingFileOrLink) {
    struct Case {
        const char* name;
        bool symlink;
    };
    for (const Case c : {Case{"existing", false}, Case{"symlink", true}}) {
        SCOPED_TRACE(c.name);
        const std::string target = tempPath(std::string(c.name) + "-target.mov");
        const std::string path = c.symlink ? tempPath(std::string(c.name) + "-link.mov") : target;
        {
            std::ofstream out(target);
            out << "precious bytes";
        }
        if (c.symlink) {
            ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        }
        FfmpegAssetWriterFactory factory;
        auto created = factory.create(path);
        ASSERT_FALSE(created.ok());
        EXPECT_EQ(created.error().domain, "POSIX");
        EXPECT_EQ(created.error().code, EEXIST);
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious bytes");
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.symlink);
    }
}

namespace {

struct StreamCounts {
    std::string type;
    int packets = 0;
    double end = 0;  // seconds: start time plus duration
};

std::vector<StreamCounts> streamCounts(const std::string& path) {
    const auto probe = nlohmann::json::parse(runCommand(
        "ffprobe -v error -count_packets -show_entries stream=codec_type,nb_read_packets,start_time,duration "
        "-of json '" +
        path + "'"));
    std::vector<StreamCounts> out;
    for (const auto& stream : probe.at("streams")) {
        // A track without samples has neither a packet count nor times.
        out.push_back({stream.at("codec_type").get<std::string>(), std::stoi(stream.value("nb_read_packets", "0")),
                       std::stod(stream.value("start_time", "0")) + std::stod(stream.value("duration", "0"))});
    }
    return out;
}

// Opens and closes by hand: the writer's thread waits at it before each sample.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    void set(bool value) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = value;
        }
        changed.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return open; });
    }
};

}  // namespace

TEST(MovieWriter, AFullQueueAnswersNotReadyAndEveryRefusedSampleIsCounted) {
    // The capture threads only hand samples over: with the writer's thread held,
    // appends still return at once, and what does not fit is refused and counted.
    auto gate = std::make_shared<Gate>();
    FfmpegWriterOptions options{{}, "ultrafast"};
    options.videoQueueFrames = 4;
    options.audioQueueDuration = MediaTime::fromSeconds(0.2);
    options.beforeEachSample = [gate] { gate->pass(); };
    FfmpegAssetWriterFactory factory(options);
    const std::string path = tempPath("held-writer.mov");
    auto writer = makeWriter(factory, path);
    ASSERT_TRUE(writer);
    const MediaTime origin = MediaTime::fromSeconds(20);
    writer->startSessionIfNeeded(origin);
    gate->set(false);
    int videoTaken = 0, audioTaken = 0;
    for (int i = 0; i < 12; ++i) {
        videoTaken += writer->appendVideo(syntheticFrame(320, 180, i, origin + MediaTime::fromSeconds(i / 30.0)), true);
    }
    for (int i = 0; i < 6; ++i) {
        audioTaken += writer->appendSystemAudio(
            sineBuffer(2, int64_t{i} * 4'800, 4'800, 440, origin + MediaTime::fromSeconds(i / 10.0)));
    }
    EXPECT_LE(videoTaken, 5);  // the queue, and the one frame the writer's thread holds
    EXPECT_LE(audioTaken, 3);
    DroppedSampleCounts dropped = writer->droppedCounts();
    EXPECT_EQ(dropped.video, 12 - videoTaken);
    EXPECT_EQ(dropped.systemAudio, 6 - audioTaken);

    gate->set(true);
    const RecorderFinishOutcome outcome = writer->finish();
    EXPECT_TRUE(outcome.settled);
    EXPECT_EQ(outcome.dropped.video, 12 - videoTaken);
    EXPECT_EQ(outcome.dropped.systemAudio, 6 - audioTaken);
    const auto streams = streamCounts(path);
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0].packets, videoTaken);  // every frame taken is in the file
}

TEST(MovieWriter, VideoRunningBehindTheAudioKeepsEveryFrame) {
    // Audio 0.6 s ahead makes the writer cut fragments before the video gets
    // there; the frames that come after a cut, in order, are still written.
    FfmpegAssetWriterFactory factory(FfmpegWriterOptions{{}, "ultrafast"});
    const std::string path = tempPath("video-behind.mov");
    auto writer = makeWriter(factory, path, patientAudio());
    ASSERT_TRUE(writer);
    const MediaTime origin = MediaTime::fromSeconds(30);
    writer->startSessionIfNeeded(origin);
    int audioTick = 0;
    auto audioUpTo = [&](double seconds) {
        for (; audioTick / 100.0 < seconds; ++audioTick) {
            const MediaTime pts = origin + MediaTime::fromSeconds(audioTick / 100.0);
            ASSERT_TRUE(writer->appendSystemAudio(sineBuffer(2, int64_t{audioTick} * 480, 480, 440, pts)));
            ASSERT_TRUE(writer->appendMic(sineBuffer(1, int64_t{audioTick} * 480, 480, 660, pts)));
        }
    };
    for (int i = 0; i < 90; ++i) {
        const double t = i / 30.0;
        audioUpTo(t + 0.6);
        MediaSample frame = syntheticFrame(320, 180, i, origin + MediaTime::fromSeconds(t));
        while (!writer->appendVideo(frame, false)) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    audioUpTo(3.0);
    const RecorderFinishOutcome outcome = writer->finish();
    EXPECT_TRUE(outcome.settled);
    EXPECT_EQ(outcome.dropped.video, 0);
    const auto streams = streamCounts(path);
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_GE(streams[0].packets, 90);  // each of the 90 frames, plus the pictures repeated at cuts
    EXPECT_GE(completeFragments(topLevelBoxes(path)), 2);
}

TEST(MovieWriter, AFailedFinalFlushFinishesTheFileAsFailed) {
    FfmpegWriterOptions options{{}, "ultrafast"};
    options.flushFault = [] { return AVERROR(EIO); };
    FfmpegAssetWriterFactory factory(options);
    auto writer = makeWriter(factory, tempPath("flush-fails.mov"), patientAudio());
    ASSERT_TRUE(writer);
    FeedPlan plan;
    plan.seconds = 1;
    ASSERT_TRUE(feed(*writer, plan, MediaTime::fromSeconds(40)));
    const RecorderFinishOutcome outcome = writer->finish();
    EXPECT_TRUE(outcome.settled);  // failed, not still writing
    EXPECT_EQ(writer->status(), AssetWriterStatus::Failed);
    EXPECT_EQ(writer->failureError().domain, "FFmpeg");
    EXPECT_EQ(writer->failureError().code, AVERROR(EIO));
}
