/*
 * Keeps repeating timers in a multimap ordered by deadline and hands each due handler to that
 * timer's serial queue. Two services share TimerEntry::fire(): one has a background thread that
 * waits on the steady clock, the other moves a virtual clock in advance(). Both take an entry out
 * of the map under the mutex, fire it with the mutex released, and put it back at a later deadline
 * only if fire() returned true. Cancelling just sets a flag, so a cancelled entry stays in the map
 * until its next deadline.
 */
#include "runtime/timer_service.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace vt::capture {
namespace {

// The caller's handle and the record in the map are one object. Dropping the handle does not stop
// the timer, because the map still owns it until a firing finds it cancelled or its queue gone.
struct TimerEntry : TimerHandle, std::enable_shared_from_this<TimerEntry> {
    std::weak_ptr<SerialQueue> queue;
    std::function<void()> handler;
    int64_t intervalNs = 0;
    // Atomic because cancel() takes no service mutex and may run while another thread is in
    // fire().
    std::atomic<bool> cancelled{false};

    void cancel() override { cancelled.store(true); }

    // Queues one firing; false once the timer has ended.
    bool fire() {
        if (cancelled.load()) return false;
        std::shared_ptr<SerialQueue> q = queue.lock();
        if (!q) return false;
        // The queued task holds the entry weakly, so a waiting task does not prolong the handler's
        // life. It tests the flag again to drop a firing that was queued before cancel().
        std::weak_ptr<TimerEntry> self = weak_from_this();
        q->async([self] {
            if (auto entry = self.lock(); entry && !entry->cancelled.load()) entry->handler();
        });
        return true;
    }
};

}  // namespace

struct ThreadTimerService::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    // A multimap, since several timers may share one deadline.
    std::multimap<std::chrono::steady_clock::time_point, std::shared_ptr<TimerEntry>> due;
    bool stopping = false;
    std::thread thread;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (due.empty()) {
                cv.wait(lock);
                continue;
            }
            auto next = due.begin()->first;
            // The wait releases the lock, so an earlier timer or a stop may have come in. A wake
            // before the deadline goes round again and reads both afresh.
            if (cv.wait_until(lock, next) != std::cv_status::timeout && std::chrono::steady_clock::now() < next)
                continue;
            // One reading both picks the due entries and sets their next deadlines. A 10 ms timer
            // due at 100 ms but reached at 135 ms is next due at 145 ms.
            const auto now = std::chrono::steady_clock::now();
            std::vector<std::shared_ptr<TimerEntry>> fired;
            while (!due.empty() && due.begin()->first <= now) {
                fired.push_back(due.begin()->second);
                due.erase(due.begin());
            }
            // Firing can release the last reference to a queue, whose end joins its
            // thread and may run a task that schedules a timer: never under the lock.
            lock.unlock();
            std::vector<std::shared_ptr<TimerEntry>> repeating;
            for (auto& entry : fired) {
                if (entry->fire()) repeating.push_back(entry);
            }
            // Ended timers may be destroyed here with their handlers, so this has to come before
            // the lock is taken again.
            fired.clear();
            lock.lock();
            // A late timer fires once and keeps its period from now on.
            for (auto& entry : repeating) due.emplace(now + std::chrono::nanoseconds(entry->intervalNs), entry);
            lock.unlock();
            repeating.clear();  // an entry cancelled meanwhile may end here, outside the lock
            lock.lock();
        }
    }
};

ThreadTimerService::ThreadTimerService() : impl_(std::make_shared<Impl>()) {
    std::shared_ptr<Impl> impl = impl_;
    impl_->thread = std::thread([impl] { impl->run(); });
}

ThreadTimerService::~ThreadTimerService() {
    {
        // Setting the flag under the mutex keeps it from falling between run()'s test and its
        // wait, where the wake would be lost and join() would hang.
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->cv.notify_all();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::shared_ptr<TimerHandle> ThreadTimerService::scheduleRepeating(std::weak_ptr<SerialQueue> queue, MediaTime first,
                                                                   MediaTime interval, MediaTime /*leeway*/,
                                                                   std::function<void()> handler) {
    auto entry = std::make_shared<TimerEntry>();
    entry->queue = std::move(queue);
    entry->handler = std::move(handler);
    // At least 1 ms: an interval of zero or less would be due again at once and keep the thread
    // spinning.
    entry->intervalNs = std::max<int64_t>(interval.nanoseconds(), 1'000'000);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->due.emplace(std::chrono::steady_clock::now() + std::chrono::nanoseconds(first.nanoseconds()), entry);
    }
    // The new deadline may be earlier than the one the thread is waiting for.
    impl_->cv.notify_all();
    return entry;
}

std::shared_ptr<TimerService> ThreadTimerService::shared() {
    static const std::shared_ptr<TimerService> service = std::make_shared<ThreadTimerService>();
    return service;
}

struct ManualTimerService::Entry : TimerEntry {};

std::shared_ptr<TimerHandle> ManualTimerService::scheduleRepeating(std::weak_ptr<SerialQueue> queue, MediaTime first,
                                                                   MediaTime interval, MediaTime /*leeway*/,
                                                                   std::function<void()> handler) {
    auto entry = std::make_shared<Entry>();
    entry->queue = std::move(queue);
    entry->handler = std::move(handler);
    // At least 1 ns, or advance() would put the entry back at the same time and never get past it.
    entry->intervalNs = std::max<int64_t>(interval.nanoseconds(), 1);
    std::lock_guard<std::mutex> lock(mutex_);
    due_.emplace((now_ + first).nanoseconds(), entry);
    return entry;
}

void ManualTimerService::advance(MediaTime span) {
    // The target is fixed before anything fires. With first and interval at 10 ms, advancing 35 ms
    // from zero fires at 10, 20 and 30, leaves the entry at 40 and ends with the clock at 35.
    const int64_t target = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return (now_ + span).nanoseconds();
    }();
    // One firing at a time, outside the lock (as the real service does).
    for (;;) {
        std::shared_ptr<Entry> entry;
        int64_t at = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (due_.empty() || due_.begin()->first > target) break;
            at = due_.begin()->first;
            entry = due_.begin()->second;
            due_.erase(due_.begin());
            // The clock stops at each deadline on the way, so a timer scheduled meanwhile counts
            // from there and not from the target.
            now_ = MediaTime::fromNanoseconds(at);
        }
        if (!entry->fire()) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted from the deadline itself, so the period does not drift.
        due_.emplace(at + entry->intervalNs, entry);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = MediaTime::fromNanoseconds(target);
}

size_t ManualTimerService::activeTimers() {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    // Cancelled entries can still be in the map and are left out of the count.
    for (auto& [at, entry] : due_) n += entry->cancelled.load() ? 0 : 1;
    return n;
}

}  // namespace vt::capture
