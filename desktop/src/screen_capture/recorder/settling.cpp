#include "screen_capture/recorder/settling.h"

namespace app_lib::screen_capture::recorder {

SettlingGeneration SettlingRecordings::mark(const std::string& id) {
    SettlingGeneration generation = next_.fetch_add(1, std::memory_order_relaxed);
    (*marks_.lock())[id] = generation;
    return generation;
}

void SettlingRecordings::clear(const std::string& id, SettlingGeneration generation) {
    auto marks = marks_.lock();
    auto it = marks->find(id);
    if (it != marks->end() && it->second == generation) marks->erase(it);
}

bool SettlingRecordings::contains(const std::string& id) { return marks_.lock()->count(id) != 0; }

}  // namespace app_lib::screen_capture::recorder
