#include <dlfcn.h>

#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "media_test_support.h"

TEST(CaptureModule, ExportsExactlyTheCEntries) {
    const char* module = std::getenv("VT_CAPTURE_MODULE");
    ASSERT_NE(module, nullptr);
    std::istringstream lines(vt::capture::testing::runCommand(std::string("nm -D --defined-only '") + module + "'"));
    std::set<std::string> exported;
    for (std::string line; std::getline(lines, line);) {
        exported.insert(line.substr(line.rfind(' ') + 1));
    }
    const std::set<std::string> expected{"vt_screen_recorder_start",
                                         "vt_screen_recorder_pause",
                                         "vt_screen_recorder_resume",
                                         "vt_screen_recorder_set_preview_enabled",
                                         "vt_screen_recorder_media_time_ms",
                                         "vt_screen_recorder_stop",
                                         "vt_probe_recording_duration_ms",
                                         "vt_list_audio_input_devices",
                                         "vt_system_audio_start",
                                         "vt_system_audio_stop",
                                         "vt_system_audio_is_running",
                                         "vt_list_window_layers"};
    EXPECT_EQ(exported, expected);

    // Loaded on its own, the module answers like an idle engine.
    void* handle = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto stop = reinterpret_cast<int32_t (*)(double*, int32_t*, uint64_t*)>(::dlsym(handle, "vt_screen_recorder_stop"));
    auto mediaTime = reinterpret_cast<double (*)()>(::dlsym(handle, "vt_screen_recorder_media_time_ms"));
    ASSERT_TRUE(stop && mediaTime);
    EXPECT_EQ(stop(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(mediaTime(), 0.0);
    ::dlclose(handle);
}
