/*
 * Passes log records to one sink shared by the whole process. The level is an atomic, so a record
 * that is filtered out costs no lock; the sink pointer is guarded by the mutex.
 */
#include "vt/fw/log.h"

#include <atomic>
#include <mutex>

namespace vt::log {
namespace {

std::mutex sink_mutex;
std::shared_ptr<Sink> current_sink;
std::atomic<int> max_level{0};  // 0: nothing passes

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
    }
    return "UNKNOWN";
}

void set_sink(std::shared_ptr<Sink> sink, Level level) {
    std::lock_guard<std::mutex> lock(sink_mutex);
    current_sink = std::move(sink);
    max_level.store(current_sink ? static_cast<int>(level) : 0, std::memory_order_release);
}

void clear_sink() { set_sink(nullptr, Level::Error); }

bool enabled(Level level) { return static_cast<int>(level) <= max_level.load(std::memory_order_acquire); }

void write(Level level, std::string_view target, std::string_view message) {
    if (!enabled(level)) return;
    std::shared_ptr<Sink> sink;
    {
        // Held only for the copy: the copy keeps the sink alive if it is replaced meanwhile, and a
        // sink may log without a deadlock.
        std::lock_guard<std::mutex> lock(sink_mutex);
        sink = current_sink;
    }
    // The sink can be cleared between the level test and the lock.
    if (!sink) return;
    try {
        sink->write(Record{level, target, message});
    } catch (...) {
        // A failing sink must never take its caller down; the sink reports its own failures.
    }
}

}  // namespace vt::log
