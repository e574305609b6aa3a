/*
 * Tracks recordings whose files may still be growing and releases each once its length holds
 * still. `mark` hands out a generation, which the watch takes along to a thread that polls the
 * file; a SettlingRelease clears the mark when the polling ends. Until then `contains` reports the
 * id as settling.
 */
#include "screen_capture/recorder/settling.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>

#include "vt/fw/log.h"

namespace app_lib::screen_capture::recorder {
namespace {

// A length, or none when the metadata could not be read; `gone` when the file does not exist.
struct Reading {
    std::optional<std::uint64_t> length;
    bool gone = false;
};

Reading read_length(const std::filesystem::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return {static_cast<std::uint64_t>(st.st_size), false};
    return {std::nullopt, errno == ENOENT || errno == ENOTDIR};
}

}  // namespace

SettlingGeneration SettlingRecordings::mark(const std::string& id) {
    // Relaxed order is enough to hand out distinct numbers; the map has its own lock.
    SettlingGeneration generation = next_.fetch_add(1, std::memory_order_relaxed);
    (*marks_.lock())[id] = generation;
    return generation;
}

void SettlingRecordings::clear(const std::string& id, SettlingGeneration generation) {
    auto marks = marks_.lock();
    auto it = marks->find(id);
    // If an id was marked with 4 and then with 5, clearing with 4 leaves the newer mark in place.
    if (it != marks->end() && it->second == generation) marks->erase(it);
}

bool SettlingRecordings::contains(const std::string& id) { return marks_.lock()->count(id) != 0; }

void watch_until_settled_with(std::shared_ptr<SettlingRecordings> registry, std::string id,
                              SettlingGeneration generation, std::filesystem::path path, const RecorderClocks& clocks) {
    // Built before the first reading, so that each return or exception below clears the mark.
    SettlingRelease release(std::move(registry), std::move(id), generation);
    const auto started = clocks.monotonic();
    Reading previous = read_length(path);
    for (;;) {
        clocks.sleep(kSettlePoll);
        Reading current = read_length(path);
        if (current.gone) return;
        // A failed reading matches nothing; an empty file has not started settling.
        if (previous.length && current.length && *previous.length == *current.length && *current.length != 0) return;
        if (clocks.monotonic() - started >= kSettleLimit) {
            vt::log::warn(kSettlingTarget, "[ScreenRecorder] a recording never settled within " +
                                               std::to_string(kSettleLimit.count()) + " s; releasing it anyway");
            return;
        }
        // Lengths 0, 0, 500, 900, 900 end the watch at the fifth reading, four polls after the
        // first. After a failed reading, two good ones are needed again.
        previous = current;
    }
}

void watch_until_settled(std::shared_ptr<SettlingRecordings> registry, std::string id, SettlingGeneration generation,
                         std::filesystem::path path, RecorderClocks clocks) {
    try {
        // `registry` and `id` are copied, not moved, because the outer handler needs them if the
        // thread cannot start. An exception leaving the thread function would end the process,
        // hence the catch inside.
        std::thread([registry, id, generation, path = std::move(path), clocks = std::move(clocks)]() mutable {
            try {
                watch_until_settled_with(std::move(registry), std::move(id), generation, std::move(path), clocks);
            } catch (...) {
                // The release has cleared the mark; nothing else is left to do on this thread.
            }
        }).detach();
    } catch (const std::system_error& e) {
        vt::log::error(kSettlingTarget, std::string("[ScreenRecorder] cannot start the settling watch: ") + e.what());
        registry->clear(id, generation);
    }
}

}  // namespace app_lib::screen_capture::recorder
