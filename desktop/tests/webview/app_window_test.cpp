// The application itself on the real backend: its window, and its commands from the page.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "config.h"
#include "application.h"
#include "live_host.h"
#include "vt_app_assets.h"

using vt::fw::Json;

namespace {

// Polls instead of blocking, so a child that hangs costs the test no more than about the timeout.
// A normal end gives the exit code, and death by a signal gives 128 plus its number, so an
// unhandled SIGTERM (15) reads as 143 and can't pass for a clean 0. On nullopt the child has not
// been reaped and may still run; ending it is up to the caller.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

}  // namespace

TEST(AppWindow, OpensAt1280By800TitledVantrelDrawsThePageAndEndsOnSigterm) {
    auto home = vt_test::temp_dir("app-window");
    // A start without a display fails at once and holds nothing: the start after it, with the
    // display, is the running instance and opens the window.
    std::string headless = vt_test::shell_output(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_STATE_HOME "
        "HOME=" +
        home.string() + " " VT_HOST_BINARY " 2>&1; echo status=$?");
    // The command sends stderr into the captured text and echoes the exit status after it, so the
    // message and the status are both checked in one string.
    EXPECT_NE(headless.find("Failed to setup app: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set"),
              std::string::npos)
        << headless;
    EXPECT_EQ(headless.find("status=0"), std::string::npos) << headless;
    EXPECT_FALSE(std::filesystem::exists(home / ".local/share/com.vantrel.desktop/instance.lock")) << headless;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child gets the temporary folder as HOME and loses the XDG variables, which would
    // otherwise point the application at the real user's folders; the storage check at the end
    // relies on the resulting .local/share path. If execl fails, _exit leaves without running the
    // test program's own exit handlers in the copy.
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        for (const char* v : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) unsetenv(v);
        execl(VT_HOST_BINARY, VT_HOST_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string geometry, id;
    // Up to 300 rounds with a 50 ms pause give the window at least 15 seconds to appear.
    for (int i = 0; i < 300 && geometry.empty(); ++i) {
        // This process's window: other tests may run the host at the same time.
        id = vt_test::shell_output("xdotool search --all --pid " + std::to_string(pid) +
                                   " --name '^Vantrel$' 2>/dev/null | head -n1");
        if (!id.empty()) geometry = vt_test::shell_output("xdotool getwindowgeometry " + id + " 2>/dev/null");
        // Output without a size line is thrown away, which keeps the loop going until a real
        // geometry is read.
        if (geometry.find("Geometry:") == std::string::npos) geometry.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::smatch size;
    ASSERT_TRUE(std::regex_search(geometry, size, std::regex("Geometry: (\\d+)x(\\d+)"))) << geometry;
    EXPECT_EQ(size[1], "1280");
    EXPECT_EQ(size[2], "800");
    // A newline left at the end of the id would cut the import command below in two.
    id.erase(id.find_last_not_of("\n") + 1);

    // Until the document paints, the web view shows its own white; the interface (and the
    // placeholder page) paint a tinted background of their own.
    std::string corner;
    // Empty means the capture failed, white that the page has not painted yet; black is retried as
    // well. After 100 rounds the last value goes to the checks below.
    for (int i = 0; i < 100 && (corner.empty() || corner == "FFFFFF" || corner == "000000"); ++i) {
        vt_test::shell_output("import -window " + id + " " VT_SCREENSHOT_PATH " 2>/dev/null");
        corner = vt_test::shell_output("convert " VT_SCREENSHOT_PATH " -format '%[hex:p{8,8}]' info: 2>/dev/null");
        // Six digits are the colour alone; an alpha pair behind them, as in F5F5F5FF, would defeat
        // the comparisons with FFFFFF and 000000.
        corner = corner.substr(0, 6);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(corner, "FFFFFF") << "see " VT_SCREENSHOT_PATH;
    EXPECT_FALSE(corner.empty() || corner == "000000") << "see " VT_SCREENSHOT_PATH;
    // An interface that stopped loading leaves only its background; the welcome page's text
    // and buttons bring many shades (anti-aliasing included).
    int shades = 0;
    for (int i = 0; i < 100 && shades < 50; ++i) {
        vt_test::shell_output("import -window " + id + " " VT_SCREENSHOT_PATH " 2>/dev/null");
        // The %k format prints the number of distinct colours. A failed capture prints nothing,
        // which atoi turns into 0, so it counts as one more try.
        shades =
            std::atoi(vt_test::shell_output("convert " VT_SCREENSHOT_PATH " -format '%k' info: 2>/dev/null").c_str());
        if (shades < 50) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GE(shades, 50) << "the interface draws its page; see " VT_SCREENSHOT_PATH;

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    auto code = wait_exit(pid, std::chrono::seconds(15));
    if (!code) kill(pid, SIGKILL);
    // An empty optional never equals 0, so a timeout fails here too, as does 143 from a process
    // that died of the signal instead of shutting down.
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/com.vantrel.desktop/webview/data"))
        << "the web view's storage lives in the application's data folder";
    vt_test::remove_quietly(home);
}

// Runs the application inside the test process, so the page's answers and the backend's window
// state can be compared with what the build was given.
TEST(AppWindow, ThePagesCallsReachTheApplicationsCommands) {
    auto root = vt_test::temp_dir("app-calls");
    vt::fw::Paths paths;
    paths.home = root;
    paths.app_data = root / "data";
    paths.app_log = root / "logs";
    auto backend = vt_test::make_test_backend(app_lib::embedded_web(), paths.app_data / "webview");
    ASSERT_TRUE(backend);
    // The backend is moved into build_app below, so its plain pointer has to be taken first;
    // LiveHost needs it beside the application.
    auto* raw = backend.get();
    auto app = app_lib::build_app(app_lib::config::build_context(), std::move(backend), app_lib::BuildOptions{paths});
    ASSERT_TRUE(app.ok()) << app.error();
    vt_test::LiveHost live(std::move(app.value()), raw);
    Json out;
    std::optional<vt::fw::WindowState> state;
    live.run(
        [&](vt_test::LiveHost& h) {
            ASSERT_TRUE(h.wait_ready("main"));
            auto r = h.eval("main", R"(
                const host = window.__VT_DESKTOP__;
                const granted = await host.invoke('system_audio_permission_granted');
                return { granted: typeof granted, version: await host.invoke('plugin:app|version'),
                         label: host.windowLabel };)");
            ASSERT_TRUE(r.ok()) << r.error();
            out = *r;
            // The window state is read through on_main, not on the thread that runs this lambda.
            // The answer has two layers, both checked; if either holds no value, state stays empty
            // and the assertion after the run fails.
            auto s = h.on_main([&] { return h.backend().window_state("main"); });
            if (s && s->ok()) state = s->value();
        },
        std::chrono::seconds(40), app_lib::on_run_event);
    // An ASSERT inside the lambda leaves only the lambda, so the test still gets here after a
    // failure there. Only the type of the permission is compared, since its value depends on the
    // machine.
    EXPECT_EQ(out["granted"], "boolean");
    EXPECT_EQ(out["version"], "2.1.0");
    EXPECT_EQ(out["label"], "main");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->title, "Vantrel");
    EXPECT_EQ(state->width, 1280);
    EXPECT_EQ(state->height, 800);
    EXPECT_FALSE(state->decorated) << "the interface draws its own title bar";
    vt_test::remove_quietly(root);
}
