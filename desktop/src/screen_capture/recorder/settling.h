#pragma once
// Recordings whose files may still grow after their finish. A mark carries a generation so
// that whoever placed it, and only while no newer mark replaced it, removes it.
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "vt/fw/guarded.h"

namespace app_lib::screen_capture::recorder {

using SettlingGeneration = std::uint64_t;

// Its lock is the innermost of the recorder: taken after session and active identity.
class SettlingRecordings {
public:
    SettlingGeneration mark(const std::string& id);
    void clear(const std::string& id, SettlingGeneration generation);
    bool contains(const std::string& id);

private:
    std::atomic<SettlingGeneration> next_{0};
    vt::Guarded<std::unordered_map<std::string, SettlingGeneration>> marks_;
};

}  // namespace app_lib::screen_capture::recorder
