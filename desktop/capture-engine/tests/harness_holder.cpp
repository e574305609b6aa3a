// Starts the media harness, prints the process ids of its servers and scene
// on one line, and waits to be killed: the harness's clean-up test kills it
// as CTest kills a test at its time-out.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "media_harness.h"

int main() {
    vt::capture::testing::MediaHarness harness;
    vt::capture::testing::MediaHarness::Options options;
    options.microphone = true;
    std::string why;
    if (!harness.start(options, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::string line = "pids";
    for (pid_t pid : harness.processes()) line += " " + std::to_string(pid);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    for (;;) ::pause();
}
