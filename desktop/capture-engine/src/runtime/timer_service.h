// Repeating timers whose handlers run on a serial queue.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "runtime/media_time.h"
#include "runtime/serial_queue.h"

namespace vt::capture {

class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    // No handler runs after cancel() returns, except one already running on its queue.
    virtual void cancel() = 0;
};

class TimerService {
public:
    virtual ~TimerService() = default;
    // First deadline `first` from now, then every `interval`. The timer holds the
    // queue weakly: a released queue ends it.
    virtual std::shared_ptr<TimerHandle> scheduleRepeating(std::weak_ptr<SerialQueue> queue, MediaTime first,
                                                           MediaTime interval, MediaTime leeway,
                                                           std::function<void()> handler) = 0;
};

// Real timers on one background thread and the steady clock.
class ThreadTimerService final : public TimerService {
public:
    ThreadTimerService();
    ~ThreadTimerService() override;
    std::shared_ptr<TimerHandle> scheduleRepeating(std::weak_ptr<SerialQueue> queue, MediaTime first,
                                                   MediaTime interval, MediaTime leeway,
                                                   std::function<void()> handler) override;
    static std::shared_ptr<TimerService> shared();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// Timers driven by advance() for tests: due handlers are queued on their queues.
class ManualTimerService final : public TimerService {
public:
    std::shared_ptr<TimerHandle> scheduleRepeating(std::weak_ptr<SerialQueue> queue, MediaTime first,
                                                   MediaTime interval, MediaTime leeway,
                                                   std::function<void()> handler) override;
    // Moves the virtual time forward and queues every firing that falls due.
    void advance(MediaTime span);
    size_t activeTimers();

private:
    struct Entry;
    std::mutex mutex_;
    MediaTime now_ = MediaTime::zero();
    std::multimap<int64_t, std::shared_ptr<Entry>> due_;
};

}  // namespace vt::capture
