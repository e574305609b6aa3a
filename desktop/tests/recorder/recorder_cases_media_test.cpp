// The recorder-command cases the web suite's fake desktop host runs too
// (testing/fake-host/recorder-command-cases.json), here against the real host: each one through
// vt-invoke, on a private display and sound server, with the real capture module.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "media_harness.h"

extern char** environ;

namespace {

using vt::capture::testing::MediaHarness;
using vt::fw::Json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

Json load_table() {
    std::ifstream in(VT_RECORDER_COMMAND_CASES);
    return Json::parse(in);
}

// One answer line of vt-invoke: "answer", "bytes" or "error", and what follows.
struct Reply {
    std::string kind;
    std::string text;
    Json json() const { return Json::parse(text, nullptr, false); }
};

// A host run by vt-invoke with its own application folders, a "panel-x" pop-out and a preview
// channel passed to every call; it reads the host's answers, the preview frames and the events
// as they come.
class InvokedHost {
public:
    InvokedHost() : home_(vt_test::fresh_dir("invoked-host")) {
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<std::string> env{"HOME=" + home_.string(), "XDG_DATA_HOME=" + (home_ / "data").string(),
                                     "XDG_STATE_HOME=" + (home_ / "state").string(),
                                     "XDG_CONFIG_HOME=" + (home_ / "config").string()};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "HOME" && name != "XDG_DATA_HOME" && name != "XDG_STATE_HOME" && name != "XDG_CONFIG_HOME")
                env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(VT_INVOKE_BINARY), const_cast<char*>("--window"),
                        const_cast<char*>("panel-x"),        const_cast<char*>("--channel"),
                        const_cast<char*>("preview"),        nullptr};
        if (posix_spawn(&pid_, VT_INVOKE_BINARY, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        in_ = input[1];
        out_ = output[0];
    }

    ~InvokedHost() {
        if (in_ >= 0) ::close(in_);
        // The host ends once its input does, finishing whatever still records.
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        if (out_ >= 0) ::close(out_);
        fs::remove_all(home_);
    }

    bool running() const { return pid_ > 0; }

    Reply call(const std::string& command, const Json& args = Json::object(), const std::string& window = "main") {
        const std::string line = window + " " + command + " " + args.dump() + "\n";
        if (::write(in_, line.data(), line.size()) != ssize_t(line.size())) return {"lost", "cannot write"};
        for (;;) {
            auto next = next_line(std::chrono::seconds(60));
            if (!next) return {"lost", "no answer to " + command};
            for (const char* kind : {"answer", "bytes", "error"}) {
                const std::string prefix = std::string(kind) + ": ";
                if (next->rfind(prefix, 0) == 0) return {kind, next->substr(prefix.size())};
            }
        }
    }

    // The recording's media time: whole milliseconds, or -1 when the host does not say.
    long long elapsed_ms() {
        const Reply r = call("screen_recording_elapsed_ms");
        const Json value = r.json();
        return r.kind == "answer" && value.is_number() ? value.get<long long>() : -1;
    }

    // Reads what the host prints until `done` holds; false when the host falls silent or the
    // generous limit (for a busy machine) runs out first.
    template <class F>
    bool until(F done) {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (Clock::now() > end) return false;
            // Between lines the host looks for news every 50 ms and prints them.
            if (!next_line(std::chrono::seconds(5)) && !alive()) return false;
        }
        return true;
    }

    // Reads what the host prints while its recording advances by `ms` of media time.
    bool while_recording_advances(long long ms) {
        const long long from = elapsed_ms();
        if (from < 0) return false;
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (elapsed_ms() < from + ms) {
            if (Clock::now() > end) return false;
            next_line(std::chrono::milliseconds(50));
        }
        return true;
    }

    std::size_t frames() const { return frames_; }
    const std::vector<std::pair<std::string, Json>>& state_events() const { return state_events_; }

private:
    bool alive() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

    // The next line of the host's output within `limit`; preview frames and state events are noted.
    std::optional<std::string> next_line(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        for (;;) {
            if (const auto newline = pending_.find('\n'); newline != std::string::npos) {
                std::string line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                note(line);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd out{out_, POLLIN, 0};
            if (::poll(&out, 1, int(left)) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, std::size_t(n));
        }
    }

    void note(const std::string& line) {
        if (line.rfind("channel: preview bytes ", 0) == 0) ++frames_;
        const std::string state = "event: ";
        if (line.rfind(state, 0) != 0) return;
        std::istringstream in(line.substr(state.size()));
        std::string window, name, payload;
        in >> window >> name;
        std::getline(in >> std::ws, payload);
        if (name == "vt:screen-recording-state")
            state_events_.emplace_back(window, Json::parse(payload, nullptr, false));
    }

    fs::path home_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string pending_;
    std::size_t frames_ = 0;
    std::vector<std::pair<std::string, Json>> state_events_;
};

// The id of the first listed source of `type`, "" when none is.
std::string first_listed(InvokedHost& host, const std::string& type) {
    const Reply listed = host.call("list_capture_sources");
    const Json sources = listed.json();
    if (listed.kind != "answer" || !sources.is_array()) return "";
    for (const Json& source : sources)
        if (source.value("sourceType", "") == type) return source.value("id", "");
    return "";
}

// The case's arguments, {"firstListed": type} read as this host's id of that source; a start's
// options are the table's start record with the case's fields.
Json case_args(InvokedHost& host, const Json& table, const Json& c) {
    Json args = c.value("args", Json::object());
    for (auto& [name, value] : args.items())
        if (value.is_object() && value.contains("firstListed")) value = first_listed(host, value["firstListed"]);
    if (c["command"] != "start_screen_recording") return args;
    Json options = table["start"];
    options.update(args);
    return {{"options", options}};
}

// Starts the table's recording on the first listed screen, with `changes` to its options.
// Without a microphone unless asked: then the display's and the microphone's events are apart.
Reply start_recording(InvokedHost& host, const Json& table, const Json& changes = Json::object()) {
    Json options = table["start"];
    options["sourceId"] = first_listed(host, "screen");
    options["micDeviceUid"] = nullptr;
    options.update(changes);
    return host.call("start_screen_recording", {{"options", options}});
}

bool among_table_events(const Json& table, const Json& payload) {
    const Json& events = table["events"];
    return std::find(events.begin(), events.end(), payload) != events.end();
}

struct RecorderCasesOnTheRealHost : testing::Test {
    MediaHarness harness;
    Json table = load_table();

    void start_harness(const MediaHarness::Options& options = {}) {
        std::string why;
        ASSERT_TRUE(harness.start(options, &why)) << why;
    }
};

}  // namespace

TEST_F(RecorderCasesOnTheRealHost, EveryCommandCaseAnswersAsTheTableSays) {
    start_harness();
    ASSERT_FALSE(table["cases"].empty());
    for (const Json& c : table["cases"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        InvokedHost host;
        ASSERT_TRUE(host.running());
        if (c.value("recording", false)) {
            const Reply started = start_recording(host, table);
            ASSERT_EQ(started.kind, "answer") << started.text;
            ASSERT_TRUE(started.json().is_null()) << started.text;
        }
        const Reply r = host.call(c["command"], case_args(host, table, c), c.value("window", std::string("main")));
        const Json& want = c["expect"];
        if (want.contains("error")) {
            EXPECT_EQ(r.kind, "error");
            EXPECT_EQ(r.text, want["error"].get<std::string>());
        } else if (want.contains("structured")) {
            EXPECT_EQ(r.kind, "error");
            EXPECT_EQ(r.json(), want["structured"]) << r.text;
        } else {
            EXPECT_EQ(r.kind, "answer") << r.text;
        }
        const Json answer = r.json();
        if (want.contains("value")) {
            EXPECT_EQ(answer, want["value"]) << r.text;
        }
        if (want.contains("resultKeys")) {
            std::vector<std::string> keys;
            if (answer.is_object())
                for (const auto& [key, value] : answer.items()) keys.push_back(key);
            std::sort(keys.begin(), keys.end());
            EXPECT_EQ(Json(keys), want["resultKeys"]) << r.text;
        }
        if (want.contains("recordingId")) {
            EXPECT_EQ(answer.value("recordingId", ""), want["recordingId"]) << r.text;
        }
    }
}

// The table's steps on a real recording: a frame that must be sent is waited for; one that must
// not is the recording going on for a while (many preview intervals) without another frame.
TEST_F(RecorderCasesOnTheRealHost, PreviewFramesFollowTheTwoFrameRule) {
    start_harness();
    InvokedHost host;
    const Reply started = start_recording(host, table);
    ASSERT_EQ(started.kind, "answer") << started.text;
    std::size_t sent = 0;
    for (const Json& step : table["previewFrames"]["steps"]) {
        if (step.contains("ack")) {
            ASSERT_TRUE(host.call("acknowledge_preview_frame").json().is_null());
        } else if (step["frame"].get<bool>()) {
            ++sent;
            ASSERT_TRUE(host.until([&] { return host.frames() >= sent; })) << "frame " << sent << " never came";
        } else {
            ASSERT_TRUE(host.while_recording_advances(1'000));
        }
        EXPECT_EQ(host.frames(), sent) << "after step " << step.dump();
    }
    EXPECT_EQ(host.call("finish_screen_recording").kind, "answer");
}

TEST_F(RecorderCasesOnTheRealHost, AVanishedDisplayIsTheTablesOsStoppedEvent) {
    start_harness();
    InvokedHost host;
    const Reply started = start_recording(host, table);
    ASSERT_EQ(started.kind, "answer") << started.text;
    ASSERT_TRUE(host.until([&] { return host.frames() >= 1; }));
    harness.killDisplay();
    ASSERT_TRUE(host.until([&] { return !host.state_events().empty(); }));
    const auto& [window, payload] = host.state_events().front();
    EXPECT_EQ(window, "main");
    EXPECT_EQ(payload, Json({{"state", "stopped"}, {"reason", "osStopped"}}));
    EXPECT_TRUE(among_table_events(table, payload)) << payload.dump();
    // The recording stays the host's until it is finished.
    const Reply finished = host.call("finish_screen_recording");
    ASSERT_EQ(finished.kind, "answer") << finished.text;
    EXPECT_EQ(finished.json().value("recordingId", ""), table["start"]["recordingId"]);
}

TEST_F(RecorderCasesOnTheRealHost, AnUnpluggedMicrophoneIsTheTablesMicLostEvent) {
    MediaHarness::Options options;
    options.microphone = true;
    start_harness(options);
    InvokedHost host;
    const Reply started = start_recording(host, table, {{"micDeviceUid", MediaHarness::kTestMicrophone}});
    ASSERT_EQ(started.kind, "answer") << started.text;
    ASSERT_TRUE(host.until([&] { return host.frames() >= 1; }));
    ASSERT_TRUE(harness.unloadMicrophone());
    ASSERT_TRUE(host.until([&] { return !host.state_events().empty(); }));
    const auto& [window, payload] = host.state_events().front();
    EXPECT_EQ(window, "main");
    EXPECT_EQ(payload, Json({{"state", "micLost"}, {"reason", "disconnected"}}));
    EXPECT_TRUE(among_table_events(table, payload)) << payload.dump();
    EXPECT_EQ(host.call("finish_screen_recording").kind, "answer");
}
