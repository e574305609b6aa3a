#pragma once
// An in-process backend for tests and the command harness: windows without pixels, pages as
// lists of listeners, a main-loop queue that the test drains or runs.
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>

#include "vt/fw/backend.h"

namespace vt::fw {

struct FakeEvent {
    std::string window;
    std::string event;
    Json payload;
};

struct FakeChannelMessage {
    std::uint64_t channel;
    ChannelMessage message;
};

class FakeBackend final : public Backend {
public:
    using Listener = std::function<void(const FakeEvent&)>;

    void attach(BackendHost* host) override { host_ = host; }
    void post(std::function<void()> task) override;
    int run() override;
    void quit(int code) override;
    Result<void> create_window(const WindowConfig& config) override;
    bool has_window(const std::string& label) const override;
    std::vector<std::string> window_labels() const override;
    void deliver_event(const std::string& target, const std::string& event, const Json& payload) override;
    Result<WindowState> window_state(const std::string& label) const override;
    Result<void> minimize(const std::string& label) override;
    Result<void> set_maximized(const std::string& label, bool maximized) override;
    Result<void> set_fullscreen(const std::string& label, bool fullscreen) override;
    Result<void> set_title(const std::string& label, const std::string& title) override;
    Result<void> set_zoom(const std::string& label, double factor) override;
    Result<void> focus(const std::string& label) override;
    Result<void> start_dragging(const std::string& label) override;
    Result<void> destroy_window(const std::string& label) override;
    // The page hears the close request (if it listens) and then the window closes.
    Result<void> request_close(const std::string& label) override;
    Result<void> toggle_devtools(const std::string& label) override;
    std::vector<MonitorInfo> monitors() const override;
    std::optional<std::pair<int, int>> cursor_position() const override { return std::nullopt; }
    // A stand-in handle, distinct per open window; nothing may dereference it.
    void* native_window(const std::string& label) const override;

    // ---- test controls (call from the thread acting as the main thread) ----
    // Runs queued main-loop tasks until none are left.
    std::size_t drain();
    // Calls a command as window `label`, as the web view's IPC would. The future is fulfilled
    // whenever the command answers, from any thread.
    std::future<Answer> invoke(const std::string& label, const std::string& command, Json args = Json::object());
    // Calls, draining the main loop while waiting, up to `timeout`.
    Answer invoke_and_wait(const std::string& label, const std::string& command, Json args = Json::object(),
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void listen(const std::string& label, const std::string& event, Listener listener);
    // Opens a channel on the page of `label`; its messages are kept in order.
    std::uint64_t open_channel(const std::string& label);
    std::vector<FakeChannelMessage> channel_messages(std::uint64_t id) const;
    // The page of `label` goes away (reload or navigation): its channels close, listeners go.
    void reload(const std::string& label);
    void close_window(const std::string& label);
    void request_exit(int code) { host_->on_exit_requested(code); }
    std::vector<FakeEvent> events() const;
    std::optional<WindowConfig> window_config(const std::string& label) const;
    int devtools_toggles(const std::string& label) const;

private:
    struct Window {
        WindowConfig config;
        WindowState state;
        std::shared_ptr<PageLifetime> page = std::make_shared<PageLifetime>();
        std::vector<std::pair<std::string, Listener>> listeners;
        std::map<std::uint64_t, bool> channels;
        int devtools_toggles = 0;
    };
    class Transport;
    ChannelResolver resolver_for(const std::string& label);
    // Applies `change` to the window's state; a size change is announced to its page.
    Result<void> change_state(const std::string& label, const std::function<void(WindowState&)>& change);
    void record_channel_message(std::uint64_t id, ChannelMessage message);
    std::shared_ptr<Transport> transport_;

    BackendHost* host_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::map<std::string, Window> windows_;
    std::vector<FakeEvent> events_;
    std::map<std::uint64_t, std::vector<FakeChannelMessage>> channel_log_;
    std::uint64_t next_channel_ = 1;
    bool quitting_ = false;
    int exit_code_ = 0;
};

}  // namespace vt::fw
