// One running host: a later launch hands its link to the running instance and ends at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "plugin_fixture.h"
#include "plugins/scheme_handler_entry.h"

using namespace std::chrono_literals;

// Starts real processes and talks to them through pipes. A Child is one process with its input and
// output; a test keeps a first one running, waits until it is ready, starts later ones with
// `launch` and then reads what the first printed. The link hand-over is tried with the small probe
// program and again with the host itself on a display, while the last test only checks the text of
// a desktop entry. Child's destructor kills and reaps its process, so a failed assertion leaves
// none behind.
extern char** environ;

namespace {

// Owns one process and the near ends of its two pipes. A value of -1 marks each as not held, and
// the destructor skips it.
struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output

    static Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        int to[2], from[2];
        // Close-on-exec keeps the child from inheriting the near ends. If it held the write end of
        // its own input, closing `in` here would not give it an end of input.
        EXPECT_EQ(pipe2(to, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(from, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1 stay
        // open in the child.
        posix_spawn_file_actions_adddup2(&actions, to[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from[1], 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env_copy = env;
        std::vector<char*> envp;
        for (auto& e : env_copy) envp.push_back(e.data());
        envp.push_back(nullptr);
        Child c;
        // An empty `env` means inheriting this process's environment. posix_spawn does not search
        // PATH, so the first argument has to be a path to the program.
        EXPECT_EQ(posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), env.empty() ? environ : envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copies. Keeping from[1] open here would hide the end of the
        // child's output from `line`.
        close(to[0]);
        close(from[1]);
        c.in = to[1];
        c.out = from[0];
        return c;
    }

    // Reads one byte at a time so that nothing after the newline is taken from the pipe and lost
    // to the next call. At end of output or timeout it returns what it has, or "<nothing>" so that
    // silence differs from an empty line.
    std::string line(std::chrono::milliseconds wait = 5000ms) {
        std::string s;
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out, POLLIN, 0};
            // Waits in slices of 20 ms so that the deadline is checked again even when the child
            // stays silent.
            if (poll(&p, 1, 20) <= 0) continue;
            char c;
            if (read(out, &c, 1) != 1) break;
            if (c == '\n') return s;
            s += c;
        }
        return s.empty() ? "<nothing>" : s;
    }

    // The exit status, or -1 when it has not ended within `wait`.
    int wait_exit(std::chrono::milliseconds wait) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // The process is reaped and its number may be reused, so forget it before `stop`
                // or the destructor could signal it.
                pid = -1;
                // A death by signal is reported as 128 plus the signal number, so SIGKILL (9)
                // gives 137 and cannot be confused with -1.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // Checked after waitpid, so even a wait of 0 ms looks once.
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(5ms);
        }
    }

    // Ends it (SIGTERM, then SIGKILL if it lingers) and reaps it.
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        if (wait_exit(30s) != -1) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    ~Child() {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Runs a later launch and answers its status and how long it took.
std::pair<int, std::chrono::milliseconds> launch(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& env = {}) {
    auto start = std::chrono::steady_clock::now();
    Child c = Child::spawn(args, env);
    // With its input closed, a probe that wrongly became the running instance reads end of input
    // and exits instead of waiting for good.
    close(c.in);
    c.in = -1;
    // Generous: a busy machine loads the host's libraries slowly; the point is that it ends.
    int status = c.wait_exit(60s);
    return {status, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
}

}  // namespace

TEST(SingleInstance, LaterLaunchesHandTheirLinksToTheRunningOne) {
    auto root = vt_test::fresh_dir("instance");
    // The second folder's socket path is too long for a socket address and is reached another way.
    for (const auto& dir : {root / "short", root / std::string(120, 'd') / "com.vantrel.desktop"}) {
        SCOPED_TRACE(dir.string().size());
        Child first = Child::spawn({VT_PROBE_BINARY, dir.string()});
        // The probe prints this after attaching its receiver, so later launches start only when
        // requests can be received.
        ASSERT_EQ(first.line(), "primary");

        // "--flag" is not a vantrel: link, so it must be missing from the list the first instance
        // prints.
        auto [status, took] = launch({VT_PROBE_BINARY, dir.string(), "--flag", "vantrel://session/abc"});
        EXPECT_EQ(status, 0);
        EXPECT_LT(took, 30s);
        EXPECT_EQ(first.line(), R"(["vantrel://session/abc"])");

        // A plain launch asks the running one to come forward; other arguments are not links.
        EXPECT_EQ(launch({VT_PROBE_BINARY, dir.string(), "https://vantrel.example"}).first, 0);
        // The https argument is filtered out as well, which leaves an empty list; the request is
        // still delivered.
        EXPECT_EQ(first.line(), "[]");

        // Garbage on the socket is dropped and the instance keeps serving.
        int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string sock = (dir / "instance.sock").string();
        // True for the short folder only. The long path does not fit into sun_path with its
        // terminator, so the garbage step is left out there.
        if (sock.size() < sizeof addr.sun_path) {
            std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
            ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ASSERT_EQ(write(s, "not json\n", 9), 9);
        }
        close(s);
        EXPECT_EQ(launch({VT_PROBE_BINARY, dir.string(), "vantrel://auth/magic?token=t"}).first, 0);
        EXPECT_EQ(first.line(), R"(["vantrel://auth/magic?token=t"])");

        // An instance that dies leaves its socket behind; the next launch takes over.
        kill(first.pid, SIGKILL);
        // Waits for the death, because a launch made too early could still find the old instance
        // alive.
        EXPECT_NE(first.wait_exit(30s), -1);
        Child next = Child::spawn({VT_PROBE_BINARY, dir.string()});
        EXPECT_EQ(next.line(), "primary");
    }
    std::filesystem::remove_all(root);
}

TEST(SingleInstance, TheHostForwardsAndRegistersItsLinkHandler) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "the host needs a display";
    auto home = vt_test::fresh_dir("instance-host");
    // The whole environment of the host. HOME points into the test folder, so its data and desktop
    // entry land there and not in the user's home.
    std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin", std::string("DISPLAY=") + display};
    // By default X looks for its authority file in the home folder, which has just been moved, so
    // an explicit location has to be passed on.
    if (const char* auth = std::getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + auth);
    auto data = home / ".local/share/com.vantrel.desktop";
    Child first = Child::spawn({VT_HOST_BINARY}, env);
    auto deadline = std::chrono::steady_clock::now() + 60s;
    // The socket file appearing is the sign that the host is ready for a later launch.
    while (!std::filesystem::exists(data / "instance.sock") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::exists(data / "instance.sock"));

    // A page that loads a store under the lock's name leaves the lock alone.
    struct stat lock_before {};
    // The inode is kept because a file replaced by a new one of the same name would have another
    // inode, even with equal content.
    ASSERT_EQ(::stat((data / "instance.lock").c_str(), &lock_before), 0);
    std::string script = (home / "calls.txt").string();
    // One call per line: window, command, JSON arguments. Both name the lock file as a store, one
    // to load it and one to set a key in it.
    vt_test::spit(script,
                  "main plugin:store|load {\"path\":\"instance.lock\"}\n"
                  "main plugin:store|set {\"path\":\"instance.lock\",\"key\":\"k\",\"value\":1}\n");
    // Runs through a shell, which sets HOME to the same home folder as the host's, feeds in the
    // script and merges error output into the answers.
    std::string harness = "HOME=" + home.string() + " " VT_INVOKE_BINARY " < " + script + " 2>&1";
    FILE* calls = popen(harness.c_str(), "r");
    ASSERT_NE(calls, nullptr);
    std::string answers;
    char buf[1024];
    while (fgets(buf, sizeof buf, calls)) answers += buf;
    pclose(calls);
    EXPECT_NE(answers.find("is a file of the application itself"), std::string::npos) << answers;
    struct stat lock_after {};
    ASSERT_EQ(::stat((data / "instance.lock").c_str(), &lock_after), 0);
    EXPECT_EQ(lock_after.st_ino, lock_before.st_ino);
    EXPECT_FALSE(std::filesystem::exists(data / "instance.lock.corrupt"));

    auto [status, took] = launch({VT_HOST_BINARY, "vantrel://session/abc"}, env);
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, 30s);
    // A wait of 0 ms checks once, and -1 means that the process has not ended.
    EXPECT_EQ(first.wait_exit(0ms), -1) << "the first instance keeps running";

    std::string entry = vt_test::slurp(home / ".local/share/applications/com.vantrel.desktop.desktop");
    // The match includes the line break, so nothing may follow the scheme on that line.
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/vantrel;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(std::string("Exec=") + VT_HOST_BINARY + " %u\n"), std::string::npos) << entry;

    // The running host still writes under its home (its caches), so it ends before the home goes.
    first.stop();
    // With an error code, a failed removal does not throw, so leftovers do not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

TEST(SingleInstance, TheDesktopEntryCarriesTheExecutableSafely) {
    auto plain = app_lib::plugins::scheme_handler_entry("Vantrel", "/opt/vantrel/bin/vantrel", {"vantrel"});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain,
              "[Desktop Entry]\nType=Application\nName=Vantrel\nExec=/opt/vantrel/bin/vantrel %u\nTerminal=false\n"
              "StartupNotify=true\nCategories=Education;\nMimeType=x-scheme-handler/vantrel;\n");
    // The space makes quotes necessary. A percent sign starts a field code in an Exec line, so the
    // literal one is doubled, while "%u" stays outside the quotes as a real field code.
    auto spaced = app_lib::plugins::scheme_handler_entry("Vantrel", "/home/a b/100%/vantrel", {"vantrel"});
    ASSERT_TRUE(spaced.ok());
    EXPECT_NE(spaced->find("Exec=\"/home/a b/100%%/vantrel\" %u\n"), std::string::npos) << *spaced;
    // Refused outright, not escaped: a command substitution, a double quote, a relative path, and
    // a line break that would add an Exec line of its own.
    for (const char* bad : {"/home/$(id)/vantrel", "/home/a\"b/vantrel", "relative/vantrel", "/a\nExec=/bin/sh"}) {
        EXPECT_FALSE(app_lib::plugins::scheme_handler_entry("Vantrel", bad, {"vantrel"}).ok()) << bad;
    }
}
