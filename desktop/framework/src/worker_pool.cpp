#include "vt/fw/worker_pool.h"

#include <exception>

#include "vt/fw/log.h"

namespace vt {

WorkerPool::WorkerPool(std::size_t threads) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
}

bool WorkerPool::submit(Task task, OnFailure on_failure) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
        queue_.push_back(Item{std::move(task), std::move(on_failure)});
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::run_guarded(const Task& task, const OnFailure& on_failure) {
    std::string failure;
    try {
        task();
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    try {
        if (on_failure) {
            on_failure(failure);
        } else {
            log::error("vt::worker_pool", "A background task failed: " + failure);
        }
    } catch (...) {
        // The failure report itself failed; nothing more can be done without risking the thread.
    }
}

void WorkerPool::loop() {
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping and drained
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        run_guarded(item.task, item.on_failure);
    }
}

}  // namespace vt
