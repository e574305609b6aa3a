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

#include <map>

#include "extension_file.h"
#include "gobject_ref.h"
#include "ipc_protocol.h"
#include "main_queue.h"
#include "page_scripts.h"
#include "vt/fw/log.h"

namespace vt::fw {

using wk::MainQueue;
using wk::Ref;

namespace {

constexpr const char* kLog = "vt::webkitgtk";
using Headers = std::vector<std::pair<std::string, std::string>>;

std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
        ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// "scheme://host[:port]" of an absolute URL, or empty.
std::string origin_of(std::string_view url) {
    auto sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return {};
    auto end = url.find_first_of("/?#", sep + 3);
    return std::string(url.substr(0, end));
}

// The path of an absolute URL with its query and fragment, "/" when it has none.
std::string path_of(std::string_view url) {
    auto sep = url.find("://");
    if (sep == std::string_view::npos) return "/";
    auto start = url.find_first_of("/?#", sep + 3);
    if (start == std::string_view::npos) return "/";
    std::string out(url.substr(start));
    if (out.front() != '/') out.insert(out.begin(), '/');
    return out;
}

bool valid_label(const std::string& label) {
    if (label.empty() || label.size() > 128) return false;
    for (unsigned char c : label) {
        bool ok = std::isalnum(c) || c == '-' || c == '_' || c == ':' || c == '/' || c == '.';
        if (!ok) return false;
    }
    return true;
}

void respond(WebKitURISchemeRequest* request, int status, const std::string& content_type, Bytes body,
             const Headers& headers) {
    auto* owned = new Bytes(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<Bytes*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, h);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void fail_request(WebKitURISchemeRequest* request, const std::string& why) {
    GError* error = g_error_new_literal(g_quark_from_static_string("vt-webkitgtk"), 1, why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

std::optional<std::string_view> header(SoupMessageHeaders* headers, const char* name) {
    const char* v = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    if (!v) return std::nullopt;
    return std::string_view(v);
}

// Reads at most `cap` bytes; more is an error.
Result<std::string> read_capped(GInputStream* stream, std::size_t cap) {
    std::string out;
    if (!stream) return out;
    char buf[64 * 1024];
    for (;;) {
        GError* error = nullptr;
        gssize n = g_input_stream_read(stream, buf, sizeof buf, nullptr, &error);
        if (n < 0) {
            std::string why = error ? error->message : "read failed";
            if (error) g_error_free(error);
            return err("Cannot read the IPC request: " + why);
        }
        if (n == 0) return out;
        if (out.size() + static_cast<std::size_t>(n) > cap) {
            return err("IPC request body exceeds " + std::to_string(cap) + " bytes");
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// A host call waiting for its answer. GObject references are released only on the main thread.
struct PendingCall {
    std::shared_ptr<MainQueue> queue;
    WebKitURISchemeRequest* request = nullptr;
    WebKitWebView* view = nullptr;  // set when the page can take raw answers in shared memory
    std::shared_ptr<IpcStats> stats;
    Headers cors;
    ~PendingCall() {
        if (!queue->on_main_thread()) return;  // left to the ending process (see MainQueue)
        if (request) g_object_unref(request);
        if (view) g_object_unref(view);
    }
};

void answer_call(PendingCall& call, ipc::WireAnswer wire) {
    WebKitURISchemeRequest* request = std::exchange(call.request, nullptr);
    if (!request) return;
    Headers headers = call.cors;
    headers.emplace_back(ipc::kAnswerHeader, wire.kind);
    respond(request, wire.status, wire.content_type, std::move(wire.body), headers);
    g_object_unref(request);
}

// A memfd holding `bytes`, or -1.
int shared_copy(const Bytes& bytes) {
    int fd = memfd_create("vt-answer", MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

// Hands the bytes to the page's extension first; the answer then names them. Whatever goes
// wrong on that path, the bytes still arrive in the body.
void answer_with_shared_bytes(std::shared_ptr<PendingCall> call, Bytes bytes) {
    int fd = shared_copy(bytes);
    if (fd < 0) {
        ++call->stats->inline_bytes;
        answer_call(*call, ipc::to_wire(Answer::raw(std::move(bytes))));
        return;
    }
    struct Handover {
        std::shared_ptr<PendingCall> call;
        Bytes bytes;
        std::string id;
    };
    auto* h = new Handover{std::move(call), std::move(bytes), random_hex(16)};
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the fd
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        "vt-bytes", g_variant_new("(st)", h->id.c_str(), static_cast<guint64>(h->bytes.size())), fds);
    g_object_unref(fds);
    webkit_web_view_send_message_to_page(
        h->call->view, message, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Handover> handover(static_cast<Handover*>(data));
            WebKitUserMessage* reply =
                webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            bool taken = reply && g_strcmp0(webkit_user_message_get_name(reply), "vt-bytes-taken") == 0;
            if (reply) g_object_unref(reply);
            PendingCall& c = *handover->call;
            if (taken) {
                ++c.stats->shared_bytes;
                ipc::WireAnswer w;
                w.kind = "bytes-ref";
                w.content_type = "text/plain";
                w.body.assign(handover->id.begin(), handover->id.end());
                answer_call(c, std::move(w));
            } else {
                ++c.stats->inline_bytes;
                answer_call(c, ipc::to_wire(Answer::raw(std::move(handover->bytes))));
            }
        },
        h);
}

void finish_call(const std::shared_ptr<PendingCall>& call, Answer answer) {
    if (!call->request) return;
    if (answer.kind == Answer::Kind::Bytes) {
        if (call->view) {
            answer_with_shared_bytes(call, std::move(answer.bytes));
            return;
        }
        ++call->stats->inline_bytes;
    }
    answer_call(*call, ipc::to_wire(std::move(answer)));
}

}  // namespace

// ---- one window ----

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
// the channel is still the one loaded.
class ChannelSender final : public ChannelTransport {
public:
    ChannelSender(std::shared_ptr<MainQueue> queue, WebKitGtkBackend::Impl* impl)
        : queue_(std::move(queue)), impl_(impl) {}
    void post(std::uint64_t channel_id, ChannelMessage message, std::shared_ptr<PageLifetime> page,
              std::uint64_t generation) override {
        auto* impl = impl_;
        queue_->post([impl, channel_id, message = std::move(message), page = std::move(page), generation]() {
            if (page->current() != generation) return;
            for (auto& [label, w] : impl->windows) {
                if (w->page != page) continue;
                Json m = {{"kind", "channel"}, {"id", channel_id}};
                if (message.binary) {
                    gchar* b64 = g_base64_encode(message.bytes.data(), message.bytes.size());
                    m["bytes"] = b64;
                    g_free(b64);
                } else {
                    m["message"] = message.json;
                }
                impl->send_to_page(*w, m);
            }
        });
    }

private:
    std::shared_ptr<MainQueue> queue_;
    WebKitGtkBackend::Impl* impl_;
};

namespace {

// ---- signal handlers; each catches everything, nothing may unwind into GLib ----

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

void on_asset_request(WebKitURISchemeRequest* request, gpointer impl) {
    guarded("Serving an asset", [&] {
        static_cast<WebKitGtkBackend::Impl*>(impl)->serve_asset(request);
        return 0;
    }, 0);
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer impl) {
    guarded("A host call", [&] {
        static_cast<WebKitGtkBackend::Impl*>(impl)->serve_ipc(request);
        return 0;
    }, 0);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    return guarded("A navigation decision", [&]() -> gboolean {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string_view target = uri ? uri : "";
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            log::warn(kLog, "Refused to open a new window for " + std::string(target));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // The application's own pages, and the documents frames make of their own (about:,
        // data:, blob:), which carry no host access. Everything else stays out of the web view.
        bool own = origin_of(target) == w->impl->page_origin;
        bool local = target.rfind("about:", 0) == 0 || target.rfind("data:", 0) == 0 || target.rfind("blob:", 0) == 0;
        if (own || local) return FALSE;
        log::warn(kLog, "Refused navigation of window '" + w->label + "' to " + std::string(target));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }, FALSE);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // window.open is refused; pop-outs are opened by the host
}

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // The interface records the microphone; nothing else is granted.
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    // A new document replaces the page: its channels close for good.
    if (event == WEBKIT_LOAD_COMMITTED) w->page->page_gone();
}

gboolean on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    w->page->page_gone();
    log::error(kLog, "The web content of window '" + w->label + "' ended (" +
                         (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory") + ")");
    return FALSE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    if (e->type == GDK_BUTTON_PRESS) w->press = {true, e->button, e->x_root, e->y_root, e->time};
    return FALSE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer data) {
    static_cast<WebWindow*>(data)->press.held = false;
    return FALSE;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    return guarded("A keyboard shortcut", [&]() -> gboolean {
        guint mods = e->state & gtk_accelerator_get_default_mod_mask();
        guint key = gdk_keyval_to_lower(e->keyval);
        if (mods == GDK_CONTROL_MASK && key == GDK_KEY_q) {
            if (w->impl->host) w->impl->host->on_exit_requested(0);
            return TRUE;
        }
        if (mods == GDK_CONTROL_MASK && key == GDK_KEY_w) {
            w->impl->request_close(*w);
            return TRUE;
        }
        if (mods == 0 && e->keyval == GDK_KEY_F11) {
            if (w->gdk_state & GDK_WINDOW_STATE_FULLSCREEN) gtk_window_unfullscreen(GTK_WINDOW(w->window));
            else gtk_window_fullscreen(GTK_WINDOW(w->window));
            return TRUE;
        }
        return FALSE;
    }, FALSE);
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    static_cast<WebWindow*>(data)->gdk_state = e->new_window_state;
    return FALSE;
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    guarded("A window resize", [&] {
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
        if (width == w->width && height == w->height) return 0;
        bool first = w->width == 0 && w->height == 0;
        w->width = width;
        w->height = height;
        if (!first) w->impl->send_to_page(*w, {{"kind", "event"}, {"event", kWindowResizedEvent},
                                               {"payload", {{"width", width}, {"height", height}}}});
        return 0;
    }, 0);
    return FALSE;
}

// Runs `body` as an async function in the view's top frame; `done` gets its JSON result (a
// rejected promise or a thrown error is an error), also when the view goes away first.
void call_page_script(WebKitWebView* view, const std::string& body, std::function<void(Result<Json>)> done) {
    auto* heap = new std::function<void(Result<Json>)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(Result<Json>)>> callback(
                static_cast<std::function<void(Result<Json>)>*>(data));
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            Result<Json> out = Json(nullptr);
            if (!value) {
                out = err(error ? error->message : "the script failed");
            } else if (!jsc_value_is_undefined(value)) {
                char* text = jsc_value_to_json(value, 0);
                Json parsed = text ? Json::parse(text, nullptr, false) : Json(nullptr);
                g_free(text);
                if (parsed.is_discarded()) out = err("the script's result is not JSON");
                else out = std::move(parsed);
            }
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            guarded("A script result", [&] {
                (*callback)(std::move(out));
                return 0;
            }, 0);
        },
        heap);
}

// GTK stamps a plain present with the last input this process saw, and X (or the window
// manager) ignores a focus change older than the latest one. Windows are brought forward by
// requests from elsewhere too (another launch, a command), so the request carries the server's
// time now.
void present_now(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk && GDK_IS_X11_WINDOW(gdk)) gtk_window_present_with_time(window, gdk_x11_get_server_time(gdk));
    else gtk_window_present(window);
}

// The window's close button: the page may finish its work first.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    return guarded("A close request", [&]() -> gboolean {
        w->impl->request_close(*w);
        return TRUE;
    }, FALSE);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    std::string label = w->label;
    auto* impl = w->impl;
    guarded("Closing a window", [&] {
        impl->window_gone(label);
        return 0;
    }, 0);
}

}  // namespace

// ---- Impl ----

Result<std::string> WebKitGtkBackend::Impl::url_for(const std::string& url) const {
    if (url.find("://") != std::string::npos) {
        if (origin_of(url) == page_origin) return url;
        return err("Only the application's own pages can be opened in a window, not " + url);
    }
    std::string path = url.empty() || url.front() != '/' ? "/" + url : url;
    // The interface routes by path, so its document is opened at the root rather than by name.
    if (path == "/index.html") path = "/";
    return page_origin + path;
}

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
        g_object_unref(manager);
    }
    std::filesystem::path runtime = options.runtime_dir;
    if (runtime.empty()) runtime = std::filesystem::path(g_get_user_runtime_dir()) / (options.app_id.empty() ? "vt-webview" : options.app_id);
    if (auto dir = wk::install_extension(runtime)) {
        webkit_web_context_set_web_extensions_directory(context.get(), dir->c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(context.get(), g_variant_new_string(page_origin.c_str()));
    } else {
        log::warn(kLog, "Raw answers go through the scheme: " + dir.error());
    }
    webkit_web_context_register_uri_scheme(context.get(), kAppScheme, on_asset_request, this, nullptr);
    webkit_web_context_register_uri_scheme(context.get(), kIpcScheme, on_ipc_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    for (const char* scheme : {kAppScheme, kIpcScheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
}

void WebKitGtkBackend::Impl::serve_asset(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string path = path_of(uri ? uri : "");
    if (!options.web.assets) {
        fail_request(request, "no assets are embedded");
        return;
    }
    auto served = vt::fw::serve_asset(*options.web.assets, path, options.web.dev_policy);
    if (!served) {
        // A damaged entry or a missing file fails this one request; the application goes on.
        log::error(kLog, served.error());
        fail_request(request, served.error());
        return;
    }
    Headers headers;
    if (!served->policy.empty()) headers.emplace_back("Content-Security-Policy", served->policy);
    respond(request, 200, served->content_type, std::move(served->body), headers);
}

void WebKitGtkBackend::Impl::serve_ipc(WebKitURISchemeRequest* request) {
    Headers cors = {{"Access-Control-Allow-Origin", page_origin},
                    {"Access-Control-Expose-Headers", ipc::kAnswerHeader},
                    {"Cache-Control", "no-store"},
                    {"Vary", "Origin"}};
    auto answer_now = [&](ipc::WireAnswer wire) {
        Headers h = cors;
        h.emplace_back(ipc::kAnswerHeader, wire.kind);
        respond(request, wire.status, wire.content_type, std::move(wire.body), h);
    };
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* raw_method = webkit_uri_scheme_request_get_http_method(request);
    std::string method = raw_method ? raw_method : "GET";
    auto origin = header(headers, "Origin");

    if (method == "OPTIONS") {
        bool ours = origin && *origin == page_origin;
        Headers h = cors;
        if (ours) {
            h.emplace_back("Access-Control-Allow-Methods", "POST");
            h.emplace_back("Access-Control-Allow-Headers",
                           std::string("Content-Type, ") + ipc::kTokenHeader + ", " + ipc::kAcceptHeader);
        }
        respond(request, ours ? 204 : 403, "text/plain", {}, h);
        return;
    }
    auto refuse = [&](std::string why) {
        ++stats->refused;
        answer_now(ipc::refusal(std::move(why)));
    };
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    WebWindow* w = view ? find_view(view) : nullptr;
    if (method != "POST" || !w) {
        refuse(method != "POST" ? "IPC refused: host calls are POST requests"
                                : "IPC refused: the call came from no window of the application");
        return;
    }
    if (auto caller = ipc::check_caller(origin, header(headers, ipc::kTokenHeader), page_origin, w->token); !caller) {
        log::warn(kLog, "Window '" + w->label + "': " + caller.error());
        refuse(caller.error());
        return;
    }
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string path = path_of(uri ? uri : "");
    auto command = ipc::command_of(path.substr(0, path.find_first_of("?#")));
    if (!command) {
        refuse(command.error());
        return;
    }
    GInputStream* body_stream = webkit_uri_scheme_request_get_http_body(request);
    auto body = read_capped(body_stream, kMaxIpcBody);
    if (body_stream) g_object_unref(body_stream);
    Result<Json> args = body ? ipc::parse_arguments(*body, kMaxJsonDepth) : Result<Json>(std::move(body).take_error());
    if (!args) {
        ++stats->refused;
        answer_now(ipc::to_wire(Answer::failure(args.error())));
        return;
    }

    auto call = std::make_shared<PendingCall>();
    call->queue = queue;
    call->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    call->stats = stats;
    call->cors = cors;
    if (header(headers, ipc::kAcceptHeader) == std::optional<std::string_view>("bytes-ref")) {
        call->view = WEBKIT_WEB_VIEW(g_object_ref(view));
    }
    ++stats->calls;
    Responder::Deliver deliver = [call](Answer answer) {
        auto q = call->queue;
        q->post([call, answer = std::move(answer)]() mutable { finish_call(call, std::move(answer)); });
    };
    if (host) host->on_ipc(w->label, std::move(*command), std::move(*args), std::move(deliver), resolver_for(*w));
}

ChannelResolver WebKitGtkBackend::Impl::resolver_for(const WebWindow& w) {
    std::shared_ptr<ChannelTransport> transport = channels;
    auto page = w.page;
    std::uint64_t generation = page->current();
    return [transport, page, generation](std::uint64_t id) -> std::optional<Channel> {
        // Ids are the page's own counter; a channel resolved after the page went is closed.
        constexpr std::uint64_t kMaxSafeInteger = (1ull << 53) - 1;
        if (id == 0 || id > kMaxSafeInteger || page->current() != generation) return std::nullopt;
        return Channel(id, transport, page);
    };
}

void WebKitGtkBackend::Impl::send_to_page(WebWindow& w, const Json& message) {
    std::string script = wk::dispatch_script(w.dispatch, message);
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void WebKitGtkBackend::Impl::window_gone(const std::string& label) {
    auto it = windows.find(label);
    if (it == windows.end()) return;
    std::unique_ptr<WebWindow> w = std::move(it->second);
    windows.erase(it);
    g_signal_handlers_disconnect_by_data(w->view, w.get());
    g_signal_handlers_disconnect_by_data(w->window, w.get());
    w->page->page_gone();
    if (tearing_down || !host) return;
    host->on_window_destroyed(label);
    if (windows.empty()) host->on_exit_requested(0);  // the last window closed ends the application
}

void WebKitGtkBackend::Impl::close_later(const std::string& label) {
    // Not inside the window's own signal emission.
    queue->post([this, label] {
        if (WebWindow* w = find(label)) gtk_widget_destroy(w->window);
    });
}

void WebKitGtkBackend::Impl::request_close(WebWindow& w) {
    if (w.close_pending) {  // asked again before the page finished: the user wins
        close_later(w.label);
        return;
    }
    w.close_pending = true;
    // The page's receiver answers a promise of whether it had listeners, settled once they
    // have all finished; with no listeners, no receiver or a failing page the window closes.
    std::string body = "const f = window[" + ipc::to_script_json(w.dispatch) +
                       "]; return typeof f === \"function\" ? await f({kind: \"close-requested\"}) : false;";
    std::weak_ptr<bool> live = alive;
    call_page_script(w.view, body, [live, this, label = w.label, serial = w.serial](Result<Json>) {
        if (live.expired()) return;
        WebWindow* win = find(label);
        if (win && win->serial == serial) close_later(label);
    });
}

void WebKitGtkBackend::Impl::teardown() {
    tearing_down = true;
    std::vector<GtkWidget*> doomed;
    for (auto& [label, w] : windows) doomed.push_back(w->window);
    for (GtkWidget* widget : doomed) gtk_widget_destroy(widget);
}

// ---- WebKitGtkBackend ----

Result<std::unique_ptr<WebKitGtkBackend>> WebKitGtkBackend::create(WebKitGtkOptions options) {
    auto impl = std::make_unique<Impl>();
    // Taken from here on, before GTK and WebKit start threads that leave these signals
    // unblocked; an early signal ends the loop as soon as it runs.
    auto on_signal = [](gpointer data) -> gboolean {
        auto* self = static_cast<Impl*>(data);
        if (self->host) self->host->on_exit_requested(0);
        return G_SOURCE_CONTINUE;
    };
    impl->signal_sources = {g_unix_signal_add(SIGINT, on_signal, impl.get()), g_unix_signal_add(SIGTERM, on_signal, impl.get())};
    // The window system names the program's windows by this; without it GTK's hidden leader
    // window carries the executable's name and is taken for the application window.
    if (!options.app_id.empty() && !g_get_prgname()) g_set_prgname(options.app_id.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return err("cannot open the display");
    impl->page_origin = options.web.dev_url.empty() ? std::string(kAppOrigin) : origin_of(options.web.dev_url);
    if (impl->page_origin.empty()) return err("the development URL is not an absolute URL");
    impl->options = std::move(options);
    impl->queue = MainQueue::create();
    impl->channels = std::make_shared<ChannelSender>(impl->queue, impl.get());
    impl->setup_context();
    return std::unique_ptr<WebKitGtkBackend>(new WebKitGtkBackend(std::move(impl)));
}

WebKitGtkBackend::WebKitGtkBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebKitGtkBackend::~WebKitGtkBackend() {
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
    impl_->queue->post([impl = impl_.get()] {
        if (impl->host) impl->host->on_ready();
    });
    if (!impl_->quitting) g_main_loop_run(impl_->loop);
    impl_->teardown();
    return impl_->exit_code;
}

void WebKitGtkBackend::quit(int code) {
    impl_->exit_code = code;
    impl_->quitting = true;
    if (impl_->loop) g_main_loop_quit(impl_->loop);
}

Result<void> WebKitGtkBackend::create_window(const WindowConfig& c) {
    if (!valid_label(c.label)) return err("'" + c.label + "' is not a valid window label");
    if (impl_->find(c.label)) return err("a window with the label '" + c.label + "' already exists");
    auto url = impl_->url_for(c.url);
    if (!url) return std::move(url).take_error();

    auto w = std::make_unique<WebWindow>();
    w->impl = impl_.get();
    w->label = c.label;
    w->config = c;
    w->token = random_hex(16);
    w->dispatch = "__vt_host_" + random_hex(8);
    w->serial = impl_->next_serial++;

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script = wk::page_script({c.label, impl_->options.platform, w->token, impl_->page_origin, kIpcBase,
                                          w->dispatch});
    std::string pattern = impl_->page_origin + "/*";
    const gchar* allow[] = {pattern.c_str(), nullptr};
    WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);

    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context.get(),
                                           "user-content-manager", content, nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(w->view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, !impl_->options.web.dev_url.empty());
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, impl_->options.console_to_stdout);

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(w->window);
    gtk_window_set_title(win, c.title.c_str());
    gtk_window_set_default_size(win, c.width, c.height);
    gtk_window_set_resizable(win, c.resizable);
    gtk_window_set_decorated(win, c.decorations);
    if (c.min_width || c.min_height) {
        GdkGeometry hints{};
        hints.min_width = c.min_width.value_or(0);
        hints.min_height = c.min_height.value_or(0);
        gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_focus_on_map(win, c.focus);
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

    WebWindow* raw = w.get();
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
    g_signal_connect(w->view, "create", G_CALLBACK(on_create), raw);
    g_signal_connect(w->view, "permission-request", G_CALLBACK(on_permission), raw);
    g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), raw);
    g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_gone), raw);
    g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_button_press), raw);
    g_signal_connect(w->view, "button-release-event", G_CALLBACK(on_button_release), raw);
    g_signal_connect(w->window, "key-press-event", G_CALLBACK(on_key_press), raw);
    g_signal_connect(w->window, "window-state-event", G_CALLBACK(on_window_state), raw);
    g_signal_connect(w->window, "configure-event", G_CALLBACK(on_configure), raw);
    g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), raw);

    impl_->windows.emplace(c.label, std::move(w));
    webkit_web_view_load_uri(raw->view, url->c_str());
    if (c.visible) {
        gtk_widget_show_all(raw->window);
        if (c.focus) present_now(win);
    }
    return {};
}

bool WebKitGtkBackend::has_window(const std::string& label) const { return impl_->find(label) != nullptr; }

std::vector<std::string> WebKitGtkBackend::window_labels() const {
    std::vector<std::string> out;
    for (const auto& [label, w] : impl_->windows) out.push_back(label);
    return out;
}

void WebKitGtkBackend::deliver_event(const std::string& target, const std::string& event, const Json& payload) {
    Json message = {{"kind", "event"}, {"event", event}, {"payload", payload}};
    for (auto& [label, w] : impl_->windows) {
        if (target.empty() || label == target) impl_->send_to_page(*w, message);
    }
}

Result<WindowState> WebKitGtkBackend::window_state(const std::string& label) const {
    auto w = impl_->require(label);
    if (!w) return std::move(w).take_error();
    GtkWindow* win = GTK_WINDOW((*w)->window);
    WindowState s;
    const char* title = gtk_window_get_title(win);
    s.title = title ? title : "";
    gtk_window_get_position(win, &s.x, &s.y);
    gtk_window_get_size(win, &s.width, &s.height);
    s.scale_factor = gtk_widget_get_scale_factor((*w)->window);
    s.zoom = webkit_web_view_get_zoom_level((*w)->view);
    s.maximized = gtk_window_is_maximized(win);
    s.minimized = ((*w)->gdk_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.fullscreen = ((*w)->gdk_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.focused = gtk_window_is_active(win);
    s.visible = gtk_widget_get_visible((*w)->window);
    s.decorated = gtk_window_get_decorated(win);
    s.resizable = gtk_window_get_resizable(win);
    s.closable = gtk_window_get_deletable(win);
    s.enabled = gtk_widget_get_sensitive((*w)->window);
    s.outer_x = s.x;
    s.outer_y = s.y;
    s.outer_width = s.width;
    s.outer_height = s.height;
    if (GdkWindow* gdk = gtk_widget_get_window((*w)->window)) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        s.outer_x = frame.x;
        s.outer_y = frame.y;
        s.outer_width = frame.width;
        s.outer_height = frame.height;
    }
    if (GtkSettings* settings = gtk_settings_get_default()) {
        gboolean prefer_dark = FALSE;
        gchar* theme = nullptr;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
        std::string name = theme ? theme : "";
        g_free(theme);
        s.dark_theme = prefer_dark || name.find("dark") != std::string::npos || name.find("Dark") != std::string::npos;
    }
    return s;
}

namespace {
template <class F>
Result<void> with_window(const WebKitGtkBackend::Impl& impl, const std::string& label, F&& f) {
    auto w = impl.require(label);
    if (!w) return std::move(w).take_error();
    return f(**w);
}
}  // namespace

Result<void> WebKitGtkBackend::minimize(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        gtk_window_iconify(GTK_WINDOW(w.window));
        return {};
    });
}

Result<void> WebKitGtkBackend::set_maximized(const std::string& label, bool maximized) {
    return with_window(*impl_, label, [&](WebWindow& w) -> Result<void> {
        if (maximized) gtk_window_maximize(GTK_WINDOW(w.window));
        else gtk_window_unmaximize(GTK_WINDOW(w.window));
        return {};
    });
}

Result<void> WebKitGtkBackend::set_fullscreen(const std::string& label, bool fullscreen) {
    return with_window(*impl_, label, [&](WebWindow& w) -> Result<void> {
        if (fullscreen) gtk_window_fullscreen(GTK_WINDOW(w.window));
        else gtk_window_unfullscreen(GTK_WINDOW(w.window));
        return {};
    });
}

Result<void> WebKitGtkBackend::set_title(const std::string& label, const std::string& title) {
    return with_window(*impl_, label, [&](WebWindow& w) -> Result<void> {
        gtk_window_set_title(GTK_WINDOW(w.window), title.c_str());
        return {};
    });
}

Result<void> WebKitGtkBackend::set_zoom(const std::string& label, double factor) {
    return with_window(*impl_, label, [&](WebWindow& w) -> Result<void> {
        if (!(factor >= 0.1 && factor <= 10)) return err("the zoom factor must lie between 0.1 and 10");
        webkit_web_view_set_zoom_level(w.view, factor);
        return {};
    });
}

Result<void> WebKitGtkBackend::focus(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        present_now(GTK_WINDOW(w.window));
        return {};
    });
}

Result<void> WebKitGtkBackend::start_dragging(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        if (!w.press.held) return err("no pointer button is held in the window");
        gtk_window_begin_move_drag(GTK_WINDOW(w.window), static_cast<gint>(w.press.button),
                                   static_cast<gint>(w.press.x_root), static_cast<gint>(w.press.y_root), w.press.time);
        w.press.held = false;
        return {};
    });
}

Result<void> WebKitGtkBackend::destroy_window(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        gtk_widget_destroy(w.window);
        return {};
    });
}

Result<void> WebKitGtkBackend::request_close(const std::string& label) {
    return with_window(*impl_, label, [this](WebWindow& w) -> Result<void> {
        impl_->request_close(w);
        return {};
    });
}

Result<void> WebKitGtkBackend::toggle_devtools(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(w.view))) {
            return err("Developer tools are off in this build");
        }
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.view);
        if (webkit_web_inspector_get_web_view(inspector)) webkit_web_inspector_close(inspector);
        else webkit_web_inspector_show(inspector);
        return {};
    });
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
        GdkRectangle g{};
        gdk_monitor_get_geometry(m, &g);
        const char* model = gdk_monitor_get_model(m);
        out.push_back(MonitorInfo{model && *model ? model : "Monitor " + std::to_string(i + 1), g.x, g.y, g.width,
                                  g.height, static_cast<double>(gdk_monitor_get_scale_factor(m)), m == primary});
    }
    // X servers without RandR's primary output (Xvfb) name none; the first screen stands in.
    if (!primary && !out.empty()) out.front().primary = true;
    return out;
}

std::optional<std::pair<int, int>> WebKitGtkBackend::cursor_position() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return std::make_pair(x, y);
}

void* WebKitGtkBackend::native_window(const std::string& label) const {
    WebWindow* w = impl_->find(label);
    return w ? static_cast<void*>(GTK_WINDOW(w->window)) : nullptr;
}

void WebKitGtkBackend::run_script(const std::string& label, const std::string& body,
                                  std::function<void(Result<Json>)> done) {
    WebWindow* w = impl_->find(label);
    if (!w) {
        done(err("no window with the label '" + label + "'"));
        return;
    }
    call_page_script(w->view, body, std::move(done));
}

Result<std::string> WebKitGtkBackend::page_url(const std::string& label) const {
    auto w = impl_->require(label);
    if (!w) return std::move(w).take_error();
    const char* uri = webkit_web_view_get_uri((*w)->view);
    return std::string(uri ? uri : "");
}

IpcStats WebKitGtkBackend::ipc_stats() const { return *impl_->stats; }

Result<void> WebKitGtkBackend::reload(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        webkit_web_view_reload(w.view);
        return {};
    });
}

}  // namespace vt::fw
