#pragma once
// The application as a user meets it, for end-to-end checks: the real host (its commands, the
// capture module, the keyring, the GTK dialogs) in its real WebKitGTK window, on a private X
// display and PulseAudio server (a 440 Hz tone on the null sink, a test microphone hearing 880 Hz),
// signed in to a fake Vantrel service on free loopback ports, with its home, data and export
// folders under a throwaway root. The embedded interface is the production build pointed at
// that service (retargeted_web.h). Keys and text reach the window as real X events (xdotool).
//
// The keyring is the session bus's: run the test binary under desktop/tests/shell/
// run-with-keyring.sh, which unlocks a throwaway gnome-keyring without a prompt.
//
// Threads: start() and run() on the test's thread (the GTK main thread); the page helpers from
// the scenario thread that run() starts.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../webview/live_host.h"
#include "media_harness.h"
#include "observed_backend.h"
#include "programs.h"
#include "retargeted_web.h"
#include "service_driver.h"
#include "single_instance.h"
#include "vt/fw/paths.h"

namespace vt_test {

using namespace std::chrono_literals;

struct RealHostOptions {
    std::vector<std::string> media;  // test media the service makes before the window opens
};

// `s` as a JavaScript string literal, for the scripts the checks run in the page.
inline std::string js_string(const std::string& s) { return vt::fw::Json(s).dump(); }

class RealHost {
public:
    static constexpr const char* kEmail = "student@vantrel.test";
    static constexpr const char* kPassword = "Password1!";

    explicit RealHost(const std::string& name);  // names its scratch folder
    ~RealHost();
    RealHost(const RealHost&) = delete;
    RealHost& operator=(const RealHost&) = delete;

    // Display, sound, keyring check, service, interface and application; false with `why`.
    bool start(const RealHostOptions& options, std::string* why);
    // Runs the application until `scenario` returns (or `limit` passes); the loop's exit code.
    int run(const std::function<void(RealHost&)>& scenario, std::chrono::seconds limit);

    ServiceDriver& service() { return service_; }
    const vt::fw::Paths& paths() const { return paths_; }
    const std::filesystem::path& root() const { return root_; }
    std::vector<ObservedCall> calls(const std::string& command) const { return observed_->calls(command); }

    // A line in the test's output with the time since the start ("[realhost] +12.3 s what").
    void mark(const std::string& what) const;

    // ---- the page of the main window ----
    vt::Result<vt::fw::Json> eval(const std::string& body, std::chrono::milliseconds timeout = 15s);
    // Polls `body` until it answers true. Sized for a loaded machine.
    bool wait_true(const std::string& body, std::chrono::milliseconds timeout = 60s);
    // A route of the interface without reloading it, as its own links go.
    bool navigate(const std::string& path);
    bool set_dark(bool dark);
    // Focuses the element `selector` (DOM focus; the X focus goes with the keys).
    bool focus(const std::string& selector);
    // Focuses the enabled control named `name` (its aria-label, else its text) inside the first
    // element matching `scope` (the page when empty), then presses `key` there as a real key.
    bool press(const std::string& name, const std::string& scope = "", const std::string& key = "Return");
    // Fills the field `selector` by typing, and waits until the page has every character.
    bool fill(const std::string& selector, const std::string& text);
    // The trimmed text of the first element matching `selector`; empty when there is none.
    std::string text(const std::string& selector);
    // Signs in through the sign-in page with the seeded student, by typing; the tokens go to
    // the keyring. Ends on the dashboard.
    bool sign_in(std::string* why);

    // ---- the window system ----
    unsigned long main_window();
    // The file chooser dialog on screen, once it has shown its folder; 0 when there is none.
    unsigned long file_dialog();
    // Key presses ("Tab", "ctrl+a", "Return") and typed text, as X events to `window`
    // (0: the main window), which gets the X focus first.
    bool keys(const std::vector<std::string>& keys, unsigned long window = 0);
    bool type(const std::string& text, unsigned long window = 0);
    // A real press of the pointer's first button at a point of the element `selector`
    // (`fx`, `fy`: fractions of its width and height).
    bool click(const std::string& selector, double fx = 0.5, double fy = 0.5);
    // A picture of `window` (0: the main window) in the suite's screenshot folder; its path.
    std::string screenshot(const std::string& name, unsigned long window = 0);
    // Pictures of the main window in the dark theme, then the light one ("NAME-dark",
    // "NAME-light"), each taken once the window shows that theme: the window's pixels follow the
    // page's changes by up to seconds on a busy machine, and a theme changed after the page's
    // last change proves the picture shows that change too.
    bool shoot_themes(const std::string& name);

private:
    std::filesystem::path root_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    vt::fw::Paths paths_;
    ServiceDriver service_;
    std::unique_ptr<RetargetedWeb> web_;
    std::optional<app_lib::single_instance::Instance> instance_;
    ObservedBackend* observed_ = nullptr;
    std::optional<LiveHost> live_;
};

}  // namespace vt_test
