// Collects what a recording tells the host.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/recorder_events.h"

namespace vt::capture::testing {

// The mutex guards both lists, because callbacks may come from a queue's thread while the test
// reads.
struct EventLog {
    std::mutex mutex;
    std::vector<std::pair<int32_t, std::string>> events;
    std::vector<std::vector<float>> levels;

    // The callbacks hold a plain pointer to this log, so it must outlive their use.
    ScreenRecorderCallbacks callbacks() {
        ScreenRecorderCallbacks c;
        c.onEvent = [this](int32_t code, const std::string& message) {
            std::lock_guard<std::mutex> lock(mutex);
            events.emplace_back(code, message);
        };
        c.onSystemLevels = [this](const std::vector<float>& bands) {
            std::lock_guard<std::mutex> lock(mutex);
            levels.push_back(bands);
        };
        // Preview frames are dropped.
        c.onPreviewFrame = [](const std::vector<uint8_t>&, int, int) {};
        return c;
    }
    // Returns a copy, which stays unchanged when more events arrive.
    std::vector<std::pair<int32_t, std::string>> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

}  // namespace vt::capture::testing
