// A later launch of the host hands its link to the running instance and ends at once; the
// running instance's main page hears of the link. The running instance is the real application
// in this process, the later launches are the real binary.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "config.h"
#include "application.h"
#include "live_host.h"
#include "single_instance.h"
#include "vt_app_assets.h"

using vt::fw::Json;
using vt_test::LiveHost;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// The host binary as a later launch with its folders under `root`. Everything the child needs
// is prepared before the fork: this process has many threads.
pid_t launch(const fs::path& root, const std::vector<std::string>& args) {
    std::vector<std::string> env = {"HOME=" + root.string(), "XDG_DATA_HOME=" + (root / "data").string(),
                                    "XDG_STATE_HOME=" + (root / "state").string(),
                                    "XDG_CONFIG_HOME=" + (root / "config").string(),
                                    "XDG_CACHE_HOME=" + (root / "cache").string()};
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name != "HOME" && name.rfind("XDG_", 0) != 0) env.push_back(entry);
    }
    std::vector<std::string> argv_text = {VT_HOST_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execve(VT_HOST_BINARY, argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// The launch's exit status, or nullopt (and the process killed) when it did not end in time.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// Host processes started with HOME=`root`: the launches of this test and anything they left.
std::vector<int> hosts_started_under(const fs::path& root) {
    std::vector<int> out;
    std::error_code ec;
    fs::path binary = fs::canonical(VT_HOST_BINARY, ec);
    std::string home = "HOME=" + root.string();
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code e;
        if (fs::read_symlink(entry.path() / "exe", e) != binary || e) continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        std::string all(1, '\0');
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (all.find('\0' + home + '\0') != std::string::npos) out.push_back(std::stoi(name));
    }
    return out;
}

struct Launch {
    std::optional<int> code;
    std::string windows;
};

Launch run_later_launch(const fs::path& root, const std::vector<std::string>& args) {
    Launch out;
    pid_t pid = launch(root, args);
    if (pid < 0) return out;
    // Generous: a launch of the full host loads its libraries first, which a busy machine makes slow.
    out.code = wait_exit(pid, 30s);
    out.windows = vt_test::shell_output("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null");
    return out;
}

}  // namespace

TEST(DeepLinkForwarding, LaterLaunchesHandOverAndEndAndOnlyALinkReachesThePage) {
    auto root = vt_test::temp_dir("deep-link");
    const fs::path data = root / "data" / "com.vantrel.desktop";
    Launch plain, linked;
    Json links, current;
    std::vector<int> left;
    bool main_had_focus = true, main_came_forward = false;
    {
        // The single-instance state belongs to the whole process: this scope holds it.
        auto instance = app_lib::single_instance::claim(data, {});
        ASSERT_FALSE(instance.forwarded());
        vt::fw::Paths paths;
        paths.home = root;
        paths.app_data = data;
        paths.app_log = root / "state" / "com.vantrel.desktop" / "logs";
        auto backend = vt_test::make_test_backend(app_lib::embedded_web(), data / "webview");
        ASSERT_TRUE(backend);
        auto* raw = backend.get();
        auto app =
            app_lib::build_app(app_lib::config::build_context(), std::move(backend), app_lib::BuildOptions{paths});
        ASSERT_TRUE(app.ok()) << app.error();
        LiveHost live(std::move(app.value()), raw);
        live.run(
            [&](LiveHost& h) {
                ASSERT_TRUE(h.wait_ready("main"));
                ASSERT_TRUE(h.eval("main", R"(
                    window.__links = [];
                    window.__VT_DESKTOP__.listen('deep-link://new-url', (e) => { window.__links.push(e.payload); });
                    return true;)")
                                .ok());
                // Another window of the application has the focus when the plain launch comes.
                auto focused = [&](const std::string& label) {
                    auto s = h.on_main([&] { return h.backend().window_state(label); });
                    return s && s->ok() && s->value().focused;
                };
                auto wait_focus = [&](const std::string& label) {
                    for (int i = 0; i < 250 && !focused(label); ++i) std::this_thread::sleep_for(20ms);
                    return focused(label);
                };
                ASSERT_TRUE(h.on_main([&] {
                                 return h.backend().create_window(vt_test::window("panel-other")).ok();
                             }).value_or(false));
                ASSERT_TRUE(wait_focus("panel-other"));
                main_had_focus = focused("main");
                // Requests are served one after another, so had the plain launch sent an event
                // it would arrive before the link's.
                plain = run_later_launch(root, {});
                main_came_forward = wait_focus("main");
                linked = run_later_launch(root, {"vantrel://session/abc"});
                ASSERT_TRUE(h.wait_true("main", "return window.__links.length > 0;"));
                std::this_thread::sleep_for(200ms);
                links = h.eval("main", "return window.__links;").value_or(Json());
                current = h.eval("main", "return await window.__VT_DESKTOP__.invoke('plugin:deep-link|get_current');")
                              .value_or(Json());
                left = hosts_started_under(root);
            },
            90s, app_lib::on_run_event);
    }
    EXPECT_FALSE(main_had_focus);
    EXPECT_TRUE(main_came_forward) << "a later launch brings the main window forward";
    EXPECT_EQ(plain.code, 0) << "a plain later launch ends";
    EXPECT_EQ(linked.code, 0) << "a later launch with a link ends by itself";
    EXPECT_EQ(plain.windows, "");
    EXPECT_EQ(linked.windows, "") << "the later launch opened no window";
    EXPECT_TRUE(left.empty()) << left.size() << " host processes were left running";
    EXPECT_EQ(links, Json::parse(R"([["vantrel://session/abc"]])")) << "one event, the link's";
    EXPECT_EQ(current, Json::parse(R"(["vantrel://session/abc"])"));
    vt_test::remove_quietly(root);
}
