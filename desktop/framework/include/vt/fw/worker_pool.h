#pragma once
// A fixed pool of worker threads for command bodies. Every task is wrapped so an exception
// is reported to the task's own failure handler (or logged) and never ends the process.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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
    ~WorkerPool();  // finishes queued tasks, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Never blocks the caller. After shutdown began, the task is dropped and false returned.
    bool submit(Task task, OnFailure on_failure = {});
    std::size_t size() const { return threads_.size(); }

    // Runs `task`, turning any exception into a call of `on_failure` with its text.
    static void run_guarded(const Task& task, const OnFailure& on_failure);

private:
    struct Item {
        Task task;
        OnFailure on_failure;
    };
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vt
