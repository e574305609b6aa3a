#pragma once
// The recorder's time sources, replaceable so that minute- and week-long rules can be checked
// in milliseconds.
#include <chrono>
#include <functional>
#include <thread>

namespace app_lib::screen_capture::recorder {

struct RecorderClocks {
    // Elapsed time of the settling watch.
    std::function<std::chrono::steady_clock::time_point()> monotonic = [] { return std::chrono::steady_clock::now(); };
    // "Now" of the stale sweep, compared with file modification times.
    std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
    // The pause between two polls of the settling watch.
    std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
};

}  // namespace app_lib::screen_capture::recorder
