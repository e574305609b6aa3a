// A test killed mid-way (as CTest does at its time-out) takes the harness's
// servers and scene with it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Gone, or a zombie waiting for whoever adopted it.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t paren = all.rfind(')');
    return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] == 'Z';
}

}  // namespace

TEST(MediaHarnessCleanUp, AKilledTestLeavesNoServerRunning) {
    std::error_code error;
    const auto holder =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "vt_media_harness_holder";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl(holder.c_str(), holder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string line;
    char ch;
    while (::read(fds[0], &ch, 1) == 1 && ch != '\n') line.push_back(ch);
    ::close(fds[0]);
    std::istringstream words(line);
    std::string word;
    words >> word;
    ASSERT_EQ(word, "pids") << "the holder did not start its harness";
    std::vector<pid_t> helpers;
    for (pid_t helper; words >> helper;) helpers.push_back(helper);
    ASSERT_EQ(helpers.size(), 3u);
    for (pid_t helper : helpers) EXPECT_FALSE(ended(helper)) << helper;

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (pid_t helper : helpers) {
        while (!ended(helper) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(ended(helper)) << "process " << helper << " outlived the killed test";
        if (!ended(helper)) ::kill(helper, SIGKILL);
    }
}
