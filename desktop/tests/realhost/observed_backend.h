/*
 * Sits between the application and the WebKitGTK backend and records the page's calls on their way
 * through. Commands from the application go straight down to the wrapped backend, while its
 * callbacks come up through this object, which has put itself in the host's place. A call is noted
 * when it arrives but joins the list only when its answer passes back, just before the page gets
 * it. A mutex guards that list, so tests may read it while answers are still coming in.
 */
#pragma once
// The real WebKitGTK backend with a tap on the page's host calls: every call and its answer as
// the page received it (a recording's finish result, the save dialog's request), for checks that
// compare what the page was told with what ended up on disk or at the service. Everything else
// is handed through unchanged.
#include <mutex>
#include <string>
#include <vector>

#include "vt/fw/webkitgtk/webkitgtk_backend.h"

namespace vt_test {

struct ObservedCall {
    std::string window;
    std::string command;
    vt::fw::Json args;    // long strings (file contents) replaced by their length
    vt::fw::Json answer;  // JSON answers and structured errors; null for bytes
    std::string error;    // the text of an error answer
    bool bytes = false;
};

// The host side is inherited privately: only the wrapped backend, given the pointer in `attach`,
// reaches these callbacks, and other code sees a plain Backend.
class ObservedBackend final : public vt::fw::Backend, private vt::fw::BackendHost {
public:
    explicit ObservedBackend(std::unique_ptr<vt::fw::WebKitGtkBackend> inner) : inner_(std::move(inner)) {}

    // Borrowed pointer; the wrapped backend stays owned here and lives no longer than this object.
    vt::fw::WebKitGtkBackend* inner() const { return inner_.get(); }

    // The answered calls of `command` so far, oldest first. Any thread.
    std::vector<ObservedCall> calls(const std::string& command) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<ObservedCall> out;
        for (const auto& c : calls_)
            if (c.command == command) out.push_back(c);
        return out;
    }

    // Must run before the wrapped backend reports anything, since each callback goes through
    // `host_`. It is set first, so a callback made during the inner attach already finds it.
    void attach(vt::fw::BackendHost* host) override {
        host_ = host;
        inner_->attach(this);
    }
    void post(std::function<void()> task) override { inner_->post(std::move(task)); }
    int run() override { return inner_->run(); }
    void quit(int code) override { inner_->quit(code); }
    vt::Result<void> create_window(const vt::fw::WindowConfig& c) override { return inner_->create_window(c); }
    bool has_window(const std::string& label) const override { return inner_->has_window(label); }
    std::vector<std::string> window_labels() const override { return inner_->window_labels(); }
    void deliver_event(const std::string& target, const std::string& event, const vt::fw::Json& payload) override {
        inner_->deliver_event(target, event, payload);
    }
    vt::Result<vt::fw::WindowState> window_state(const std::string& l) const override {
        return inner_->window_state(l);
    }
    vt::Result<void> minimize(const std::string& l) override { return inner_->minimize(l); }
    vt::Result<void> set_maximized(const std::string& l, bool m) override { return inner_->set_maximized(l, m); }
    vt::Result<void> set_fullscreen(const std::string& l, bool f) override { return inner_->set_fullscreen(l, f); }
    vt::Result<void> set_title(const std::string& l, const std::string& t) override { return inner_->set_title(l, t); }
    vt::Result<void> set_zoom(const std::string& l, double f) override { return inner_->set_zoom(l, f); }
    vt::Result<void> focus(const std::string& l) override { return inner_->focus(l); }
    vt::Result<void> start_dragging(const std::string& l) override { return inner_->start_dragging(l); }
    vt::Result<void> destroy_window(const std::string& l) override { return inner_->destroy_window(l); }
    vt::Result<void> request_close(const std::string& l) override { return inner_->request_close(l); }
    vt::Result<void> toggle_devtools(const std::string& l) override { return inner_->toggle_devtools(l); }
    std::vector<vt::fw::MonitorInfo> monitors() const override { return inner_->monitors(); }
    std::optional<std::pair<int, int>> cursor_position() const override { return inner_->cursor_position(); }
    void* native_window(const std::string& l) const override { return inner_->native_window(l); }

private:
    void on_ready() override { host_->on_ready(); }
    void on_exit_requested(int code) override { host_->on_exit_requested(code); }
    void on_window_destroyed(const std::string& label) override { host_->on_window_destroyed(label); }
    // Wraps the responder's delivery so that the answer passes through here. The call record
    // travels inside the closure until then, so a call that is never answered never shows up in
    // `calls`.
    void on_ipc(const std::string& label, std::string command, vt::fw::Json args, vt::fw::Responder::Deliver deliver,
                vt::fw::ChannelResolver channels) override {
        // The sign-in's tokens are not kept, even here.
        const bool secret = command.find("auth_tokens") != std::string::npos;
        // Built before `command` and `args` are moved on to the host. The arguments are copied in
        // shortened form, while the host gets them in full.
        ObservedCall call{label, command, secret ? vt::fw::Json("<not kept>") : shortened(args), nullptr, {}, false};
        host_->on_ipc(
            label, std::move(command), std::move(args),
            [this, call, secret, deliver = std::move(deliver)](vt::fw::Answer answer) mutable {
                call.bytes = answer.kind == vt::fw::Answer::Kind::Bytes;
                // For a secret command the answer stays null, as it does for bytes and plain
                // errors. The JSON is copied, not moved, because the page still needs it.
                if (!secret &&
                    (answer.kind == vt::fw::Answer::Kind::Json || answer.kind == vt::fw::Answer::Kind::StructuredError))
                    call.answer = answer.json;
                if (answer.kind == vt::fw::Answer::Kind::Error) call.error = answer.error;
                {
                    // The record is stored before delivery, so a check that sees the page react
                    // finds the call listed. The lock ends with this block, which lets delivery
                    // run code that calls `calls` without a deadlock.
                    std::lock_guard<std::mutex> lock(mutex_);
                    calls_.push_back(std::move(call));
                }
                deliver(std::move(answer));
            },
            std::move(channels));
    }

    // Copies a value recursively with its bulky parts replaced: a string of 5000 bytes becomes
    // "<5000 characters>", an array of 300 elements "<300 items>". A string of exactly 4096 bytes
    // or an array of 256 elements is still kept.
    static vt::fw::Json shortened(const vt::fw::Json& j) {
        if (j.is_string() && j.get_ref<const std::string&>().size() > 4096)
            return "<" + std::to_string(j.get_ref<const std::string&>().size()) + " characters>";
        if (j.is_array() && j.size() > 256) return "<" + std::to_string(j.size()) + " items>";
        if (!j.is_structured()) return j;
        // Starting from a typed empty container keeps {} and [] as they are; a default Json would
        // turn both into null.
        vt::fw::Json out = j.is_object() ? vt::fw::Json::object() : vt::fw::Json::array();
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (j.is_object())
                out[it.key()] = shortened(it.value());
            else
                out.push_back(shortened(it.value()));
        }
        return out;
    }

    std::unique_ptr<vt::fw::WebKitGtkBackend> inner_;
    vt::fw::BackendHost* host_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<ObservedCall> calls_;
};

}  // namespace vt_test
