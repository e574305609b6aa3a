// How a fake answers an asynchronous request: at once, after a delay, or not
// until the test releases it (possibly never).
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/media_time.h"

namespace vt::capture::fake {

enum class AnswerMode { Immediate, Delayed, Never };

struct AnswerScript {
    AnswerMode mode = AnswerMode::Immediate;
    MediaTime delay = MediaTime::zero();
};

// Holds answers scripted "never" until release() delivers them late.
class HeldAnswers {
public:
    void run(const AnswerScript& script, std::function<void()> answer) {
        switch (script.mode) {
            case AnswerMode::Immediate: answer(); return;
            case AnswerMode::Delayed: {
                const auto wait = std::chrono::nanoseconds(script.delay.nanoseconds());
                std::thread([wait, answer = std::move(answer)] {
                    std::this_thread::sleep_for(wait);
                    answer();
                }).detach();
                return;
            }
            case AnswerMode::Never: {
                std::lock_guard<std::mutex> lock(mutex_);
                held_.push_back(std::move(answer));
                return;
            }
        }
    }
    // Delivers every held answer now, on the calling thread.
    void release() {
        std::vector<std::function<void()>> held;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held.swap(held_);
        }
        for (auto& answer : held) answer();
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> held_;
};

}  // namespace vt::capture::fake
