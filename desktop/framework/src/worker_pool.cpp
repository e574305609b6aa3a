/*
 * Runs submitted tasks on a set of threads fixed at construction, in the order they were queued.
 * The pool and its workers share one mutex-guarded state: submit adds to the queue and wakes a
 * worker, and loop takes items and runs them through run_guarded. Stopping refuses new tasks but
 * lets the queued ones finish before the workers leave.
 */
#include "vt/fw/worker_pool.h"

#include <exception>

#include "vt/fw/log.h"

namespace vt {

WorkerPool::WorkerPool(std::size_t threads) : shared_(std::make_shared<Shared>()) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    // Each thread holds its own reference to the shared state and never touches the pool object,
    // so a detached worker may outlive it.
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([shared = shared_] { loop(shared); });
}

WorkerPool::~WorkerPool() {
    if (!stopped_) stop(std::chrono::milliseconds::max());
}

bool WorkerPool::stop(std::chrono::milliseconds wait) {
    stopped_ = true;
    bool all_ended;
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        shared_->wake.notify_all();
        auto done = [this] { return shared_->exited == threads_.size(); };
        // Handled apart because wait_for would add the maximum to the current time and overflow.
        if (wait == std::chrono::milliseconds::max()) {
            shared_->ended.wait(lock, done);
            all_ended = true;
        } else {
            all_ended = shared_->ended.wait_for(lock, wait, done);
        }
    }
    for (auto& t : threads_) {
        if (!t.joinable()) continue;
        // A thread still joinable when destroyed would end the program, so late workers are
        // detached.
        if (all_ended)
            t.join();
        else
            t.detach();
    }
    return all_ended;
}

std::size_t WorkerPool::busy() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->running;
}

bool WorkerPool::submit(Task task, OnFailure on_failure) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // Checked under the lock that guards the queue, so no task is accepted after the last
        // worker has left.
        if (shared_->stopping) return false;
        shared_->queue.push_back(Item{std::move(task), std::move(on_failure)});
    }
    shared_->wake.notify_one();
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

void WorkerPool::loop(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
            if (shared->queue.empty()) {  // stopping and drained
                ++shared->exited;
                shared->ended.notify_all();
                return;
            }
            item = std::move(shared->queue.front());
            shared->queue.pop_front();
            ++shared->running;
        }
        run_guarded(item.task, item.on_failure);
        item = Item{};  // what the task held goes before the worker counts as free
        std::lock_guard<std::mutex> lock(shared->mutex);
        --shared->running;
    }
}

}  // namespace vt
