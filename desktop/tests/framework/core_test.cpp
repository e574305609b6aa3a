/*
 * Checks that a guard destroyed by an exception poisons its value while an ordinary release does
 * not, and that the pool runs blocking tasks side by side and keeps working after one throws.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "vt/fw/guarded.h"
#include "vt/fw/worker_pool.h"

using namespace std::chrono_literals;

TEST(Guarded, ThrowingHolderPoisonsAndLaterLockStillWorks) {
    vt::Guarded<int> g(1);
    try {
        auto lock = g.lock();
        *lock = 2;
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
    auto lock = g.lock();
    EXPECT_TRUE(lock.poisoned());
    EXPECT_EQ(*lock, 2);  // taken over as it was left
    lock.clear_poison();
    EXPECT_FALSE(g.is_poisoned());
}

TEST(Guarded, OrdinaryReleaseDoesNotPoisonEvenInsideUnwinding) {
    vt::Guarded<int> g;
    struct LocksInDestructor {
        vt::Guarded<int>& g;
        ~LocksInDestructor() { auto l = g.lock(); }  // runs during unwinding but finishes cleanly
    };
    try {
        LocksInDestructor d{g};
        // Destroys d, whose destructor locks and releases while this exception is in flight.
        // Poisoning on the mere presence of an active exception would fail here.
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(g.is_poisoned());
    EXPECT_FALSE(g.try_lock().value().poisoned());
}

TEST(Guarded, TryLockFailsWhileHeld) {
    vt::Guarded<int> g;
    auto held = g.lock();
    // The attempt comes from a second thread, and get() waits for it while held still owns the
    // lock.
    std::async(std::launch::async, [&] { EXPECT_FALSE(g.try_lock().has_value()); }).get();
}

TEST(WorkerPool, BlockingTasksRunInParallelAndThrowingTaskReportsError) {
    vt::WorkerPool pool(16);
    std::vector<std::promise<void>> done(8);
    auto start = std::chrono::steady_clock::now();
    for (auto& d : done) {
        pool.submit([&d] {
            std::this_thread::sleep_for(300ms);
            d.set_value();
        });
    }
    for (auto& d : done) d.get_future().wait();
    // Three rounds of 300 ms already reach 900 ms, so the eight tasks must finish in at most two,
    // with four or more overlapping.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);

    std::promise<std::string> failure;
    pool.submit([] { throw std::runtime_error("boom"); }, [&](const std::string& why) { failure.set_value(why); });
    EXPECT_EQ(failure.get_future().get(), "boom");

    std::promise<int> next;
    pool.submit([&] { next.set_value(42); });
    EXPECT_EQ(next.get_future().get(), 42);
}
