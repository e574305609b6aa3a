/*
 * Runs a desktop application's web pages in WebKitGTK and ties them to a host object through a
 * GLib main loop. create() claims the signals, opens the display, fixes the page origin and builds
 * the web context; attach() then supplies the host, and run() reports readiness to it and blocks
 * until quit(). The public methods are thin fronts over one shared Impl, which holds the windows,
 * queue, context, loop and exit state. Window destruction goes through teardown(), which both
 * run() and the destructor call.
 */
#include "vt/fw/webkitgtk/webkitgtk_backend.h"

#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <map>

#include "extension_file.h"
#include "backend_impl.h"
#include "gobject_ref.h"
#include "hex.h"
#include "ipc_protocol.h"
#include "main_queue.h"
#include "page_scripts.h"
#include "vt/fw/log.h"

namespace vt::fw {

using namespace wk;

// getrandom may hand back fewer bytes than asked for, so got tracks how much of raw is filled and
// each call asks only for the rest. A count of zero skips the loop.
std::string wk::random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
        ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    return hex(raw);
}

// "scheme://host[:port]" of an absolute URL, or empty.
std::string wk::origin_of(std::string_view url) {
    auto sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return {};
    auto end = url.find_first_of("/?#", sep + 3);
    return std::string(url.substr(0, end));
}

// The path of an absolute URL with its query and fragment, "/" when it has none.
std::string wk::path_of(std::string_view url) {
    auto sep = url.find("://");
    if (sep == std::string_view::npos) return "/";
    auto start = url.find_first_of("/?#", sep + 3);
    if (start == std::string_view::npos) return "/";
    std::string out(url.substr(start));
    if (out.front() != '/') out.insert(out.begin(), '/');
    return out;
}

// Needs options and page_origin to be set already, since it reads both. An empty storage_dir
// selects an ephemeral context, which keeps no website data on disk.
void WebKitGtkBackend::Impl::setup_context() {
    if (options.storage_dir.empty()) {
        context = Ref<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    } else {
        std::error_code ec;
        std::filesystem::create_directories(options.storage_dir, ec);
        auto data = (options.storage_dir / "data").string();
        auto cache = (options.storage_dir / "cache").string();
        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
        auto cookies = (options.storage_dir / "cookies.sqlite").string();
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                     cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        context = Ref<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager));
        // The context holds its own reference to the manager, so the one from the constructor call
        // is dropped here.
        g_object_unref(manager);
    }
    std::filesystem::path runtime = options.runtime_dir;
    if (runtime.empty())
        runtime =
            std::filesystem::path(g_get_user_runtime_dir()) / (options.app_id.empty() ? "vt-webview" : options.app_id);
    // The extension directory and its start-up data must be set before the context launches a web
    // process, which reads them then. Failure to install is not fatal; it costs only a warning.
    if (auto dir = wk::install_extension(runtime)) {
        webkit_web_context_set_web_extensions_directory(context.get(), dir->c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(context.get(),
                                                                       g_variant_new_string(page_origin.c_str()));
    } else {
        log::warn(kLog, "Raw answers go through the scheme: " + dir.error());
    }
    // Both handlers receive this as a bare pointer with no destroy notifier, so the Impl must
    // outlive any request the context can still deliver.
    webkit_web_context_register_uri_scheme(context.get(), kAppScheme, on_asset_request, this, nullptr);
    webkit_web_context_register_uri_scheme(context.get(), kIpcScheme, on_ipc_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    // Marking the schemes secure keeps their loads from counting as mixed content on a secure
    // page. CORS support lets a page from another origin, such as a development URL, send them
    // cross-origin requests.
    for (const char* scheme : {kAppScheme, kIpcScheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
}

void WebKitGtkBackend::Impl::teardown() {
    // Set before the first destroy, so handlers that run during destruction can tell a shutdown
    // from a single window closing.
    tearing_down = true;
    // The widgets are collected first because destroying one runs its handlers, and a change they
    // made to windows would upset a loop still walking the map.
    std::vector<GtkWidget*> doomed;
    for (auto& [label, w] : windows) doomed.push_back(w->window);
    for (GtkWidget* widget : doomed) gtk_widget_destroy(widget);
}

// ---- WebKitGtkBackend ----

Result<void> WebKitGtkBackend::open_display(const std::string& app_id) {
    // The window system names the program's windows by this; without it GTK's hidden leader
    // window carries the executable's name and is taken for the application window.
    if (!app_id.empty() && !g_get_prgname()) g_set_prgname(app_id.c_str());
    // Unlike gtk_init, which ends the process when no display opens, this returns false and lets
    // the failure travel back as a Result.
    if (gtk_init_check(nullptr, nullptr)) return {};
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        return err("cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // At least one variable is non-empty here. DISPLAY wins when both are set, so ":0" and
    // "wayland-0" report ":0".
    return err(std::string("cannot open the display ") + (x11 && *x11 ? x11 : wayland));
}

Result<std::unique_ptr<WebKitGtkBackend>> WebKitGtkBackend::create(WebKitGtkOptions options) {
    auto impl = std::make_unique<Impl>();
    // Taken from here on, before GTK and WebKit start threads that leave these signals
    // unblocked; an early signal ends the loop as soon as it runs.
    auto on_signal = [](gpointer data) -> gboolean {
        auto* self = static_cast<Impl*>(data);
        if (self->host) self->host->on_exit_requested(0);
        return G_SOURCE_CONTINUE;
    };
    // GLib dispatches these callbacks from the main loop, not in signal context, so they may call
    // the host freely. A signal dispatched before attach() finds no host and does nothing, but the
    // source stays installed.
    impl->signal_sources = {g_unix_signal_add(SIGINT, on_signal, impl.get()),
                            g_unix_signal_add(SIGTERM, on_signal, impl.get())};
    if (auto display = open_display(options.app_id); !display) return std::move(display).take_error();
    impl->page_origin = options.web.dev_url.empty() ? std::string(kAppOrigin) : origin_of(options.web.dev_url);
    if (impl->page_origin.empty()) return err("the development URL is not an absolute URL");
    // Moved only after open_display and the origin check have read options, and before
    // setup_context, which reads the copy in impl.
    impl->options = std::move(options);
    impl->queue = MainQueue::create();
    impl->channels = std::make_shared<ChannelSender>(impl->queue, impl.get());
    impl->setup_context();
    return std::unique_ptr<WebKitGtkBackend>(new WebKitGtkBackend(std::move(impl)));
}

WebKitGtkBackend::WebKitGtkBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebKitGtkBackend::~WebKitGtkBackend() {
    // Closed ahead of the thread check, so it happens on both paths.
    impl_->queue->close();
    if (!impl_->queue->on_main_thread()) {
        // GTK objects belong to the main thread; a backend dropped elsewhere leaves them be.
        (void)impl_.release();
        return;
    }
    impl_->teardown();
    if (impl_->loop) g_main_loop_unref(impl_->loop);
}

void WebKitGtkBackend::attach(BackendHost* host) { impl_->host = host; }

void WebKitGtkBackend::post(std::function<void()> task) { impl_->queue->post(std::move(task)); }

int WebKitGtkBackend::run() {
    if (!impl_->loop) impl_->loop = g_main_loop_new(nullptr, FALSE);
    // Posted instead of called directly, so on_ready runs as a queued task once the loop is
    // turning.
    impl_->queue->post([impl = impl_.get()] {
        if (impl->host) impl->host->on_ready();
    });
    // A quit() made before the loop runs would be lost, because g_main_loop_run starts it
    // regardless. The flag skips the loop then, while teardown and the exit code still follow.
    if (!impl_->quitting) g_main_loop_run(impl_->loop);
    impl_->teardown();
    return impl_->exit_code;
}

void WebKitGtkBackend::quit(int code) {
    impl_->exit_code = code;
    impl_->quitting = true;
    if (impl_->loop) g_main_loop_quit(impl_->loop);
}

bool WebKitGtkBackend::has_window(const std::string& label) const { return impl_->find(label) != nullptr; }

std::vector<std::string> WebKitGtkBackend::window_labels() const {
    std::vector<std::string> out;
    for (const auto& [label, w] : impl_->windows) out.push_back(label);
    return out;
}

void WebKitGtkBackend::deliver_event(const std::string& target, const std::string& event, const Json& payload) {
    // Built once and sent to each matching window. An empty target reaches all windows, and an
    // unknown label reaches none.
    Json message = {{"kind", "event"}, {"event", event}, {"payload", payload}};
    for (auto& [label, w] : impl_->windows) {
        if (target.empty() || label == target) impl_->send_to_page(*w, message);
    }
}

std::vector<MonitorInfo> WebKitGtkBackend::monitors() const {
    std::vector<MonitorInfo> out;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return out;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        if (!m) continue;
        // Geometry is in application pixels, not device pixels: a width of 1920 at scale factor 2
        // covers 3840 device pixels.
        GdkRectangle g{};
        gdk_monitor_get_geometry(m, &g);
        const char* model = gdk_monitor_get_model(m);
        // A monitor without a model name is numbered from one, so index 1 becomes "Monitor 2".
        out.push_back(MonitorInfo{model && *model ? model : "Monitor " + std::to_string(i + 1), g.x, g.y, g.width,
                                  g.height, static_cast<double>(gdk_monitor_get_scale_factor(m)), m == primary});
    }
    // X servers without RandR's primary output (Xvfb) name none; the first screen stands in.
    if (!primary && !out.empty()) out.front().primary = true;
    return out;
}

std::optional<std::pair<int, int>> WebKitGtkBackend::cursor_position() const {
    GdkDisplay* display = gdk_display_get_default();
    // Each step passes null along, so a missing display, seat or pointer device ends in nullopt
    // and not in a GDK call on null.
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return std::make_pair(x, y);
}

IpcStats WebKitGtkBackend::ipc_stats() const { return *impl_->stats; }

}  // namespace vt::fw
