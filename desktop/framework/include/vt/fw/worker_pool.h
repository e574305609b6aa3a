#pragma once
// A fixed pool of worker threads for command bodies. Every task is wrapped so an exception
// is reported to the task's own failure handler (or logged) and never ends the process.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vt {

class WorkerPool {
public:
    using Task = std::function<void()>;
    // Receives the failure text of a task that threw.
    using OnFailure = std::function<void(const std::string&)>;

    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();  // stop() without a time limit, unless stop() already ran
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Never blocks the caller. After shutdown began, the task is dropped and false returned.
    bool submit(Task task, OnFailure on_failure = {});
    std::size_t size() const { return threads_.size(); }

    // Refuses new tasks, lets the workers finish the queued ones and waits at most `wait` for
    // them. True when every worker ended; otherwise the workers still busy are left to run on
    // (detached, keeping what they use alive) and their count is answered by busy().
    bool stop(std::chrono::milliseconds wait);
    std::size_t busy() const;

    // Runs `task`, turning any exception into a call of `on_failure` with its text.
    static void run_guarded(const Task& task, const OnFailure& on_failure);

private:
    struct Item {
        Task task;
        OnFailure on_failure;
    };
    // Shared with the workers, so a worker left running after stop() never outlives it.
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable ended;
        std::deque<Item> queue;
        bool stopping = false;
        std::size_t running = 0;  // workers inside a task
        std::size_t exited = 0;
    };
    static void loop(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> threads_;
    bool stopped_ = false;
};

}  // namespace vt
