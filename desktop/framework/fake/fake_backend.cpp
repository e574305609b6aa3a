/*
 * Keeps windows, their listeners and their channels as plain data and plays the part of a main
 * loop, so that commands can be exercised without a display. Work posted from other threads lands
 * in one queue, which run() or drain() empties on the thread that calls it; channel messages take
 * the same path and end in a log kept by channel id. Window operations edit the stored state, and
 * a change of size comes back to the window's listeners as an event. One non-recursive mutex
 * guards the queue, windows and logs, so tasks, listeners and host callbacks are called only after
 * it is released. attach() must have supplied the host before run(), invoke() or destroy_window()
 * is used.
 */
#include "fake_backend.h"

#include <chrono>
#include <thread>

namespace vt::fw {

// Carries channel messages onto the main-loop queue, so they are recorded in posting order along
// with other tasks. It holds a plain pointer to the backend, which therefore has to outlive every
// channel that can still post.
class FakeBackend::Transport final : public ChannelTransport {
public:
    explicit Transport(FakeBackend* owner) : owner_(owner) {}
    void post(std::uint64_t channel_id, ChannelMessage message, std::shared_ptr<PageLifetime> page,
              std::uint64_t generation) override {
        FakeBackend* owner = owner_;
        // std::function needs a copyable closure, so the message sits behind a shared_ptr. The
        // task runs once, which is why it may move the message out again.
        auto shared = std::make_shared<ChannelMessage>(std::move(message));
        owner->post([owner, channel_id, shared, page, generation] {
            // A page that went away while the message was queued never sees it.
            if (page->current() != generation) return;
            owner->record_channel_message(channel_id, std::move(*shared));
        });
    }

private:
    FakeBackend* owner_;
};

void FakeBackend::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_all();
}

// Takes one task at a time and runs it unlocked, so a task may post more; those run in the same
// call and are counted too. A task that always posts itself again would keep this from returning.
// quit() has no effect here.
std::size_t FakeBackend::drain() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) return ran;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
        ++ran;
    }
}

// Tasks still queued when quit() is called run before the loop ends, because the exit code is
// returned only once the queue is empty.
int FakeBackend::run() {
    host_->on_ready();
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quitting_ || !queue_.empty(); });
            // The wait ends either with work or with quitting_ set, so an empty queue here means
            // quitting.
            if (queue_.empty()) return exit_code_;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

void FakeBackend::quit(int code) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quitting_ = true;
        exit_code_ = code;
    }
    wake_.notify_all();
}

Result<void> FakeBackend::create_window(const WindowConfig& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (windows_.count(config.label)) return err("a window with the label '" + config.label + "' already exists");
    Window& w = windows_[config.label];
    w.config = config;
    w.state.title = config.title;
    w.state.width = config.width;
    w.state.height = config.height;
    w.state.decorated = config.decorations;
    w.state.resizable = config.resizable;
    w.state.visible = config.visible;
    w.state.focused = config.focus;
    w.state.outer_width = config.width;
    w.state.outer_height = config.height;
    return {};
}

bool FakeBackend::has_window(const std::string& label) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return windows_.count(label) != 0;
}

std::vector<std::string> FakeBackend::window_labels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (auto& [label, w] : windows_) out.push_back(label);
    return out;
}

// Gives a copy of the configuration as passed to create_window; later state changes do not touch
// it, so it can serve as the size to restore.
std::optional<WindowConfig> FakeBackend::window_config(const std::string& label) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second.config;
}

// An empty target reaches every window. The event is logged once per window reached, even if
// nobody listens there.
void FakeBackend::deliver_event(const std::string& target, const std::string& event, const Json& payload) {
    std::vector<std::pair<FakeEvent, Listener>> calls;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [label, w] : windows_) {
            if (!target.empty() && label != target) continue;
            FakeEvent ev{label, event, payload};
            events_.push_back(ev);
            for (auto& [name, fn] : w.listeners) {
                if (name == event) calls.emplace_back(ev, fn);
            }
        }
    }
    // The calls are copies gathered under the lock and made after it, so a listener may call back
    // into the backend, even to close its own window. A listener removed by an earlier one in this
    // round is still called.
    for (auto& [ev, fn] : calls) fn(ev);
}

// The resolver looks the window up when it is called, not when it is made: after a reload or
// close, ids opened on the former page give nullopt.
ChannelResolver FakeBackend::resolver_for(const std::string& label) {
    if (!transport_) transport_ = std::make_shared<Transport>(this);
    auto transport = transport_;
    return [this, label, transport](std::uint64_t id) -> std::optional<Channel> {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = windows_.find(label);
        if (it == windows_.end() || !it->second.channels.count(id)) return std::nullopt;
        return Channel(id, transport, it->second.page);
    };
}

std::future<Answer> FakeBackend::invoke(const std::string& label, const std::string& command, Json args) {
    // The reply callback shares ownership of the promise, so an answer may arrive long after this
    // call returns. It must come at most once, since a second set_value throws.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    host_->on_ipc(
        label, command, std::move(args), [promise](Answer a) { promise->set_value(std::move(a)); },
        resolver_for(label));
    return future;
}

// Alternates between waiting 2 ms and draining, because a command may need main-loop tasks to
// finish. The timeout is checked only between drains, so a task that blocks delays it. Timing out
// does not cancel the command.
Answer FakeBackend::invoke_and_wait(const std::string& label, const std::string& command, Json args,
                                    std::chrono::milliseconds timeout) {
    auto future = invoke(label, command, std::move(args));
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (future.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        drain();
        if (std::chrono::steady_clock::now() > deadline) return Answer::failure("timed out waiting for " + command);
    }
    // Runs what was queued before the answer was seen, such as channel messages, so the caller
    // finds them in the log.
    drain();
    return future.get();
}

void FakeBackend::listen(const std::string& label, const std::string& event, Listener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    windows_[label].listeners.emplace_back(event, std::move(listener));
}

std::uint64_t FakeBackend::open_channel(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Ids are shared by all windows and not reused, which keeps the log entries of different pages
    // apart.
    std::uint64_t id = next_channel_++;
    windows_[label].channels[id] = true;
    return id;
}

void FakeBackend::record_channel_message(std::uint64_t id, ChannelMessage message) {
    std::lock_guard<std::mutex> lock(mutex_);
    channel_log_[id].push_back(FakeChannelMessage{id, std::move(message)});
}

// The log is separate from the windows, so messages stay readable after a reload or close. An
// unknown id gives an empty list.
std::vector<FakeChannelMessage> FakeBackend::channel_messages(std::uint64_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = channel_log_.find(id);
    return it == channel_log_.end() ? std::vector<FakeChannelMessage>{} : it->second;
}

void FakeBackend::reload(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // Messages already queued hold the old PageLifetime and test that one, so it has to be told;
    // replacing the pointer alone would not reach them.
    it->second.page->page_gone();
    it->second.page = std::make_shared<PageLifetime>();
    it->second.listeners.clear();
    it->second.channels.clear();
}

void FakeBackend::close_window(const std::string& label) { (void)destroy_window(label); }

Result<void> FakeBackend::destroy_window(const std::string& label) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = windows_.find(label);
        if (it == windows_.end()) return err("no window with the label '" + label + "'");
        it->second.page->page_gone();
        windows_.erase(it);
    }
    // Called with the lock released and the window already erased, so the host can query the
    // backend and no longer finds the label.
    host_->on_window_destroyed(label);
    return {};
}

Result<WindowState> FakeBackend::window_state(const std::string& label) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return err("no window with the label '" + label + "'");
    return it->second.state;
}

// Runs `change` under the lock, so it must not call the backend's locking methods. `resized` stays
// null unless width or height differ afterwards: maximising an 800x600 window announces 1920x1080,
// and maximising it again announces nothing.
Result<void> FakeBackend::change_state(const std::string& label, const std::function<void(WindowState&)>& change) {
    Json resized;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = windows_.find(label);
        if (it == windows_.end()) return err("no window with the label '" + label + "'");
        WindowState& st = it->second.state;
        int w = st.width, h = st.height;
        change(st);
        st.outer_width = st.width;  // the fake draws no frame
        st.outer_height = st.height;
        if (st.width != w || st.height != h) resized = Json{{"width", st.width}, {"height", st.height}};
    }
    if (!resized.is_null()) deliver_event(label, kWindowResizedEvent, resized);
    return {};
}

// The fake screen that maximised and full-screen windows fill.
namespace {
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
void fill_screen_or_restore(WindowState& st, const WindowConfig& config, bool fill) {
    st.width = fill ? kScreenWidth : config.width;
    st.height = fill ? kScreenHeight : config.height;
}
}  // namespace

Result<void> FakeBackend::minimize(const std::string& label) {
    return change_state(label, [](WindowState& st) {
        st.minimized = true;
        st.focused = false;
    });
}

Result<void> FakeBackend::set_maximized(const std::string& label, bool maximized) {
    // Fetched beforehand because window_config takes the lock that change_state holds while the
    // lambda runs.
    auto config = window_config(label);
    if (!config) return err("no window with the label '" + label + "'");
    return change_state(label, [&](WindowState& st) {
        st.maximized = maximized;
        st.minimized = false;
        // In full screen only the flag changes; set_fullscreen reads it on leaving.
        if (!st.fullscreen) fill_screen_or_restore(st, *config, maximized);
    });
}

Result<void> FakeBackend::set_fullscreen(const std::string& label, bool fullscreen) {
    auto config = window_config(label);
    if (!config) return err("no window with the label '" + label + "'");
    return change_state(label, [&](WindowState& st) {
        st.fullscreen = fullscreen;
        // Leaving full screen keeps the screen size if the window is maximised. An 800x600 window
        // that is maximised, made full screen and taken out again stays 1920x1080, and returns to
        // 800x600 once maximised is cleared.
        fill_screen_or_restore(st, *config, fullscreen || st.maximized);
    });
}

Result<void> FakeBackend::set_title(const std::string& label, const std::string& title) {
    return change_state(label, [&](WindowState& st) { st.title = title; });
}

Result<void> FakeBackend::set_zoom(const std::string& label, double factor) {
    // Written as a negation so that NaN is refused too; `factor <= 0` would let it through.
    if (!(factor > 0)) return err("the zoom factor must be positive");
    return change_state(label, [&](WindowState& st) { st.zoom = factor; });
}

Result<void> FakeBackend::focus(const std::string& label) {
    return change_state(label, [](WindowState& st) {
        st.focused = true;
        st.minimized = false;
    });
}

Result<void> FakeBackend::start_dragging(const std::string& label) {
    // Nothing moves; the empty change only makes an unknown label an error.
    return change_state(label, [](WindowState&) {});
}

// Listeners run before this returns and cannot keep the window open, as no result of theirs is
// consulted.
Result<void> FakeBackend::request_close(const std::string& label) {
    if (!has_window(label)) return err("no window with the label '" + label + "'");
    deliver_event(label, kWindowCloseRequestedEvent, nullptr);
    if (!has_window(label)) return {};  // a listener closed it already
    return destroy_window(label);
}

Result<void> FakeBackend::toggle_devtools(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return err("no window with the label '" + label + "'");
    ++it->second.devtools_toggles;
    return {};
}

void* FakeBackend::native_window(const std::string& label) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    // The address of a map node stays the same until the window is erased, so it works as an
    // identity for as long as the window is open.
    return it == windows_.end() ? nullptr : const_cast<Window*>(&it->second);
}

int FakeBackend::devtools_toggles(const std::string& label) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? 0 : it->second.devtools_toggles;
}

// Two side-by-side screens: the fake screen windows fill, and a smaller one on its right.
std::vector<MonitorInfo> FakeBackend::monitors() const {
    return {MonitorInfo{"FAKE-1", 0, 0, kScreenWidth, kScreenHeight, 1.0, true},
            MonitorInfo{"FAKE-2", kScreenWidth, 0, 1280, 1024, 2.0, false}};
}

std::vector<FakeEvent> FakeBackend::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

}  // namespace vt::fw
