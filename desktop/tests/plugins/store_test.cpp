// The key-value store: shared by every window, confined to the data folder, on disk before a
// change answers, never half-written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "plugin_fixture.h"

using vt::fw::Json;

namespace {

// Unwraps an answer that should have succeeded. The expectation is not fatal: on an error the test
// is marked as failed but goes on with whatever JSON the answer holds, so a caller that depends on
// the value has to assert on it itself.
Json ok(const vt::fw::Answer& a) {
    EXPECT_FALSE(a.is_error()) << a.error;
    return a.json;
}

// Runs the command harness with the data folder below `home`, feeding it `input` lines.
std::string harness(const std::filesystem::path& home, const std::string& input) {
    // The lines reach the harness through a file and a shell redirection, so the quotes in their
    // JSON need no escaping. The paths themselves go into the shell line unquoted, so `home` must
    // hold no spaces or shell characters.
    auto script = home / "in.txt";
    vt_test::spit(script, input);
    std::string cmd = "HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() + " " VT_INVOKE_BINARY +
                      std::string(" < ") + script.string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    // pclose waits for the process to end, so a following call starts only once this process is
    // gone. Its exit status is dropped, and a failed popen shows only as empty output.
    if (p) pclose(p);
    return out;
}

}  // namespace

TEST(Store, OneStorePerFileSharedByWindowsEachWithItsOwnIds) {
    vt_test::PluginFixture f;
    auto main_rid = ok(f.call("main", "plugin:store|load", {{"path", "auth.json"}}));
    auto panel_rid = ok(f.call("panel-x", "plugin:store|load", {{"path", "auth.json"}}));
    ASSERT_TRUE(main_rid.is_number() && panel_rid.is_number());
    EXPECT_EQ(ok(f.call("main", "plugin:store|load", {{"path", "auth.json"}})), main_rid) << "same store, same id";

    ok(f.call("main", "plugin:store|set", {{"rid", main_rid}, {"key", "user"}, {"value", R"({"id":1})"}}));
    // `get` answers a pair, the value and whether the key exists, which tells a missing key from a
    // stored null. The value here is a string that happens to contain JSON, and it must come back
    // as that string, not as an object.
    EXPECT_EQ(ok(f.call("panel-x", "plugin:store|get", {{"rid", panel_rid}, {"key", "user"}})),
              Json::array({R"({"id":1})", true}));
    EXPECT_EQ(ok(f.call("panel-x", "plugin:store|get", {{"rid", panel_rid}, {"key", "nope"}})),
              Json::array({nullptr, false}));
    EXPECT_EQ(ok(f.call("main", "plugin:store|get", {{"path", "auth.json"}, {"key", "user"}}))[1], true);

    // The change is on disk before the command answers, readable by the owner only.
    auto file = f.paths.app_data / "auth.json";
    EXPECT_EQ(Json::parse(vt_test::slurp(file)), Json({{"user", R"({"id":1})"}}));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits, so a regular file's 0100600 compares as 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // One window's ids mean nothing to another, and closing one leaves the other working.
    if (panel_rid != main_rid) {
        // The two ids may be the same number. This lookup would then use the main window's own
        // valid id and succeed, so it runs only when they differ.
        EXPECT_TRUE(f.call("main", "plugin:store|get", {{"rid", panel_rid}, {"key", "user"}}).is_error());
    }
    ok(f.call("panel-x", "plugin:resources|close", {{"rid", panel_rid}}));
    EXPECT_TRUE(f.call("panel-x", "plugin:store|keys", {{"rid", panel_rid}}).is_error());
    EXPECT_EQ(ok(f.call("main", "plugin:store|keys", {{"rid", main_rid}})), Json::array({"user"}));

    EXPECT_EQ(ok(f.call("main", "plugin:store|delete", {{"rid", main_rid}, {"key", "user"}})), true);
    EXPECT_EQ(ok(f.call("main", "plugin:store|length", {{"rid", main_rid}})), 0);
    // Deleting the last key leaves a file with an empty object; the file itself stays.
    EXPECT_EQ(Json::parse(vt_test::slurp(file)), Json::object());
}

TEST(Store, NamesStayInsideTheDataFolder) {
    vt_test::PluginFixture f;
    vt_test::spit(f.paths.home / "x.json", R"({"secret":"s"})");
    for (const char* name : {"../x.json", "/etc/passwd", "sub/x.json", ".hidden.json", "", "..", "a\\b.json"}) {
        for (const char* cmd : {"plugin:store|load", "plugin:store|get"}) {
            auto a = f.call("main", cmd, {{"path", name}, {"key", "secret"}});
            ASSERT_TRUE(a.is_error()) << cmd << " " << name;
            // rfind from position 0 can match only at the start, so this is a prefix test and the
            // rest of the message may vary.
            EXPECT_EQ(a.error.rfind("Invalid store path", 0), 0u) << a.error;
        }
    }
    // A link planted under a store's name is not followed, and its target is left alone.
    std::filesystem::create_directories(f.paths.app_data);
    // The target holds a readable JSON object, so a store that followed the link would load
    // without complaint and fail the expectation below.
    std::filesystem::create_symlink(f.paths.home / "x.json", f.paths.app_data / "linked.json");
    auto a = f.call("main", "plugin:store|load", {{"path", "linked.json"}});
    EXPECT_TRUE(a.is_error());
    EXPECT_NE(a.error.find("symbolic link"), std::string::npos) << a.error;
    EXPECT_EQ(vt_test::slurp(f.paths.home / "x.json"), R"({"secret":"s"})");
}

TEST(Store, TheHostsOwnFilesAreNoStores) {
    vt_test::PluginFixture f;
    std::filesystem::create_directories(f.paths.app_data / "webview");
    std::filesystem::create_directories(f.paths.app_data / "recordings");
    vt_test::spit(f.paths.app_data / "instance.lock", "");
    vt_test::spit(f.paths.app_data / "instance.sock", "");
    for (const char* name : {"instance.lock", "instance.sock", "webview", "recordings"}) {
        for (const char* cmd : {"plugin:store|load", "plugin:store|set", "plugin:store|get"}) {
            auto a = f.call("main", cmd, {{"path", name}, {"key", "k"}, {"value", 1}});
            ASSERT_TRUE(a.is_error()) << cmd << " " << name;
            EXPECT_EQ(a.error,
                      std::string("Invalid store path: ") + name + " is a file of the application itself, not a store");
        }
    }
    // Nothing was set aside or replaced.
    EXPECT_TRUE(std::filesystem::exists(f.paths.app_data / "instance.lock"));
    // An empty file does not parse as JSON. A store opened on it would be moved to a `.corrupt`
    // name, as prefs.json is in the manual saving test, so this name must not appear.
    EXPECT_FALSE(std::filesystem::exists(f.paths.app_data / "instance.lock.corrupt"));
    EXPECT_EQ(vt_test::slurp(f.paths.app_data / "instance.sock"), "");
    // Names that only resemble them are stores as before.
    EXPECT_FALSE(f.call("main", "plugin:store|load", {{"path", "instance.lock.json"}}).is_error());
}

TEST(Store, ManualSavingAndAFileThatIsNotAStore) {
    vt_test::PluginFixture f;
    std::filesystem::create_directories(f.paths.app_data);
    vt_test::spit(f.paths.app_data / "prefs.json", "{ half written");
    auto rid =
        ok(f.call("main", "plugin:store|load",
                  {{"path", "prefs.json"}, {"options", {{"autoSave", false}, {"defaults", {{"theme", "dark"}}}}}}));
    // The unreadable file is kept aside and the store starts from its defaults.
    EXPECT_EQ(vt_test::slurp(f.paths.app_data / "prefs.json.corrupt"), "{ half written");
    EXPECT_EQ(ok(f.call("main", "plugin:store|entries", {{"rid", rid}})),
              Json::array({Json::array({"theme", "dark"})}));

    ok(f.call("main", "plugin:store|set", {{"rid", rid}, {"key", "zoom"}, {"value", 110}}));
    EXPECT_FALSE(std::filesystem::exists(f.paths.app_data / "prefs.json")) << "saved only when asked";
    ok(f.call("main", "plugin:store|save", {{"rid", rid}}));
    EXPECT_EQ(Json::parse(vt_test::slurp(f.paths.app_data / "prefs.json")), Json({{"theme", "dark"}, {"zoom", 110}}));
    // With autoSave off the reset changes memory only. The file still has zoom 110, so the reload
    // brings it back; had the reset been written, the last lookup would find no zoom.
    ok(f.call("main", "plugin:store|reset", {{"rid", rid}}));
    ok(f.call("main", "plugin:store|reload", {{"rid", rid}}));
    EXPECT_EQ(ok(f.call("main", "plugin:store|get", {{"rid", rid}, {"key", "zoom"}})), Json::array({110, true}));
}

TEST(Store, AKeySetByOneProcessIsReadByTheNext) {
    auto home = vt_test::fresh_dir("store-proc");
    std::string first = harness(home,
                                "main plugin:store|load {\"path\":\"auth.json\"}\n"
                                "main plugin:store|set {\"path\":\"auth.json\",\"key\":\"user\",\"value\":\"ada\"}\n");
    EXPECT_EQ(first.find("error"), std::string::npos) << first;
    std::string second = harness(home, "main plugin:store|get {\"path\":\"auth.json\",\"key\":\"user\"}\n");
    EXPECT_NE(second.find(R"(answer: ["ada",true])"), std::string::npos) << second;
    std::filesystem::remove_all(home);
}

TEST(Store, AKillDuringSavesLeavesTheOldOrTheNewFile) {
    auto home = vt_test::fresh_dir("store-kill");
    auto data = home / "data" / "com.vantrel.desktop";
    // Large values make each save take long enough for the kill to land inside one.
    std::string big(512 * 1024, 'x');
    std::set<std::string> written;
    // The fixed seed gives the same sequence of delays in each run, though where in a save the
    // kill lands still depends on the machine's timing.
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round) {
        int fds[2];
        // Close-on-exec keeps the write end out of the child. The copy that dup2 puts on
        // descriptor 0 does not carry the flag, so the child still gets its input.
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string home_env = "HOME=" + home.string();
        std::string data_env = "XDG_DATA_HOME=" + (home / "data").string();
        char* argv[] = {const_cast<char*>(VT_INVOKE_BINARY), nullptr};
        char* envp[] = {home_env.data(), data_env.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, VT_INVOKE_BINARY, &actions, nullptr, argv, envp), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        // The kill comes a random moment after the first save of the round has landed.
        std::optional<std::chrono::steady_clock::time_point> kill_at;
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Runs until the kill time is set and has passed. In round 0 saves are sent until the file
        // appears or ten seconds are over; later rounds find the file of the round before and set
        // the time at i = 0.
        for (int i = 0; !kill_at || std::chrono::steady_clock::now() < *kill_at; ++i) {
            if (!kill_at &&
                (std::filesystem::exists(data / "big.json") || std::chrono::steady_clock::now() > give_up)) {
                // The remainder gives a delay of 0 to 149 ms.
                kill_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(rng() % 150);
            }
            std::string value = std::to_string(round) + "-" + std::to_string(i) + big;
            // Recorded before it is sent, because the child may store the value before write
            // returns. The prefix makes each value unique: round 2, save 17 starts with "2-17".
            written.insert(value);
            std::string line =
                "main plugin:store|set " + Json({{"path", "big.json"}, {"key", "k"}, {"value", value}}).dump() + "\n";
            // One line is over 512 KiB, more than a pipe holds by default, so the write blocks
            // until the child has read most of it. That keeps this loop in step with the saves.
            if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        }
        // The kill comes before the pipe is closed; otherwise the child could see the end of its
        // input and finish in an orderly way.
        kill(pid, SIGKILL);
        close(fds[1]);
        int status = 0;
        // Once the child is reaped nothing can write the file any more, so the checks below read
        // its final state.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(std::filesystem::exists(data / "big.json")) << "round " << round << " saved nothing";
        // With exceptions turned off, a broken file gives a discarded value that the next
        // assertion can report together with the round.
        Json stored = Json::parse(vt_test::slurp(data / "big.json"), nullptr, false);
        ASSERT_FALSE(stored.is_discarded()) << "round " << round << " left a broken file";
        ASSERT_TRUE(stored.contains("k"));
        // A full match with a sent value rules out a mix of two saves. The set spans the rounds,
        // since a kill before the first save leaves a value of an earlier round.
        EXPECT_TRUE(written.count(stored["k"].get<std::string>())) << "round " << round;
    }
    std::filesystem::remove_all(home);
}
