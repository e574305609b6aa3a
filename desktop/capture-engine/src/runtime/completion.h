// Timed waits for answers of asynchronous operations.
//
// The waiter and the answering side share the state through a shared_ptr, so an
// answer that arrives after the waiter gave up (and returned, freeing its stack)
// writes into live memory and is handed to the late-answer handler instead.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/media_time.h"

namespace vt::capture {

template <class T>
class Completion {
public:
    Completion() : state_(std::make_shared<State>()) {}

    // The function to hand to the asynchronous operation. Only its first call counts.
    std::function<void(T)> resolver() const {
        std::shared_ptr<State> state = state_;
        return [state](T value) { state->resolve(std::move(value)); };
    }

    // Runs on the answering thread for an answer that came after the time-out.
    void onLateAnswer(std::function<void(T)> handler) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->late = std::move(handler);
    }

    // The answer, or nothing after `timeout`; a time-out abandons the wait for good.
    std::optional<T> waitFor(MediaTime timeout) {
        std::unique_lock<std::mutex> lock(state_->mutex);
        const auto span = std::chrono::nanoseconds(timeout.isValid() ? timeout.nanoseconds() : 0);
        state_->cv.wait_for(lock, span, [&] { return state_->value.has_value(); });
        if (state_->value) return std::move(state_->value);
        state_->abandoned = true;
        return std::nullopt;
    }

    // Waits without a limit.
    T wait() {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->cv.wait(lock, [&] { return state_->value.has_value(); });
        return std::move(*state_->value);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<T> value;
        bool answered = false;
        bool abandoned = false;
        std::function<void(T)> late;

        void resolve(T v) {
            std::function<void(T)> lateHandler;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (answered) return;
                answered = true;
                if (!abandoned) {
                    value.emplace(std::move(v));
                    cv.notify_all();
                    return;
                }
                lateHandler = std::move(late);
            }
            if (lateHandler) {
                try {
                    lateHandler(std::move(v));
                } catch (...) {
                }
            }
        }
    };
    std::shared_ptr<State> state_;
};

// Runs `work` on a thread of its own and waits at most `timeout` for its result.
// On a time-out the thread runs on and its result is dropped; `work` must
// therefore own (or share) everything it touches.
template <class T>
std::optional<T> runDetachedWithTimeout(std::function<T()> work, MediaTime timeout) {
    Completion<T> completion;
    auto resolve = completion.resolver();
    std::thread([work = std::move(work), resolve]() mutable {
        std::optional<T> result;
        try {
            result.emplace(work());
        } catch (...) {
            return;  // no answer: the waiter times out
        }
        resolve(std::move(*result));
    }).detach();
    return completion.waitFor(timeout);
}

}  // namespace vt::capture
