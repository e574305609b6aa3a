#pragma once
// What the WebKitGTK backend's parts share: one window's record, the backend's state, and the
// helpers more than one part calls. Main thread only, unless a member says otherwise.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gobject_ref.h"
#include "ipc_protocol.h"
#include "main_queue.h"
#include "vt/fw/log.h"
#include "vt/fw/webkitgtk/webkitgtk_backend.h"

namespace vt::fw {

using wk::MainQueue;
using wk::Ref;

namespace wk {

inline constexpr const char* kLog = "vt::webkitgtk";
using Headers = std::vector<std::pair<std::string, std::string>>;

// `bytes` random bytes as lower-case hex.
std::string random_hex(std::size_t bytes);
// "scheme://host[:port]" of an absolute URL, or empty.
std::string origin_of(std::string_view url);
// The path of an absolute URL with its query and fragment, "/" when it has none.
std::string path_of(std::string_view url);

// Answers a scheme request (asset_scheme.cpp).
void respond(WebKitURISchemeRequest* request, int status, const std::string& content_type, Bytes body,
             const Headers& headers);
void respond(WebKitURISchemeRequest* request, int status, const std::string& content_type, GBytes* body,
             const Headers& headers);
void fail_request(WebKitURISchemeRequest* request, const std::string& why);
std::optional<std::string_view> header(SoupMessageHeaders* headers, const char* name);

// The scheme handlers the web context is given (asset_scheme.cpp, ipc_scheme.cpp).
void on_asset_request(WebKitURISchemeRequest* request, gpointer impl);
void on_ipc_request(WebKitURISchemeRequest* request, gpointer impl);

// Signal handlers catch everything: nothing may unwind into GLib.
template <class F>
auto guarded(const char* what, F&& f, decltype(f()) fallback) {
    try {
        return f();
    } catch (const std::exception& e) {
        log::error(kLog, std::string(what) + " failed: " + e.what());
    } catch (...) {
        log::error(kLog, std::string(what) + " failed");
    }
    return fallback;
}

}  // namespace wk

struct WebWindow {
    WebKitGtkBackend::Impl* impl = nullptr;
    std::string label;
    WindowConfig config;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::string token;
    std::string dispatch;
    std::shared_ptr<PageLifetime> page = std::make_shared<PageLifetime>();
    GdkWindowState gdk_state = GdkWindowState(0);
    int width = 0;
    int height = 0;
    std::uint64_t serial = 0;    // tells this window from a later one with the same label
    bool close_pending = false;  // the page is still handling a close request
    struct Press {
        bool held = false;
        guint button = 0;
        double x_root = 0;
        double y_root = 0;
        guint32 time = 0;
    } press;
};

class ChannelSender;

struct WebKitGtkBackend::Impl {
    WebKitGtkOptions options;
    std::string page_origin;
    std::shared_ptr<MainQueue> queue;
    std::shared_ptr<ChannelSender> channels;
    BackendHost* host = nullptr;
    Ref<WebKitWebContext> context;
    std::map<std::string, std::unique_ptr<WebWindow>> windows;
    std::shared_ptr<IpcStats> stats = std::make_shared<IpcStats>();
    GMainLoop* loop = nullptr;
    std::vector<guint> signal_sources;
    bool quitting = false;
    bool tearing_down = false;
    std::uint64_t next_serial = 1;
    // Outlives nothing: late WebKit callbacks check it before touching this object.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~Impl() {
        for (guint id : signal_sources) g_source_remove(id);
    }
    int exit_code = 0;

    WebWindow* find(const std::string& label) const {
        auto it = windows.find(label);
        return it == windows.end() ? nullptr : it->second.get();
    }
    Result<WebWindow*> require(const std::string& label) const {
        if (WebWindow* w = find(label)) return w;
        return err("no window with the label '" + label + "'");
    }
    WebWindow* find_view(WebKitWebView* view) const {
        for (const auto& [label, w] : windows) {
            if (w->view == view) return w.get();
        }
        return nullptr;
    }

    Result<std::string> url_for(const std::string& url) const;
    void setup_context();
    void serve_asset(WebKitURISchemeRequest* request);
    void serve_ipc(WebKitURISchemeRequest* request);
    ChannelResolver resolver_for(const WebWindow& w);
    void send_to_page(WebWindow& w, const Json& message);
    void window_gone(const std::string& label);
    void close_later(const std::string& label);
    void request_close(WebWindow& w);
    void teardown();
};

// Channel messages travel through the main loop and reach the page only if the page that made
// the channel is still the one loaded (ipc_scheme.cpp).
class ChannelSender final : public ChannelTransport {
public:
    ChannelSender(std::shared_ptr<MainQueue> queue, WebKitGtkBackend::Impl* impl)
        : queue_(std::move(queue)), impl_(impl) {}
    void post(std::uint64_t channel_id, ChannelMessage message, std::shared_ptr<PageLifetime> page,
              std::uint64_t generation) override;

private:
    std::shared_ptr<MainQueue> queue_;
    WebKitGtkBackend::Impl* impl_;
};

}  // namespace vt::fw
