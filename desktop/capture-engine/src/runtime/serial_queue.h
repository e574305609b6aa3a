// A serial queue: tasks run one at a time, in the order they were queued, on
// the queue's own thread.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace vt::capture {

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    // Tasks already queued still run. Safe to call from a task of this queue.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;

    // Queues the task and returns at once. A task's exception is swallowed:
    // nothing crosses onto the queue's thread's caller.
    void async(std::function<void()> task);

    // Runs the task on the queue after everything queued before, and waits for it.
    // Called from a task of this same queue it would wait for itself; instead the
    // task runs inline at once and the answer is false. An exception of the task
    // is rethrown to the caller.
    bool sync(const std::function<void()>& task);

    // sync() with a result.
    template <class F>
    auto syncValue(F&& f) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        std::optional<R> result;
        sync([&] { result.emplace(f()); });
        return std::move(*result);
    }

    // True while the calling thread runs a task of this queue.
    bool isCurrent() const;
    // True while the calling thread runs a task of any serial queue.
    static bool onAnyQueue();

    // Number of sync() calls that were made from the queue itself.
    unsigned selfSyncCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vt::capture
