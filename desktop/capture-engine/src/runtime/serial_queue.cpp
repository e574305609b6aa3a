/*
 * Runs queued tasks one after another on a dedicated thread, which shares ownership of the State
 * with the SerialQueue object. async() appends under the mutex and wakes the thread; sync() goes
 * through async() and blocks until its task signals completion. A thread-local pointer to the
 * State tells which queue the current thread serves, so that sync() and the destructor do not wait
 * for their own thread. The loop ends only when the stop flag is set and the deque is empty.
 */
#include "runtime/serial_queue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vt::capture {
namespace {
thread_local const void* tlsCurrentQueue = nullptr;
}

struct SerialQueue::State {
    std::string label;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread thread;
    std::atomic<unsigned> selfSyncs{0};

    void run() {
        tlsCurrentQueue = this;
        for (;;) {
            // Declared inside the loop so that a finished task and its captures are destroyed
            // before the next wait, with the mutex released.
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return stopping || !tasks.empty(); });
                if (tasks.empty()) return;  // stopping and drained
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            // The mutex is not held here, so a task can call async() on its own queue.
            try {
                task();
            } catch (...) {
            }
        }
    }
};

SerialQueue::SerialQueue(std::string label) : state_(std::make_shared<State>()) {
    state_->label = std::move(label);
    // The thread keeps the state alive, so a queue released by its own task is safe.
    std::shared_ptr<State> state = state_;
    state_->thread = std::thread([state] { state->run(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    // A thread cannot join itself. Once detached, it returns to run(), drains the remaining tasks
    // and then drops its reference to the State.
    if (isCurrent()) {
        state_->thread.detach();
    } else if (state_->thread.joinable()) {
        state_->thread.join();
    }
}

const std::string& SerialQueue::label() const { return state_->label; }

bool SerialQueue::isCurrent() const { return tlsCurrentQueue == state_.get(); }

bool SerialQueue::onAnyQueue() { return tlsCurrentQueue != nullptr; }

unsigned SerialQueue::selfSyncCount() const { return state_->selfSyncs.load(); }

void SerialQueue::async(std::function<void()> task) {
    // The task may release this queue as soon as it is queued: nothing of the
    // queue is touched after the lock is let go.
    State& state = *state_;
    std::lock_guard<std::mutex> lock(state.mutex);
    state.tasks.push_back(std::move(task));
    state.wake.notify_one();
}

bool SerialQueue::sync(const std::function<void()>& task) {
    if (isCurrent()) {
        state_->selfSyncs.fetch_add(1);
        task();
        return false;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    std::exception_ptr failure;
    async([&] {
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        // Notifying under the lock keeps the waiter from returning, and so destroying these stack
        // variables, before this task has finished with them.
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneCv.notify_one();
    });
    std::unique_lock<std::mutex> lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
    if (failure) std::rethrow_exception(failure);
    return true;
}

}  // namespace vt::capture
