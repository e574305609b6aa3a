#pragma once
// Tasks for the GTK main loop from any thread, run in the order they were posted. Posting never
// blocks. Once closed, the queue runs nothing: tasks posted later are deliberately leaked,
// because they may hold GObject references that must not be released off the main thread.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <glib.h>

namespace vt::fw::wk {

class MainQueue : public std::enable_shared_from_this<MainQueue> {
public:
    static std::shared_ptr<MainQueue> create() { return std::shared_ptr<MainQueue>(new MainQueue()); }

    void post(std::function<void()> task);
    // Main thread only: drops the tasks still queued (on the main thread) and refuses new ones.
    void close();
    bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

private:
    MainQueue() : main_thread_(std::this_thread::get_id()) {}
    static gboolean run_queued(gpointer self);
    void drain();

    std::thread::id main_thread_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
    bool closed_ = false;
};

}  // namespace vt::fw::wk
