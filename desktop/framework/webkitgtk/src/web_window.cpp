// One window: its GTK window and web view, their signals, the close protocol (the page may
// finish its work before its window goes), and the operations on a window by label.
#include <gdk/gdkx.h>

#include "backend_impl.h"
#include "page_scripts.h"

namespace vt::fw {

using namespace wk;

namespace {

// The length is counted in bytes: 128 passes and 129 fails. "main/tool-1" is accepted, while "my
// window" is refused for its space.
bool valid_label(const std::string& label) {
    if (label.empty() || label.size() > 128) return false;
    // Reading each byte as unsigned keeps std::isalnum defined; a negative char would lie outside
    // its domain.
    for (unsigned char c : label) {
        bool ok = std::isalnum(c) || c == '-' || c == '_' || c == ':' || c == '/' || c == '.';
        if (!ok) return false;
    }
    return true;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    return guarded(
        "A navigation decision",
        [&]() -> gboolean {
            // A response decision is not a navigation decision, so the cast below would not fit
            // it. FALSE leaves the choice to WebKit's default handling.
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
            auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            std::string_view target = uri ? uri : "";
            // Tested before the origin, so a link that asks for a new window is refused even when
            // it leads to one of the application's own pages.
            if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                log::warn(kLog, "Refused to open a new window for " + std::string(target));
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            // The application's own pages, and the documents frames make of their own (about:,
            // data:, blob:), which carry no host access. Everything else stays out of the web view.
            bool own = origin_of(target) == w->impl->page_origin;
            bool local =
                target.rfind("about:", 0) == 0 || target.rfind("data:", 0) == 0 || target.rfind("blob:", 0) == 0;
            if (own || local) return FALSE;
            log::warn(kLog, "Refused navigation of window '" + w->label + "' to " + std::string(target));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        },
        FALSE);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // window.open is refused; pop-outs are opened by the host
}

// What a page asked for, in the words of the refusal line.
const char* permission_asked(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Display capture is tested first, so a screen request cannot come out as "microphone" and
        // match the one grant in on_permission.
        if (webkit_user_media_permission_is_for_display_device(media)) return "screen capture";
        bool audio = webkit_user_media_permission_is_for_audio_device(media);
        bool video = webkit_user_media_permission_is_for_video_device(media);
        // on_permission compares against this exact word, so it is part of the policy and not just
        // log text. A request for microphone and camera together gets a different name and is
        // denied as a whole.
        if (audio && !video) return "microphone";
        if (audio) return "microphone and camera";
        return video ? "camera" : "media capture";
    }
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return "device list";
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return "notifications";
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return "location";
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return "pointer lock";
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return "clipboard";
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return "media keys";
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return "website data";
    if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) return "media plug-ins";
    return "an unknown permission";
}

gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    return guarded(
        "A permission request",
        [&]() -> gboolean {
            // The interface records the microphone; nothing else is granted. The request does not
            // say which frame asked, so the document in the window's top frame must be the
            // application's own (frames of other origins are kept out by the navigation policy
            // and the page's frame-src).
            std::string_view asked = permission_asked(request);
            const char* uri = webkit_web_view_get_uri(view);
            // The test for an empty page_origin matters: without it, an address whose origin also
            // came out empty would compare equal and count as the application's own.
            bool own = uri && !w->impl->page_origin.empty() && origin_of(uri) == w->impl->page_origin;
            if (asked == "microphone" && own) {
                webkit_permission_request_allow(request);
                return TRUE;
            }
            log::warn(kLog, "Refused " + std::string(asked) + " to window '" + w->label + "'" +
                                (own ? "" : " showing " + (uri ? origin_of(uri) : std::string("nothing"))));
            // The request is answered explicitly, and TRUE then tells WebKit that no default
            // handling is needed.
            webkit_permission_request_deny(request);
            return TRUE;
        },
        FALSE);
}

// Acts on the commit, not on the start of a load, because a load that has merely started can still
// fail and leave the old document in place. The very first load commits too, so page_gone also
// runs before any page has been in use.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    // A new document replaces the page: its channels close for good.
    if (event == WEBKIT_LOAD_COMMITTED) w->page->page_gone();
}

// The window stays open and nothing is reloaded here. The channels are closed because the process
// that held their page end no longer exists.
gboolean on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    w->page->page_gone();
    log::error(kLog, "The web content of window '" + w->label + "' ended (" +
                         (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory") + ")");
    return FALSE;
}

// Keeps the details of the press for start_dragging, which is called later and has no event of its
// own to pass to GTK. GDK reports a double click as an extra event of another type, and the type
// test keeps that from replacing the press. FALSE lets the web view handle the click as usual.
gboolean on_button_press(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    if (e->type == GDK_BUTTON_PRESS) w->press = {true, e->button, e->x_root, e->y_root, e->time};
    return FALSE;
}

// A release of any button ends the press, after which start_dragging refuses until the next one.
gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer data) {
    static_cast<WebWindow*>(data)->press.held = false;
    return FALSE;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    return guarded(
        "A keyboard shortcut",
        [&]() -> gboolean {
            // The mask drops Caps Lock and Num Lock, and the key is lowered, so Ctrl+Q works with
            // either lock on. Ctrl+Shift+Q leaves two modifier bits, fails the equality and goes
            // on to the page.
            guint mods = e->state & gtk_accelerator_get_default_mod_mask();
            guint key = gdk_keyval_to_lower(e->keyval);
            if (mods == GDK_CONTROL_MASK && key == GDK_KEY_q) {
                if (w->impl->host) w->impl->host->on_exit_requested(0);
                // This handler runs before GTK's own, which would forward the key to the web view,
                // so TRUE keeps the shortcut from the page.
                return TRUE;
            }
            if (mods == GDK_CONTROL_MASK && key == GDK_KEY_w) {
                w->impl->request_close(*w);
                return TRUE;
            }
            if (mods == 0 && e->keyval == GDK_KEY_F11) {
                // Decides by the state last reported in on_window_state, so the toggle also works
                // after the window manager itself changed the mode.
                if (w->gdk_state & GDK_WINDOW_STATE_FULLSCREEN)
                    gtk_window_unfullscreen(GTK_WINDOW(w->window));
                else
                    gtk_window_fullscreen(GTK_WINDOW(w->window));
                return TRUE;
            }
            return FALSE;
        },
        FALSE);
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    static_cast<WebWindow*>(data)->gdk_state = e->new_window_state;
    return FALSE;
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    guarded(
        "A window resize",
        [&] {
            int width = 0, height = 0;
            gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
            // Configure events arrive for moves as well as resizes; an unchanged size ends here so
            // that a move sends nothing to the page.
            if (width == w->width && height == w->height) return 0;
            // The first size is just recorded as a baseline. For example, 0x0 to 800x600 is
            // silent, a move at 800x600 returns above, and a change to 801x600 is sent.
            bool first = w->width == 0 && w->height == 0;
            w->width = width;
            w->height = height;
            if (!first)
                w->impl->send_to_page(*w, {{"kind", "event"},
                                           {"event", kWindowResizedEvent},
                                           {"payload", {{"width", width}, {"height", height}}}});
            return 0;
        },
        0);
    return FALSE;
}

// Runs `body` as an async function in the view's top frame; `done` gets its JSON result (a
// rejected promise or a thrown error is an error), also when the view goes away first.
void call_page_script(WebKitWebView* view, const std::string& body, std::function<void(Result<Json>)> done) {
    // The C callback takes a single pointer, so the function moves to the heap. The completion
    // callback takes it back into a unique_ptr, which frees it on each way out.
    auto* heap = new std::function<void(Result<Json>)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(Result<Json>)>> callback(
                static_cast<std::function<void(Result<Json>)>*>(data));
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            // A script that returns nothing yields undefined, which has no JSON form, so the
            // result stays at this null and counts as success.
            Result<Json> out = Json(nullptr);
            if (!value) {
                out = err(error ? error->message : "the script failed");
            } else if (!jsc_value_is_undefined(value)) {
                char* text = jsc_value_to_json(value, 0);
                // Parsing is told not to throw; bad text gives a discarded value, which is turned
                // into an error below.
                Json parsed = text ? Json::parse(text, nullptr, false) : Json(nullptr);
                g_free(text);
                if (parsed.is_discarded())
                    out = err("the script's result is not JSON");
                else
                    out = std::move(parsed);
            }
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            guarded(
                "A script result",
                [&] {
                    (*callback)(std::move(out));
                    return 0;
                },
                0);
        },
        heap);
}

// GTK stamps a plain present with the last input this process saw, and X (or the window
// manager) ignores a focus change older than the latest one. Windows are brought forward by
// requests from elsewhere too (another launch, a command), so the request carries the server's
// time now.
void present_now(GtkWindow* window) {
    // There is no GdkWindow until the widget is realized, and on other display systems than X11
    // there is no server time to ask for. Both cases fall back to the plain present.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk && GDK_IS_X11_WINDOW(gdk))
        gtk_window_present_with_time(window, gdk_x11_get_server_time(gdk));
    else
        gtk_window_present(window);
}

// The window's close button: the page may finish its work first.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    return guarded(
        "A close request",
        [&]() -> gboolean {
            w->impl->request_close(*w);
            // TRUE stops GTK's default answer to a delete event, which is to destroy the window at
            // once. The destruction comes later, through close_later.
            return TRUE;
        },
        FALSE);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    // window_gone frees the WebWindow, so the label is copied and the impl pointer read
    // beforehand. After that call w dangles and must not be used.
    std::string label = w->label;
    auto* impl = w->impl;
    guarded(
        "Closing a window",
        [&] {
            impl->window_gone(label);
            return 0;
        },
        0);
}

}  // namespace

Result<std::string> WebKitGtkBackend::Impl::url_for(const std::string& url) const {
    if (url.find("://") != std::string::npos) {
        // An absolute address passes just when its origin equals page_origin; it is returned
        // unchanged.
        if (origin_of(url) == page_origin) return url;
        return err("Only the application's own pages can be opened in a window, not " + url);
    }
    // Anything else is a path below that origin: "" becomes "/", "settings" becomes "/settings",
    // and "index.html" becomes "/index.html" and then "/".
    std::string path = url.empty() || url.front() != '/' ? "/" + url : url;
    // The interface routes by path, so its document is opened at the root rather than by name.
    if (path == "/index.html") path = "/";
    return page_origin + path;
}

void WebKitGtkBackend::Impl::window_gone(const std::string& label) {
    auto it = windows.find(label);
    if (it == windows.end()) return;
    // Ownership leaves the map before anyone is told, so a lookup by this label already fails
    // during the host's callback, while the object itself lives until this function returns.
    std::unique_ptr<WebWindow> w = std::move(it->second);
    windows.erase(it);
    // The handlers hold a raw pointer to this object. They are disconnected before it is freed,
    // since the widgets may still emit signals while GTK takes them down.
    g_signal_handlers_disconnect_by_data(w->view, w.get());
    g_signal_handlers_disconnect_by_data(w->window, w.get());
    w->page->page_gone();
    // During teardown, or with no host, the bookkeeping above still happens but nothing is
    // reported.
    if (tearing_down || !host) return;
    host->on_window_destroyed(label);
    // Checked after the host's callback, so a window that the host opens in response to this one
    // closing keeps the application running.
    if (windows.empty()) host->on_exit_requested(0);  // the last window closed ends the application
}

void WebKitGtkBackend::Impl::close_later(const std::string& label) {
    // Not inside the window's own signal emission.
    queue->post([this, label] {
        // The label is looked up again when the task runs. If two closes were queued, the second
        // finds no window and does nothing.
        if (WebWindow* w = find(label)) gtk_widget_destroy(w->window);
    });
}

void WebKitGtkBackend::Impl::request_close(WebWindow& w) {
    if (w.close_pending) {  // asked again before the page finished: the user wins
        close_later(w.label);
        return;
    }
    // Set before the script starts, so a second request while the page is still working takes the
    // branch above.
    w.close_pending = true;
    // The page's receiver answers a promise of whether it had listeners, settled once they
    // have all finished; with no listeners, no receiver or a failing page the window closes.
    std::string body = "const f = window[" + ipc::to_script_json(w.dispatch) +
                       "]; return typeof f === \"function\" ? await f({kind: \"close-requested\"}) : false;";
    // The callback can arrive after this object is gone, and its captured `this` is a bare
    // pointer. The expired token is what tells it to stop before touching any member.
    std::weak_ptr<bool> live = alive;
    // The result is not inspected: true, false and an error all lead to the close.
    call_page_script(w.view, body, [live, this, label = w.label, serial = w.serial](Result<Json>) {
        if (live.expired()) return;
        WebWindow* win = find(label);
        // A label can be reused while an answer is under way. If window 3 was closed by a second
        // request and window 4 opened under its label, the late answer for 3 finds serial 4 and is
        // ignored.
        if (win && win->serial == serial) close_later(label);
    });
}

Result<void> WebKitGtkBackend::create_window(const WindowConfig& c) {
    // The three checks that can refuse come before any GTK or WebKit object is made, so an error
    // leaves nothing to undo.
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
    // Tells apart windows that carry the same label one after the other; request_close relies on
    // it.
    w->serial = impl_->next_serial++;

    // The content manager can be given to a web view at construction and not later, so it is
    // filled with the script first and passed to g_object_new below.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script =
        wk::page_script({c.label, impl_->options.platform, w->token, impl_->page_origin, kIpcBase, w->dispatch});
    std::string pattern = impl_->page_origin + "/*";
    // The list ends with a null pointer, as WebKit expects. Together with the top-frame setting it
    // confines the script, and the token inside it, to top-level documents of the page origin.
    const gchar* allow[] = {pattern.c_str(), nullptr};
    WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    // The manager keeps its own reference to the script, so the local one is dropped; the same
    // holds for the manager once the view has it.
    webkit_user_script_unref(user_script);

    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context.get(),
                                           "user-content-manager", content, nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(w->view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Makes media capture available to pages at all; each request still has to pass on_permission.
    webkit_settings_set_enable_media_stream(settings, TRUE);
    if (impl_->options.mock_capture_devices) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    // Follows whether a development address is configured. toggle_devtools reads this same setting
    // to decide whether it may act.
    webkit_settings_set_enable_developer_extras(settings, !impl_->options.web.dev_url.empty());
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, impl_->options.console_to_stdout);

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(w->window);
    gtk_window_set_title(win, c.title.c_str());
    gtk_window_set_default_size(win, c.width, c.height);
    gtk_window_set_resizable(win, c.resizable);
    gtk_window_set_decorated(win, c.decorations);
    // Either minimum may be given alone; the missing one becomes 0. A minimum width of 400 without
    // a height gives 400x0.
    if (c.min_width || c.min_height) {
        GdkGeometry hints{};
        hints.min_width = c.min_width.value_or(0);
        hints.min_height = c.min_height.value_or(0);
        gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_focus_on_map(win, c.focus);
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

    // The address stays the same when the unique_ptr moves into the map, so the signals can hold
    // it until window_gone disconnects them. They are connected before the load and the show, so
    // the first events are not missed.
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

    // Registered before loading starts, so lookups by label work from the first event on. The
    // local pointer is empty after the move, which is why the lines below use raw.
    impl_->windows.emplace(c.label, std::move(w));
    webkit_web_view_load_uri(raw->view, url->c_str());
    // A window created hidden still loads its page; it is neither shown nor brought forward here.
    if (c.visible) {
        gtk_widget_show_all(raw->window);
        if (c.focus) present_now(win);
    }
    return {};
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
    // Taken from the last window-state event, so right after a request it can still show the
    // earlier state until the window manager has acted.
    s.minimized = ((*w)->gdk_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.fullscreen = ((*w)->gdk_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.focused = gtk_window_is_active(win);
    s.visible = gtk_widget_get_visible((*w)->window);
    s.decorated = gtk_window_get_decorated(win);
    s.resizable = gtk_window_get_resizable(win);
    s.closable = gtk_window_get_deletable(win);
    s.enabled = gtk_widget_get_sensitive((*w)->window);
    // The inner values stand in until the window is realized and frame extents exist. With an
    // 800x600 client area and a 30-pixel title bar as its sole decoration, outer_height then
    // becomes 630.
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
        // g_object_get hands out a newly allocated string, so it is copied into name and then
        // freed.
        g_free(theme);
        // The name test catches themes that are dark without the preference being set, such as
        // "Adwaita-dark". It is case-sensitive beyond the two spellings listed.
        s.dark_theme = prefer_dark || name.find("dark") != std::string::npos || name.find("Dark") != std::string::npos;
    }
    return s;
}

namespace {
// Resolves the label for the operations below, so an unknown window gives the same error in each
// and f does not run. f is called before this returns, which is why callers may capture their
// arguments by reference.
template <class F>
Result<void> with_window(const WebKitGtkBackend::Impl& impl, const std::string& label, F&& f) {
    auto w = impl.require(label);
    if (!w) return std::move(w).take_error();
    return f(**w);
}
}  // namespace

Result<void> WebKitGtkBackend::minimize(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        // This is a request to the window manager; the change shows in window_state once its event
        // has arrived.
        gtk_window_iconify(GTK_WINDOW(w.window));
        return {};
    });
}

Result<void> WebKitGtkBackend::set_maximized(const std::string& label, bool maximized) {
    return with_window(*impl_, label, [&](WebWindow& w) -> Result<void> {
        if (maximized)
            gtk_window_maximize(GTK_WINDOW(w.window));
        else
            gtk_window_unmaximize(GTK_WINDOW(w.window));
        return {};
    });
}

Result<void> WebKitGtkBackend::set_fullscreen(const std::string& label, bool fullscreen) {
    return with_window(*impl_, label, [&](WebWindow& w) -> Result<void> {
        if (fullscreen)
            gtk_window_fullscreen(GTK_WINDOW(w.window));
        else
            gtk_window_unfullscreen(GTK_WINDOW(w.window));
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
        // Written as a negated range so that NaN is refused too, since its comparisons are false.
        // Both limits, 0.1 and 10, are accepted.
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
        // The window manager needs the button, root position and time of a real press, so a call
        // without one held cannot start a move.
        if (!w.press.held) return err("no pointer button is held in the window");
        gtk_window_begin_move_drag(GTK_WINDOW(w.window), static_cast<gint>(w.press.button),
                                   static_cast<gint>(w.press.x_root), static_cast<gint>(w.press.y_root), w.press.time);
        // Once the window manager has taken over the pointer, the view may not see the release.
        // Clearing the flag here keeps the same press from starting a second drag.
        w.press.held = false;
        return {};
    });
}

Result<void> WebKitGtkBackend::destroy_window(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        // Closes at once without asking the page, unlike request_close. The destroy signal runs
        // on_destroy and window_gone inside this call, so w is already freed when it returns and
        // must not be touched afterwards.
        gtk_widget_destroy(w.window);
        return {};
    });
}

Result<void> WebKitGtkBackend::request_close(const std::string& label) {
    return with_window(*impl_, label, [this](WebWindow& w) -> Result<void> {
        impl_->request_close(w);
        // Success means that the closing has begun; the window remains until the page answers or a
        // second request arrives.
        return {};
    });
}

Result<void> WebKitGtkBackend::toggle_devtools(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(w.view))) {
            return err("Developer tools are off in this build");
        }
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.view);
        // The inspector has a web view just while it is open, which makes this the test for which
        // way to toggle.
        if (webkit_web_inspector_get_web_view(inspector))
            webkit_web_inspector_close(inspector);
        else
            webkit_web_inspector_show(inspector);
        return {};
    });
}

// Gives a borrowed pointer that is good until the window is destroyed, or null for an unknown
// label.
void* WebKitGtkBackend::native_window(const std::string& label) const {
    WebWindow* w = impl_->find(label);
    return w ? static_cast<void*>(GTK_WINDOW(w->window)) : nullptr;
}

void WebKitGtkBackend::run_script(const std::string& label, const std::string& body,
                                  std::function<void(Result<Json>)> done) {
    WebWindow* w = impl_->find(label);
    if (!w) {
        // With an unknown label the callback runs before this function returns; otherwise it runs
        // later from the main loop. Callers must cope with both.
        done(err("no window with the label '" + label + "'"));
        return;
    }
    call_page_script(w->view, body, std::move(done));
}

Result<std::string> WebKitGtkBackend::page_url(const std::string& label) const {
    auto w = impl_->require(label);
    if (!w) return std::move(w).take_error();
    const char* uri = webkit_web_view_get_uri((*w)->view);
    // A view without an address yet gives an empty string, not an error.
    return std::string(uri ? uri : "");
}

Result<void> WebKitGtkBackend::reload(const std::string& label) {
    return with_window(*impl_, label, [](WebWindow& w) -> Result<void> {
        // The reload commits a new document, so on_load_changed closes the channels of the current
        // page.
        webkit_web_view_reload(w.view);
        return {};
    });
}

}  // namespace vt::fw
