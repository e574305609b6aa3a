// The host's recording commands over the real capture module, on a private Xvfb display
// and PulseAudio server playing a 440 Hz tone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "media_harness.h"
#include "platform/linux/x11_capture.h"
#include "screen_capture/recorder/engine.h"

extern char** environ;

namespace {

using vt::fw::Answer;
using vt::fw::Json;
namespace fs = std::filesystem;

// Runs a shell command and returns its standard output, or an empty string if the pipe cannot be
// opened. The exit status is not looked at, so callers judge success by the text. File paths are
// put in single quotes by the callers and must not contain one.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The time of the last video packet that ffprobe can read in the file, in seconds (0 for none).
double lastVideoSeconds(const fs::path& file) {
    // Prints one presentation time per line for the packets of the first video stream.
    const std::string times =
        run("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" + file.string() + "'");
    // The maximum is kept rather than the last line, because packets are listed in file order and
    // presentation times need not rise in it. Text that is not a number counts as 0 and changes
    // nothing.
    double last = 0;
    for (size_t at = 0; at < times.size();) {
        const size_t end = times.find('\n', at);
        const std::string value = times.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!value.empty()) last = std::max(last, std::atof(value.c_str()));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return last;
}

// Returns a discarded value, not an exception, when ffprobe prints nothing that parses.
Json probe(const fs::path& file) {
    return Json::parse(run("ffprobe -v error -show_entries stream=codec_type,codec_name,channels,duration:"
                           "format=duration -of json '" +
                           file.string() + "'"),
                       nullptr, false);
}

// Builds the source id of the first display, such as "monitor-7" for display id 7, or returns an
// empty string when the request fails or lists no display. The callback writes to a local
// variable, so this relies on it having run before the request returns.
std::string monitorSource() {
    vt::capture::X11CaptureSource source(vt::capture::HostClock::shared());
    std::string id;
    source.requestShareableContent(false, false, [&](vt::capture::Expected<vt::capture::ShareableContent> c) {
        if (c && !c.value().displays.empty()) id = "monitor-" + std::to_string(c.value().displays[0].displayId);
    });
    return id;
}

// The share of the decoded audio's power at `hz`.
double toneShare(const fs::path& file, double hz) {
    // Decodes the first audio stream to mono 32-bit floats at 48 kHz on standard output, so one
    // second of sound is 192,000 bytes.
    const std::string raw = run("ffmpeg -v error -i '" + file.string() + "' -map 0:a:0 -ac 1 -ar 48000 -f f32le -");
    return vt::capture::testing::toneShare(reinterpret_cast<const float*>(raw.data()), raw.size() / sizeof(float), hz);
}

// Starts a fresh media harness for each test. As a fixture member it outlives the test body's
// locals, so an application made in the body is gone before the display and sound server go. A
// failed start in SetUp keeps the body from running.
struct HostRecording : testing::Test {
    vt::capture::testing::MediaHarness harness;

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(harness.start({}, &why)) << why;
    }
};

}  // namespace

// Records through the host's commands, then checks the finished file three ways: its streams and
// duration against the command's answer, its sound against the harness's tone, and its bytes
// against what the host reads back.
TEST_F(HostRecording, AFinishedRecordingMatchesItsFileAndReadsBackByteForByte) {
    app_lib::BuildOptions options;
    options.recorder = {&app_lib::screen_capture::recorder::module_engine(), [] { return true; }};
    vt_test::AppFixture f({}, std::move(options));
    const std::string source = monitorSource();
    ASSERT_FALSE(source.empty());
    const Json start = {{"options",
                         {{"recordingId", "rec-e2e"},
                          {"sourceId", source},
                          {"systemAudio", true},
                          {"micDeviceUid", nullptr},
                          {"quality", "balanced"}}},
                        {"preview", {{"__vtChannel", f.backend->open_channel("main")}}}};
    Answer started = f.call("main", "start_screen_recording", start);
    ASSERT_EQ(started.kind, Answer::Kind::Json) << started.json.dump() << started.error;
    // Long enough for the file to hold at least the two fragments required at the end.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    Answer finished = f.call("main", "finish_screen_recording");
    ASSERT_EQ(finished.kind, Answer::Kind::Json) << finished.error;
    const fs::path file = f.root / "data" / "recordings" / "rec-e2e.mov";

    const Json probed = probe(file);
    ASSERT_FALSE(probed.is_discarded());
    // One video and one audio stream: system audio is on and no microphone is named.
    ASSERT_EQ(probed.at("streams").size(), 2u);
    EXPECT_EQ(probed["streams"][0].at("codec_name"), "h264");
    EXPECT_EQ(probed["streams"][1].at("codec_name"), "aac");
    EXPECT_EQ(probed["streams"][1].at("channels"), 2);
    // ffprobe gives the duration as a string in seconds, so "5.1" becomes 5100 ms.
    const double fileMs = std::stod(probed.at("format").at("duration").get<std::string>()) * 1000;
    // Within a few frames: on a busy machine the last audio and video samples end up to a frame or
    // two apart. A sanitizer's build on a busy machine has ended its file up to about 250 ms before
    // the reported duration; why is not settled, so only that build gets the room.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double kEndsApartMs = 500;
#else
    constexpr double kEndsApartMs = 200;
#endif
    EXPECT_NEAR(finished.json.at("durationMs").get<double>(), fileMs, kEndsApartMs);
    EXPECT_EQ(finished.json.at("fileSizeBytes").get<std::uint64_t>(), fs::file_size(file));
    EXPECT_GT(toneShare(file, 440), 0.5);

    int fragments = 0;
    {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Walks the file's top-level boxes. Each starts with a four-byte big-endian size that
        // counts its own header, then a four-character type; bytes 00 00 02 10 mean 528, and the
        // next box starts 528 bytes on.
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const uint64_t size = (uint64_t(uint8_t(bytes[at])) << 24) | (uint64_t(uint8_t(bytes[at + 1])) << 16) |
                                  (uint64_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
            if (bytes.compare(at + 4, 4, "moof") == 0) ++fragments;
            // A size below 8 cannot cover the header. Stopping here keeps a size of 0 from looping
            // forever.
            if (size < 8) break;
            at += size;
        }
        // Read back in chunks through the host, exactly the file's bytes.
        std::string read;
        // The offset is the number of bytes held so far, so a short chunk leaves no gap, and an
        // empty answer marks the end of the file.
        for (;;) {
            Answer chunk = f.call("main", "read_recording_chunk",
                                  {{"recordingId", "rec-e2e"}, {"offset", read.size()}, {"length", 1'000'000}});
            ASSERT_EQ(chunk.kind, Answer::Kind::Bytes) << chunk.error;
            auto got = chunk.raw_bytes();
            if (got.empty()) break;
            read.append(got.begin(), got.end());
        }
        // Compared as a plain condition so that a failure prints the two sizes, not megabytes of
        // binary data.
        EXPECT_TRUE(read == bytes) << read.size() << " of " << bytes.size() << " bytes";
    }
    // Fragments every 2 s (and the last, shorter one).
    EXPECT_GE(fragments, 2);
    // The division is cut to a whole number: a file of 5100 ms gives 2, so at most 4 fragments are
    // accepted.
    EXPECT_LE(fragments, int(fileMs / 2'000) + 2);
}

// Runs the host as a separate process that can be killed with SIGKILL, which leaves it no chance
// to close its file. The test measures how much video is readable while the file grows, kills the
// host, and requires at least as much afterwards.
TEST_F(HostRecording, AHostKilledMidRecordingLeavesAPlayableFile) {
    // The process id keeps runs at the same time apart, and a directory left under the same id is
    // cleared first.
    const fs::path home = fs::temp_directory_path() / ("vt-killed-host-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "data");
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const std::string homeVar = "HOME=" + home.string(), dataVar = "XDG_DATA_HOME=" + (home / "data").string();
    // The test's own HOME and XDG_DATA_HOME come first and the inherited ones are skipped, so the
    // child sees each name once and writes under the temporary home.
    std::vector<std::string> envStrings{homeVar, dataVar};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0) envStrings.push_back(entry);
    }
    // These pointers lead into envStrings, which must not grow after this.
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(VT_INVOKE_BINARY), const_cast<char*>("--channel"), const_cast<char*>("preview"),
                    nullptr};
    pid_t host = -1;
    ASSERT_EQ(posix_spawn(&host, VT_INVOKE_BINARY, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // One command is one line: the window, the command name and its JSON arguments, ended by a
    // newline.
    const std::string line =
        "main start_screen_recording {\"options\":{\"recordingId\":\"rec-killed\",\"sourceId\":\"" + monitorSource() +
        "\",\"systemAudio\":true,\"micDeviceUid\":null,\"quality\":\"balanced\"}}\n";
    ASSERT_EQ(::write(input[1], line.data(), line.size()), ssize_t(line.size()));
    // Seven seconds after the start answered.
    std::string answer;
    // Reads one byte at a time and stops as soon as a line begins with "answer:", leaving the rest
    // of it in the pipe for the drain below. Other lines are thrown away at their newline, and a
    // closed pipe ends the loop without a match.
    for (char ch; answer.rfind("answer:", 0) != 0 && ::read(output[0], &ch, 1) == 1;) {
        if (ch == '\n') {
            if (answer.rfind("answer:", 0) != 0) answer.clear();
        } else {
            answer.push_back(ch);
        }
    }
    EXPECT_EQ(answer.rfind("answer:", 0), 0u) << answer;
    // The kill comes once the growing file holds five seconds of video that a reader can play, not
    // after a fixed time: a loaded machine or a sanitizer build records more slowly than the clock.
    // The host's events are drained meanwhile, so that it never waits on a full pipe.
    ::fcntl(output[0], F_SETFL, ::fcntl(output[0], F_GETFL) | O_NONBLOCK);
    // Looks for the recording by name anywhere under the temporary home. Errors end the search
    // with an empty path instead of an exception, since the tree may change while the host writes
    // to it.
    const auto findFile = [&home] {
        std::error_code error;
        for (fs::recursive_directory_iterator it(home, error), end; !error && it != end; it.increment(error)) {
            if (it->path().filename() == "rec-killed.mov") return it->path();
        }
        return fs::path{};
    };
    fs::path file;
    double beforeKill = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (beforeKill < 5.0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The pipe no longer blocks, so the read returns -1 once it is empty and the loop ends.
        for (char drained[4096]; ::read(output[0], drained, sizeof drained) > 0;) {
        }
        // Searched for again on each pass until the host has created it.
        if (file.empty()) file = findFile();
        if (!file.empty()) beforeKill = lastVideoSeconds(file);
    }
    ::kill(host, SIGKILL);
    ::close(output[0]);
    ::waitpid(host, nullptr, 0);
    ::close(input[1]);

    // The fatal checks wait until the host is killed and reaped, so a failure here leaves no
    // process behind.
    ASSERT_FALSE(file.empty()) << "no recording file under " << home;
    ASSERT_GE(beforeKill, 5.0) << "the recording never held five readable seconds";
    // What a reader could play before the kill is still there after it.
    EXPECT_GE(lastVideoSeconds(file), beforeKill);
    fs::remove_all(home);
}

// Starts its own harness, because the microphone must be asked for before the start and the shared
// fixture uses default options.
TEST(HostDevices, TheTestMicrophoneIsListedByUidAndNameAndNoMonitorIs) {
    vt::capture::testing::MediaHarness harness;
    vt::capture::testing::MediaHarness::Options harnessOptions;
    harnessOptions.microphone = true;
    std::string why;
    ASSERT_TRUE(harness.start(harnessOptions, &why)) << why;
    app_lib::BuildOptions options;
    options.recorder = {&app_lib::screen_capture::recorder::module_engine(), [] { return true; }};
    vt_test::AppFixture f({}, std::move(options));
    Answer listed = f.call("main", "list_audio_input_devices");
    ASSERT_EQ(listed.kind, Answer::Kind::Json) << listed.error;
    // Compares the whole array, so an extra entry such as a sink's monitor fails the test as
    // surely as a missing microphone.
    EXPECT_EQ(listed.json, Json::array({{{"uid", vt::capture::testing::MediaHarness::kTestMicrophone},
                                         {"name", vt::capture::testing::MediaHarness::kTestMicrophoneName}}}));
}
