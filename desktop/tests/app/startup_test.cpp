/*
 * Covers the edges of the application's life: its built-in configuration, the ending of a
 * recording at exit, the start and stop of the host program, and the log of unavailable update
 * checks. The exit tests run inside the test process, on a fixture whose engine counts its stops
 * and can delay them. The `Startup` tests run the host executable through a shell, since its
 * output, exit status and reaction to signals show only from outside. `VT_HOST_BINARY` must be a
 * string literal, as it is joined to its neighbours.
 */
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "app_fixture.h"
#include "screen_capture/recorder/state.h"
#include "vt/fw/log.h"

using app_lib::screen_capture::recorder::ScreenRecorderState;

namespace {

// An engine whose recordings start at once and whose stop takes `stop_delay_ms`.
struct SlowStopEngine {
    // Static because the engine table holds plain functions without an object, and atomic because
    // a stop can still be running on another thread when the test goes on.
    static inline std::atomic<int> stops{0};
    static inline std::atomic<int> stop_delay_ms{0};

    static int32_t start(void*, int32_t, uint32_t, int32_t, int32_t, const char*, const char*, VtRecorderEventCallback,
                         VtRecorderLevelsCallback, VtRecorderPreviewCallback) {
        return VT_STATUS_OK;
    }
    static int32_t stop(double*, int32_t*, uint64_t*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stop_delay_ms.load()));
        // Counted after the sleep, so `stops` tells how many stops have ended and not how many
        // have begun.
        ++stops;
        return VT_STATUS_OK;
    }
    static app_lib::BuildOptions options(int delay_ms) {
        // A copy of the stub's table in which only start and stop are replaced. It is static
        // because the options keep just its address, which must stay valid as long as an app uses
        // it.
        static const app_lib::screen_capture::recorder::CaptureEngine table = [] {
            auto e = app_lib::screen_capture::recorder::stub_engine();
            e.screen_recorder_start = start;
            e.screen_recorder_stop = stop;
            return e;
        }();
        // The counters are shared by all tests, so each begins from zero here. A delayed stop must
        // have ended before the next call, or it would be counted for the wrong test.
        stops = 0;
        stop_delay_ms = delay_ms;
        app_lib::BuildOptions o;
        o.recorder = {&table, [] { return true; }};
        return o;
    }
};

// A failed `ASSERT_EQ` leaves only this helper; the calling test goes on without an active
// recording.
void make_active(vt_test::AppFixture& f) {
    vt::fw::Json args = {{"options", {{"recordingId", "rec-1"}, {"sourceId", "monitor-1"}, {"systemAudio", false}}},
                         {"preview", {{"__vtChannel", f.backend->open_channel("main")}}}};
    auto started = f.call("main", "start_screen_recording", args);
    ASSERT_EQ(started.kind, vt::fw::Answer::Kind::Json) << started.json.dump();
}

}  // namespace

TEST(Configuration, IdentityAndTheOneWindow) {
    auto ctx = app_lib::config::build_context();
    EXPECT_EQ(ctx.info.name, "Vantrel");
    EXPECT_EQ(ctx.info.version, "2.1.0");
    EXPECT_EQ(ctx.info.identifier, "com.vantrel.desktop");
    // Stops the test on any other count, as the next line takes the first element.
    ASSERT_EQ(ctx.windows.size(), 1u);
    const auto& w = ctx.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Vantrel");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 800);
    EXPECT_FALSE(w.decorations) << "the interface draws its own title bar";
    EXPECT_FALSE(w.drag_drop_enabled);
    EXPECT_EQ(ctx.plugin_settings["deep-link"]["desktop"]["schemes"], vt::fw::Json::array({"vantrel"}));
    auto endpoint = ctx.plugin_settings["updater"]["endpoints"][0].get<std::string>();
    EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
    EXPECT_NE(endpoint.find("/latest.json"), std::string::npos);
}

// `EXPECT_EXIT` runs the call in a child process and looks for the text in its error output. The
// exception must end that process with status 101 and not reach the caller.
TEST(ConfigurationDeathTest, PanicWhileBuildingExitsWith101) {
    EXPECT_EXIT(
        app_lib::config::build_context_on_large_stack([]() -> vt::fw::Context { throw std::runtime_error("x"); }),
        testing::ExitedWithCode(101), "the generated context panicked during creation");
}

TEST(Configuration, ContextThreadHasALargeStack) {
    std::size_t stack = 0;
    // The function runs this on the thread it creates, so `pthread_self` names that thread and not
    // the test's. The size comes back through the captured reference; at least 8 * 1024 * 1024 =
    // 8388608 bytes are expected.
    app_lib::config::build_context_on_large_stack([&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        return app_lib::config::build_context();
    });
    EXPECT_GE(stack, 8u * 1024 * 1024);
}

// The first event stops the recording and clears its id, so the second finds nothing to finish and
// the count stays at 1.
TEST(ExitFinalisation, RunsOnceAcrossExitRequestedAndExit) {
    vt_test::AppFixture f({}, SlowStopEngine::options(0));
    auto state = f.handle().state<ScreenRecorderState>();
    make_active(f);
    app_lib::on_run_event(f.handle(), {vt::fw::RunEventKind::ExitRequested});
    EXPECT_EQ(SlowStopEngine::stops.load(), 1);
    EXPECT_FALSE(state->active_recording_id().has_value());
    app_lib::on_run_event(f.handle(), {vt::fw::RunEventKind::Exit});
    EXPECT_EQ(SlowStopEngine::stops.load(), 1);
}

// The stop takes 300 ms but the wait is cut to 30 ms. The limit of 250 ms lies between them: a
// handler that waited for the stop would exceed it. The later sleep of 400 ms outlasts the stop,
// so it does not reach into the fixture's end or the next test.
TEST(ExitFinalisation, AHangingStopGivesUpAfterTheWaitAndLogs) {
    auto sink = std::make_shared<vt_test::CapturedLog>();
    {
        vt_test::AppFixture f({}, SlowStopEngine::options(300));
        vt::log::set_sink(sink, vt::log::Level::Warn);  // in place of the log file the set-up installed
        auto state = f.handle().state<ScreenRecorderState>();
        state->exit_wait = std::chrono::milliseconds(30);
        make_active(f);
        auto start = std::chrono::steady_clock::now();
        app_lib::on_run_event(f.handle(), {vt::fw::RunEventKind::ExitRequested});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // let the detached stop end
    }
    // Removed only after the fixture is gone, so the single expected line also covers warnings
    // from the shut-down.
    vt::log::clear_sink();
    ASSERT_EQ(sink->lines.size(), 1u);
    // The wording is fixed: it says 30 s although this test waits only 30 ms.
    EXPECT_EQ(sink->lines[0],
              "app_lib::screen_capture::recorder WARN [ScreenRecorder] the recording did not finalize within 30 s of "
              "exit; the fragments already written stay playable");
}

TEST(Startup, SetupFailureIsReported) {
    auto dir = vt_test::fresh_dir("setup");
    // /dev/null is not a folder, so nothing can be created below it, not even by root, and the log
    // folder cannot be made. Only the beginning of the message is checked below, not the cause.
    std::string cmd = "HOME=" + dir.string() + " XDG_STATE_HOME=/dev/null/nowhere " VT_HOST_BINARY " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    EXPECT_NE(out.find("Failed to setup app: "), std::string::npos) << out;
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::filesystem::remove_all(dir);
}

TEST(Startup, WithoutADisplayTheStartFailsBeforeTakingTheLock) {
    auto dir = vt_test::fresh_dir("no-display");
    // `env -u` removes both variables even if the test itself runs on a display. Errors are merged
    // into the output, which is compared whole, so any further line would fail the test.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + dir.string() + " XDG_DATA_HOME=" + dir.string() +
                      "/data XDG_STATE_HOME=" + dir.string() + "/state " VT_HOST_BINARY " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    EXPECT_EQ(out, "Failed to setup app: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    // The exit status has a meaning only if the process ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "data/com.vantrel.desktop/instance.lock"));
    std::filesystem::remove_all(dir);
}

TEST(Startup, SigtermIsAnOrderlyExit) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs a display";
    auto dir = vt_test::fresh_dir("sigterm");
    // The shell starts the host in the background and waits up to 300 * 0.1 = 30 s for the log
    // folder. It then sends SIGTERM and allows 50 * 0.1 = 5 s for the exit. A host still running
    // is killed and the script ends with 9; otherwise `wait` passes on the host's own status. That
    // is 0 for an orderly exit, whereas death by the signal would give 128 + 15 = 143.
    std::string cmd = "HOME=" + dir.string() + " XDG_DATA_HOME=" + dir.string() +
                      "/data XDG_STATE_HOME=" + dir.string() +
                      "/state " VT_HOST_BINARY
                      " >/dev/null 2>&1 & pid=$!; "
                      // The set-up hook creates the log folder: from then on the signal is ours.
                      "for i in $(seq 1 300); do [ -d " +
                      dir.string() +
                      "/state/com.vantrel.desktop/logs ] && break; "
                      "sleep 0.1; done; sleep 0.2; kill -TERM $pid; "
                      "for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; "
                      "if kill -0 $pid 2>/dev/null; then kill -9 $pid; exit 9; fi; wait $pid";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the host ends by itself with status 0 after SIGTERM";
    std::filesystem::remove_all(dir);
}

TEST(UpdateCheck, AnUnsupportedCheckIsNoWarningEachTime) {
    auto sink = std::make_shared<vt_test::CapturedLog>();
    {
        vt_test::AppFixture f;
        // The lowest of the levels used here, so that repeats logged more quietly would be counted
        // too.
        vt::log::set_sink(sink, vt::log::Level::Debug);  // in place of the log file the set-up installed
        for (int i = 0; i < 3; ++i) EXPECT_EQ(f.call("main", "check_for_update").error, "unsupported");
    }
    vt::log::clear_sink();
    std::vector<std::string> updater;
    for (const auto& line : sink->lines) {
        if (line.rfind("app_lib::updater", 0) == 0) updater.push_back(line);
    }
    // No line at all also passes; what must not happen is one line for each of the three checks.
    EXPECT_LE(updater.size(), 1u);
    for (const auto& line : updater)
        EXPECT_EQ(line, "app_lib::updater INFO Update checks are not available in this build");
}
