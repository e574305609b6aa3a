#include "real_host.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <fstream>
#include <mutex>

#include "application.h"
#include "config.h"
#include "vt_app_assets.h"

namespace vt_test {
namespace fs = std::filesystem;
using vt::fw::Json;

namespace {

constexpr const char* kIdentifier = "com.vantrel.desktop";

// One display and sound server for the whole process: GTK keeps the display it opened first,
// so every application of the process runs on the same one. Ended after the last test.
class Stage final : public testing::Environment {
public:
    static Stage& get() {
        static Stage* stage = [] {
            auto* s = new Stage();
            testing::AddGlobalTestEnvironment(s);  // the framework owns it and calls TearDown
            return s;
        }();
        return *stage;
    }

    bool ensure(std::string* why) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (started_) return true;
        vt::capture::testing::MediaHarness::Options options;
        // The window fills the screen, so "the screen" is the application's window.
        options.screen = "1280x800x24";
        options.microphone = true;
        if (!harness_.start(options, why)) return false;
        started_ = true;
        return true;
    }
    void TearDown() override { harness_.stop(); }

private:
    std::mutex mutex_;
    bool started_ = false;
    vt::capture::testing::MediaHarness harness_;
};

}  // namespace

RealHost::RealHost(const std::string& name) : root_(temp_dir("realhost-" + name)) {}

RealHost::~RealHost() {
    // The application (its windows and web views) goes first, on this, the GTK thread.
    live_.reset();
    instance_.reset();
    service_.stop();
    remove_quietly(root_);
}

bool RealHost::start(const RealHostOptions& options, std::string* why) {
    auto bus = run_program(
        {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
         "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"},
        10s);
    if (bus.out.find("true") == std::string::npos) {
        *why = "no keyring on the session bus: run this suite under desktop/tests/shell/run-with-keyring.sh (" +
               bus.out + ")";
        return false;
    }
    if (!Stage::get().ensure(why)) return false;
    if (!service_.start(options.media, why)) return false;
    const auto& o = service_.origins();
    auto web = RetargetedWeb::make(app_lib::embedded_web(), {o.origin, {o.storage, o.parts}, {o.storage}});
    if (!web) {
        *why = web.error();
        return false;
    }
    web_ = std::move(web.value());

    // The user's folders, as the XDG variables name them; Documents is moved by user-dirs.dirs,
    // so an export that lands there was placed by the XDG lookup, not by a guess of "~/Documents".
    const fs::path home = root_ / "home";
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    auto env = [home](const std::string& key) -> std::optional<std::string> {
        if (key == "HOME") return home.string();
        if (key == "XDG_DATA_HOME") return (home / ".local/share").string();
        if (key == "XDG_STATE_HOME") return (home / ".local/state").string();
        if (key == "XDG_CONFIG_HOME") return (home / ".config").string();
        if (key.rfind("XDG_", 0) == 0) return std::nullopt;
        return vt::fw::process_env()(key);
    };
    auto paths = vt::fw::Paths::resolve(kIdentifier, env);
    if (!paths) {
        *why = paths.error();
        return false;
    }
    paths_ = *paths;
    for (const auto& dir : {paths_.downloads, paths_.documents, paths_.desktop})
        if (dir) fs::create_directories(*dir);
    fs::create_directories(paths_.app_data);

    // This process is the running instance, so a later launch of the host hands its link here.
    instance_.emplace(app_lib::single_instance::claim(paths_.app_data, {}));
    if (instance_->forwarded()) {
        *why = "another instance holds " + paths_.app_data.string();
        return false;
    }

    vt::fw::WebKitGtkOptions web_options;
    web_options.web = web_->web();
    web_options.storage_dir = paths_.app_data / "webview";
    web_options.runtime_dir = root_ / "runtime";
    web_options.app_id = kIdentifier;
    web_options.console_to_stdout = true;
    // The real devices: the microphone is PulseAudio's default source, through GStreamer.
    web_options.mock_capture_devices = false;
    auto backend = vt::fw::WebKitGtkBackend::create(std::move(web_options));
    if (!backend) {
        *why = backend.error();
        return false;
    }
    auto observed = std::make_unique<ObservedBackend>(std::move(backend.value()));
    observed_ = observed.get();
    auto* inner = observed->inner();
    auto app = app_lib::build_app(app_lib::config::build_context(), std::move(observed), app_lib::BuildOptions{paths_});
    if (!app) {
        *why = app.error();
        return false;
    }
    live_.emplace(std::move(app.value()), inner);
    return true;
}

int RealHost::run(const std::function<void(RealHost&)>& scenario, std::chrono::seconds limit) {
    return live_->run([&](LiveHost&) { scenario(*this); }, limit, app_lib::on_run_event);
}

void RealHost::mark(const std::string& what) const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::printf("[realhost] +%.1f s %s\n", seconds, what.c_str());
    std::fflush(stdout);
}

vt::Result<Json> RealHost::eval(const std::string& body, std::chrono::milliseconds timeout) {
    return live_->eval("main", body, timeout);
}

bool RealHost::wait_true(const std::string& body, std::chrono::milliseconds timeout) {
    return live_->wait_true("main", body, timeout);
}

bool RealHost::navigate(const std::string& path) {
    // The router follows the history's pushState; its state index keeps its back/forward order.
    auto r = eval(
        "const index = (history.state && history.state.__TSR_index) || 0;"
        "history.pushState({ __TSR_index: index + 1 }, '', " +
        js_string(path) + "); return true;");
    return r.ok() && wait_true("return location.pathname === " + js_string(path) + ";", 10s);
}

bool RealHost::set_dark(bool dark) {
    // What the settings' theme choice does: the stored value and the root's class.
    auto r =
        eval(std::string("localStorage.setItem('vt-theme', '") + (dark ? "dark" : "light") +
             "'); document.documentElement.classList.toggle('dark', " + (dark ? "true" : "false") + "); return true;");
    return r.ok();
}

bool RealHost::focus(const std::string& selector) {
    auto r = eval("const e = document.querySelector(" + js_string(selector) +
                  "); if (!e) return false; e.focus(); return document.activeElement === e;");
    return r.ok() && r.value() == true;
}

bool RealHost::press(const std::string& name, const std::string& scope, const std::string& key) {
    auto r = eval("const root = " +
                  (scope.empty() ? std::string("document") : "document.querySelector(" + js_string(scope) + ")") +
                  "; if (!root) return false;"
                  "const named = [...root.querySelectorAll('button, a, [role=menuitem], [role=radio], [role=tab]')]"
                  "  .find((e) => (e.getAttribute('aria-label') || e.textContent.trim()) === " +
                  js_string(name) +
                  " && !e.disabled && e.getAttribute('aria-disabled') !== 'true');"
                  "if (!named) return false; named.focus(); return document.activeElement === named;");
    return r.ok() && r.value() == true && keys({key});
}

bool RealHost::fill(const std::string& selector, const std::string& text) {
    // Typed keys reach the page a while after xdotool has sent them: the field is complete
    // before anything moves the focus on.
    return focus(selector) && type(text) &&
           wait_true("return document.querySelector(" + js_string(selector) + ")?.value === " + js_string(text) + ";",
                     30s);
}

std::string RealHost::text(const std::string& selector) {
    auto r = eval("return document.querySelector(" + js_string(selector) + ")?.textContent.trim() ?? '';");
    return r.ok() && r->is_string() ? r->get<std::string>() : std::string();
}

bool RealHost::sign_in(std::string* why) {
    if (!live_->wait_ready("main", 60s)) {
        *why = "the interface did not load";
        return false;
    }
    // The first visit's onboarding offer would cover the screens; the browser suite reads it as
    // already made in the same way (the sign-in's wipe removes a stored key).
    (void)eval(
        "const getItem = Storage.prototype.getItem;"
        "Storage.prototype.getItem = function (key) {"
        "  return key === 'vt-onboarding-offered' ? '1' : getItem.call(this, key); };"
        "return true;");
    if (!navigate("/login") || !wait_true("return !!document.querySelector('#email');")) {
        *why = "the sign-in page did not show";
        return false;
    }
    if (!fill("#email", kEmail) || !fill("#password", kPassword) || !keys({"Return"})) {
        *why = "could not type into the sign-in form";
        return false;
    }
    if (!wait_true("return location.pathname === '/dashboard';", 60s)) {
        screenshot("sign-in-failed");
        *why = "the sign-in did not reach the dashboard: " +
               eval(
                   "return { at: location.pathname, email: document.querySelector('#email')?.value,"
                   " typed: document.querySelector('#password')?.value.length,"
                   " alert: document.querySelector('[role=alert]')?.textContent };")
                   .value_or(Json())
                   .dump();
        return false;
    }
    auto stored = run_program({"secret-tool", "lookup", "application", kIdentifier, "kind", "auth-tokens"}, 20s);
    if (stored.status != 0 || stored.out.empty()) {
        // The secret itself is never printed.
        *why = "the keyring holds no token pair after the sign-in";
        return false;
    }
    return true;
}

unsigned long RealHost::main_window() {
    auto id = live_->on_main([this]() -> unsigned long {
        auto* w = static_cast<GtkWidget*>(live_->backend().native_window("main"));
        GdkWindow* g = w ? gtk_widget_get_window(w) : nullptr;
        return g ? gdk_x11_window_get_xid(g) : 0;
    });
    return id.value_or(0);
}

unsigned long RealHost::file_dialog() {
    auto id = live_->on_main([]() -> unsigned long {
        unsigned long found = 0;
        GList* all = gtk_window_list_toplevels();
        for (GList* w = all; w; w = w->next) {
            if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data) || !gtk_widget_get_mapped(GTK_WIDGET(w->data))) continue;
            // Until the chooser has its folder it may drop what is typed.
            gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w->data));
            GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w->data));
            if (folder && g) found = gdk_x11_window_get_xid(g);
            g_free(folder);
        }
        g_list_free(all);
        return found;
    });
    return id.value_or(0);
}

bool RealHost::keys(const std::vector<std::string>& keys, unsigned long window) {
    if (!window) window = main_window();
    std::vector<std::string> args{"xdotool", "windowfocus", "--sync", std::to_string(window), "key", "--delay", "40"};
    args.insert(args.end(), keys.begin(), keys.end());
    return run_program(args, 30s).status == 0;
}

bool RealHost::type(const std::string& text, unsigned long window) {
    if (!window) window = main_window();
    return run_program(
               {"xdotool", "windowfocus", "--sync", std::to_string(window), "type", "--delay", "25", "--", text}, 60s)
               .status == 0;
}

bool RealHost::click(const std::string& selector, double fx, double fy) {
    auto at = eval("const b = document.querySelector(" + js_string(selector) +
                   ")?.getBoundingClientRect(); if (!b || b.width === 0) return null;"
                   "return [Math.round(b.left + b.width * " +
                   std::to_string(fx) + "), Math.round(b.top + b.height * " + std::to_string(fy) + ")];");
    if (!at || !at->is_array()) return false;
    const unsigned long window = main_window();
    return run_program({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string((*at)[0].get<int>()),
                        std::to_string((*at)[1].get<int>()), "click", "1"},
                       30s)
               .status == 0;
}

std::string RealHost::screenshot(const std::string& name, unsigned long window) {
    if (!window) window = main_window();
    fs::create_directories(VT_REALHOST_SCREENSHOTS);
    const std::string path = (fs::path(VT_REALHOST_SCREENSHOTS) / (name + ".png")).string();
    run_program({"import", "-window", std::to_string(window), path}, 30s);
    return path;
}

bool RealHost::shoot_themes(const std::string& name) {
    for (bool dark : {true, false}) {
        if (!set_dark(dark)) return false;
        // The colours' transitions end first (endless ones, such as a spinner's, are not waited for).
        (void)eval(
            "await Promise.all(document.getAnimations()"
            "  .filter((a) => a.effect?.getTiming().iterations !== Infinity)"
            "  .map((a) => a.finished.catch(() => undefined)));"
            "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
            "return true;",
            30s);
        const std::string path = screenshot(name + (dark ? "-dark" : "-light"));
        // Shown once the sidebar has the theme's background (near white or near black, dimmed by
        // a dialog's backdrop) and looks the same in two pictures in a row: its transitions are
        // over on the screen too, not only in the page.
        bool shown = false;
        std::string previous;
        for (int i = 0; i < 100 && !shown; ++i) {
            if (i > 0) screenshot(name + (dark ? "-dark" : "-light"));
            auto look = run_program({"convert", path, "-crop", "320x500+0+150", "+repage", "-format",
                                     "%[fx:p{160,250}.intensity] %#", "info:"},
                                    20s);
            const double v = std::atof(look.out.c_str());
            const std::string signature = look.out.substr(look.out.find(' ') + 1);
            shown = look.status == 0 && !signature.empty() && (dark ? v < 0.3 : v > 0.4) && signature == previous;
            previous = signature;
        }
        if (!shown) return false;
    }
    return true;
}

}  // namespace vt_test
