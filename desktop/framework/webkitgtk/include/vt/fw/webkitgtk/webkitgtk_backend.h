#pragma once
// The real backend: GTK 3 windows, each with a WebKitGTK web view, one persistent web-view
// storage shared by every window, the embedded interface on a secure custom scheme and the
// page's host calls on a second one. Raw-byte answers go to the page in shared memory through
// a small web-content extension when it is in place, else in the response body.
//
// SIGINT and SIGTERM become exit requests while the loop runs, whichever thread they reach
// (some of the web view's threads do not block them).
//
// Thread rules: every method of vt::fw::Backend except post() runs on the thread that created
// the backend (the GTK main thread). post(), Responder deliveries and channel sends may come
// from any thread; they are queued for the main loop and never block.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "vt/fw/backend.h"
#include "vt/fw/webkitgtk/asset_table.h"

namespace vt::fw {

struct WebKitGtkOptions {
    EmbeddedWeb web;                    // the assets; in a development build also the dev URL and policy
    std::filesystem::path storage_dir;  // the web view's persistent storage (localStorage, IndexedDB, cache)
    std::string platform = "linux";     // reported to the page
    std::string app_id;                 // the program's class name for the window system, e.g. "com.vantrel.desktop"
    bool console_to_stdout = false;     // the pages' console messages on standard output (diagnostics)
    bool mock_capture_devices = false;  // a made-up camera and microphone instead of the real ones (tests)
    // Where the web-content extension is written; empty: the user's runtime folder.
    std::filesystem::path runtime_dir;
};

// What the host calls have come to so far (diagnostics).
struct IpcStats {
    std::uint64_t calls = 0;         // handed to the framework
    std::uint64_t refused = 0;       // turned away before anything ran
    std::uint64_t shared_bytes = 0;  // raw answers handed over in shared memory
    std::uint64_t inline_bytes = 0;  // raw answers sent in the response body
};

// Origins used by the backend.
inline constexpr const char* kAppScheme = "vantrel-app";
inline constexpr const char* kAppOrigin = "vantrel-app://localhost";
inline constexpr const char* kIpcScheme = "vt-ipc";
inline constexpr const char* kIpcBase = "vt-ipc://localhost/";
// Largest accepted body of a host call, and deepest accepted JSON nesting of its arguments.
inline constexpr std::size_t kMaxIpcBody = 32u * 1024 * 1024;
inline constexpr int kMaxJsonDepth = 64;

class WebKitGtkBackend final : public Backend {
public:
    // Connects to the window system, naming the program `app_id`; fails when there is no
    // display. create() does this itself; calling it first tells whether create() can succeed.
    static Result<void> open_display(const std::string& app_id);
    // Opens the display; fails when there is none.
    static Result<std::unique_ptr<WebKitGtkBackend>> create(WebKitGtkOptions options);
    ~WebKitGtkBackend() override;

    void attach(BackendHost* host) override;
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
    Result<void> request_close(const std::string& label) override;
    Result<void> toggle_devtools(const std::string& label) override;
    std::vector<MonitorInfo> monitors() const override;
    std::optional<std::pair<int, int>> cursor_position() const override;
    void* native_window(const std::string& label) const override;

    // ---- diagnostics and tests (main thread) ----
    // Runs `body` as the body of an async function in the top frame of the window's current
    // page and hands over its JSON result (a rejected promise or a thrown error is an error).
    void run_script(const std::string& label, const std::string& body, std::function<void(Result<Json>)> done);
    // The URL of the window's current page.
    Result<std::string> page_url(const std::string& label) const;
    // Reloads the window's page, as the user's reload would.
    Result<void> reload(const std::string& label);
    IpcStats ipc_stats() const;

    struct Impl;

private:
    explicit WebKitGtkBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vt::fw
