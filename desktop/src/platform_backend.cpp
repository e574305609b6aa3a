#include "platform_backend.h"

#include <cstdio>

#include "fake_backend.h"

namespace app_lib {

// Until the WebKitGTK backend is part of the build, the host runs headless on the in-process
// backend; it still answers commands and ends on SIGINT/SIGTERM.
std::unique_ptr<vt::fw::Backend> make_platform_backend(const vt::fw::Context&) {
    std::fprintf(stderr, "Vantrel: no window system backend in this build; running headless\n");
    return std::make_unique<vt::fw::FakeBackend>();
}

}  // namespace app_lib
