/*
 * Carries closures from other threads to the default GLib main context through one mutex-guarded
 * deque. The first post of a batch attaches an idle source, and later posts just append until it
 * fires. The drain takes the whole deque in one swap and runs it unlocked, so a task may itself
 * post.
 */
#include "main_queue.h"

#include "vt/fw/log.h"

namespace vt::fw::wk {

void MainQueue::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
        new std::function<void()>(std::move(task));  // see the header: leaked on purpose
        return;
    }
    tasks_.push_back(std::move(task));
    if (scheduled_) return;
    scheduled_ = true;
    // One wake-up per batch, at default priority so host answers are not starved by drawing.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // The source owns a shared_ptr of its own, so the queue outlives a pending wake-up.
    g_source_set_callback(source, &MainQueue::run_queued, new std::shared_ptr<MainQueue>(shared_from_this()),
                          [](gpointer p) { delete static_cast<std::shared_ptr<MainQueue>*>(p); });
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

gboolean MainQueue::run_queued(gpointer self) {
    (*static_cast<std::shared_ptr<MainQueue>*>(self))->drain();
    return G_SOURCE_REMOVE;
}

void MainQueue::drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared together with the swap, so a task posted while this batch runs schedules a fresh
        // source.
        scheduled_ = false;
        if (closed_) return;
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        try {
            task();
        } catch (const std::exception& e) {
            log::error("vt::webkitgtk", std::string("A main-loop task failed: ") + e.what());
        } catch (...) {
            log::error("vt::webkitgtk", "A main-loop task failed");
        }
    }
}

void MainQueue::close() {
    // Declared outside the locked block, so the tasks' destructors run after the mutex is
    // released.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        dropped.swap(tasks_);
    }
}

}  // namespace vt::fw::wk
