#pragma once
// Recordings whose files may still grow after their finish. A mark carries a generation so
// that whoever placed it, and only while no newer mark replaced it, removes it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "screen_capture/recorder/clocks.h"
#include "vt/fw/guarded.h"

namespace app_lib::screen_capture::recorder {

using SettlingGeneration = std::uint64_t;

inline constexpr const char* kSettlingTarget = "app_lib::screen_capture::recorder::settling";
inline constexpr std::chrono::seconds kSettlePoll{1};
inline constexpr std::chrono::seconds kSettleLimit{60};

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

// Clears one mark when it goes, however the watch that owns it ends.
class SettlingRelease {
public:
    SettlingRelease(std::shared_ptr<SettlingRecordings> registry, std::string id, SettlingGeneration generation)
        : registry_(std::move(registry)), id_(std::move(id)), generation_(generation) {}
    SettlingRelease(const SettlingRelease&) = delete;
    SettlingRelease& operator=(const SettlingRelease&) = delete;
    ~SettlingRelease() { registry_->clear(id_, generation_); }

private:
    std::shared_ptr<SettlingRecordings> registry_;
    std::string id_;
    SettlingGeneration generation_;
};

// Polls the file's length every second and clears the mark once two readings agree on a
// non-zero length, when the file is gone, or after a minute at the latest.
void watch_until_settled_with(std::shared_ptr<SettlingRecordings> registry, std::string id,
                              SettlingGeneration generation, std::filesystem::path path, const RecorderClocks& clocks);

// The same on a detached thread that owns everything it uses. When no thread can be started
// the mark is cleared at once (logged), so the recording is not refused until the next launch.
void watch_until_settled(std::shared_ptr<SettlingRecordings> registry, std::string id, SettlingGeneration generation,
                         std::filesystem::path path, RecorderClocks clocks);

}  // namespace app_lib::screen_capture::recorder
