/*
 * Exercises the small runtime pieces the engine stands on: the serial queue, the one-shot
 * completion, the timers, number formatting, the diagnostics log and UTF-8 repair. The threaded
 * tests share one habit: work is posted to a queue, then an empty sync waits for it, so plain
 * variables can be read afterwards without a lock. Manual timers make tick counts exact, while
 * real threads are used where lock and lifetime behaviour is the point. The locale and standard
 * error tests change state of the whole process and put it back before they end.
 */
#include <cmath>
#include <thread>
#include <clocale>
#include <thread>

#include <future>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/completion.h"
#include "runtime/diagnostics_log.h"
#include "runtime/number_format.h"
#include "runtime/serial_queue.h"
#include "runtime/timer_service.h"
#include "runtime/utf8.h"

using namespace vt::capture;

TEST(SerialQueue, RunsTasksInOrderAndDetectsASyncOnItself) {
    SerialQueue queue("test.queue");
    std::vector<int> order;
    // The index is copied into each task but the vector is shared. It needs no lock, because the
    // pushes happen on the queue and the sync below returns only after the tasks queued before it.
    for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
    bool ranOnQueue = false;
    bool innerAnswer = true;
    EXPECT_TRUE(queue.sync([&] {
        ranOnQueue = queue.isCurrent();
        // Would wait for itself forever; runs inline instead.
        innerAnswer = queue.sync([&] { order.push_back(-1); });
    }));
    // The outer sync answers true because it really waited for the queue. The inner one answers
    // false and adds one to selfSyncCount, which tells the caller its block ran inline.
    EXPECT_TRUE(ranOnQueue);
    EXPECT_FALSE(innerAnswer);
    EXPECT_EQ(queue.selfSyncCount(), 1u);
    ASSERT_EQ(order.size(), 101u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(order.back(), -1);
    EXPECT_EQ(queue.syncValue([] { return 42; }), 42);
    // An exception thrown in a synced block comes back to the thread that called sync instead of
    // ending the queue's thread.
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("task failed"); }), std::runtime_error);
}

TEST(SerialQueue, CanBeReleasedByItsOwnTask) {
    auto queue = std::make_shared<SerialQueue>("test.self-release");
    std::atomic<bool> done{false};
    // The shared pointer is moved into the task, so the call has to go through a raw pointer taken
    // beforehand.
    SerialQueue* raw = queue.get();
    raw->async([&done, q = std::move(queue)]() mutable {
        // This can drop the last reference on the queue's own thread. A destructor that waited for
        // that thread would never return, done would stay false and the loop below would spin
        // forever.
        q.reset();
        done = true;
    });
    while (!done) std::this_thread::yield();
}

TEST(Completion, ALateAnswerGoesToTheLateHandlerNotToTheGoneWaiter) {
    // Declared outside the block, as is the counter, so that both outlive the Completion and the
    // resolver can be called after it is destroyed.
    std::function<void(int)> answerLater;
    std::atomic<int> late{0};
    {
        Completion<int> completion;
        completion.onLateAnswer([&late](int v) { late = v; });
        answerLater = completion.resolver();
        EXPECT_FALSE(completion.waitFor(milliseconds(5)).has_value());
    }  // the waiter and its frame are gone
    answerLater(7);
    answerLater(8);  // only the first answer counts
    EXPECT_EQ(late.load(), 7);

    Completion<int> inTime;
    auto resolve = inTime.resolver();
    std::thread([resolve] { resolve(3); }).detach();
    // A timeout would give an empty optional, which does not equal 3, so this checks both the
    // value and that it came in time.
    EXPECT_EQ(inTime.waitFor(milliseconds(5'000)), 3);
}

TEST(Timers, FireOnTheirQueueUntilCancelled) {
    auto queue = std::make_shared<SerialQueue>("test.timer");
    ManualTimerService timers;
    int ticks = 0;
    // The first tick is due at 1,000 ms and the next ones every 1,000 ms. Advancing 999 ms gives
    // none; another 2,001 ms reaches 3,000 ms, so the ticks of 1,000, 2,000 and 3,000 are all
    // delivered by one advance.
    auto timer = timers.scheduleRepeating(queue, milliseconds(1'000), milliseconds(1'000), milliseconds(250), [&] {
        EXPECT_TRUE(queue->isCurrent());
        ++ticks;
    });
    timers.advance(milliseconds(999));
    queue->sync([] {});
    EXPECT_EQ(ticks, 0);
    timers.advance(milliseconds(2'001));
    queue->sync([] {});
    EXPECT_EQ(ticks, 3);
    timer->cancel();
    timers.advance(milliseconds(5'000));
    queue->sync([] {});
    EXPECT_EQ(ticks, 3);

    ThreadTimerService real;
    // Atomic, unlike the counter above, because this thread polls it while the queue is still
    // counting.
    std::atomic<int> realTicks{0};
    auto realTimer =
        real.scheduleRepeating(queue, milliseconds(1), milliseconds(1), milliseconds(0), [&] { ++realTicks; });
    while (realTicks < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    realTimer->cancel();
}

TEST(Timers, TheTimerThreadLetsGoOfItsLockBeforeEndingWhatATimerHeld) {
    // A timer's last reference ends on the timer thread. Whatever it held (here
    // a queue whose draining task schedules a timer) must not run under the
    // service's lock: that would stall every timer, or deadlock as here.
    auto* service = new ThreadTimerService;
    auto scheduled = std::make_shared<std::promise<void>>();
    std::future<void> done = scheduled->get_future();
    {
        auto queue = std::make_shared<SerialQueue>("test.timer.held");
        queue->async([service, scheduled] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // still queued when the queue ends
            service->scheduleRepeating(std::weak_ptr<SerialQueue>(), milliseconds(1), milliseconds(1), milliseconds(0),
                                       [] {});
            scheduled->set_value();
        });
        // The callback's capture is what keeps the queue alive once the block ends. The weak
        // pointer is empty, so this timer has no queue to fire on.
        auto timer = service->scheduleRepeating(std::weak_ptr<SerialQueue>(), milliseconds(5), milliseconds(5),
                                                milliseconds(0), [queue] {});
        timer->cancel();
    }  // the timer now holds the queue's last reference
    // The wait is bounded so that a deadlock shows up as a failed test and not as a hanging run.
    const bool finished = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "the timer thread deadlocked";
    if (finished) delete service;  // a deadlocked service cannot be joined
}

namespace {

// Switches LC_NUMERIC to a locale with a decimal comma, building one when the
// machine has none installed. False when neither works.
bool useCommaLocale() {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
    const std::string dir = "/tmp/vt-test-locales";
    // A locale built by an earlier run is used again, so localedef runs only when the directory
    // entry is absent.
    if (::access((dir + "/de_DE.UTF-8").c_str(), F_OK) != 0) {
        ::mkdir(dir.c_str(), 0755);
        const std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
    }
    ::setenv("LOCPATH", dir.c_str(), 1);
    // The second attempt can succeed because LOCPATH now points the C library at the directory
    // built above.
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

}  // namespace

TEST(NumberFormat, IgnoresTheProcessLocale) {
    // A host that called setlocale(LC_ALL, "") under a comma locale must still get "7.0".
    if (!useCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma (Debian package: locales)";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 7.0);
    EXPECT_STREQ(printed, "7,0");  // the locale is in force
    EXPECT_EQ(formatFixed1(7.0), "7.0");
    EXPECT_EQ(formatFixed1(6.96), "7.0");
    // -0.25 is exact in binary and lies halfway between -0.2 and -0.3; the tie goes to the even
    // digit. 6.96 above is no tie and simply rounds up.
    EXPECT_EQ(formatFixed1(-0.25), "-0.2");
    EXPECT_EQ(formatInteger(-3817), "-3817");
    // The locale belongs to the whole process, so later tests would print decimal commas without
    // this.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(NumberFormat, RefusesWhatIsNotANumber) {
    EXPECT_EQ(formatFixed1(std::nan("")), std::nullopt);
    EXPECT_EQ(formatFixed1(INFINITY), std::nullopt);
    EXPECT_EQ(truncateToInteger(59.99), 59);
    // Truncation goes towards zero; rounding down would give -2.
    EXPECT_EQ(truncateToInteger(-1.5), -1);
    EXPECT_EQ(truncateToInteger(std::nan("")), std::nullopt);
}

TEST(DiagnosticsLog, WritesPrefixedLinesToStandardError) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    diagnosticsLog(LogComponent::RecorderWriter, "finishWriting timed out; fragments remain playable");
    diagnosticsLog(LogComponent::SystemAudio, "start failed: x");
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fds[1]);
    char buffer[256] = {};
    // Both write ends are closed by now, so the read returns at once even if nothing was logged.
    // One byte is left free to keep the buffer terminated.
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0),
              "[RecorderWriter] finishWriting timed out; fragments remain playable\n[SystemAudio] start failed: x\n");
}

TEST(Utf8, ReplacesEachInvalidSequence) {
    struct Case {
        std::string in, out;
    };
    // A truncated sequence (E2 82) becomes one replacement character. An encoded surrogate (ED A0
    // 80) becomes three, since A0 may not follow ED and each byte is then invalid by itself. The
    // literals around FF are split because a following b would be read as another hex digit.
    for (const Case& c : std::vector<Case>{{"mic-1", "mic-1"},
                                           {"caf\xC3\xA9", "caf\xC3\xA9"},
                                           {"a\xFF"
                                            "b",
                                            "a\xEF\xBF\xBD"
                                            "b"},
                                           {"\xE2\x82", "\xEF\xBF\xBD"},
                                           {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                                           {"\xF0\x9F\x8E\xA4", "\xF0\x9F\x8E\xA4"}}) {
        EXPECT_EQ(sanitizeUtf8(c.in), c.out) << c.in;
    }
}
