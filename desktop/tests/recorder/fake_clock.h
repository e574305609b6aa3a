#pragma once
// Time sources for the recorder that a test drives: each sleep advances the monotonic clock
// by what was asked, runs the test's hook, and waits while the test holds sleeps.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "screen_capture/recorder/clocks.h"

namespace vt_test {

class FakeClock {
public:
    // Shared with every thread that got the clocks, so a watch may outlive the test's copy.
    struct Shared {
        std::mutex m;
        std::condition_variable changed;
        std::chrono::steady_clock::time_point now{};
        int sleeps = 0;
        bool held = false;
        std::function<void(int)> on_sleep;  // called with the number of the sleep, unlocked
    };

    app_lib::screen_capture::recorder::RecorderClocks clocks() const {
        auto s = shared_;
        app_lib::screen_capture::recorder::RecorderClocks c;
        c.monotonic = [s] {
            std::lock_guard<std::mutex> lock(s->m);
            return s->now;
        };
        c.sleep = [s](std::chrono::milliseconds d) {
            std::function<void(int)> hook;
            int number = 0;
            {
                std::unique_lock<std::mutex> lock(s->m);
                s->changed.wait(lock, [&] { return !s->held; });
                s->now += d;
                number = ++s->sleeps;
                hook = s->on_sleep;
                s->changed.notify_all();
            }
            if (hook) hook(number);
        };
        return c;
    }

    void on_sleep(std::function<void(int)> hook) {
        std::lock_guard<std::mutex> lock(shared_->m);
        shared_->on_sleep = std::move(hook);
    }
    void hold() { set_held(true); }
    void release() { set_held(false); }
    int sleeps() const {
        std::lock_guard<std::mutex> lock(shared_->m);
        return shared_->sleeps;
    }

private:
    void set_held(bool held) {
        std::lock_guard<std::mutex> lock(shared_->m);
        shared_->held = held;
        shared_->changed.notify_all();
    }
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace vt_test
