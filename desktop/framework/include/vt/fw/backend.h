#pragma once
// The platform side of the framework: windows with web views, the main loop and IPC. The
// framework core talks only to this interface; there is a WebKitGTK backend and an in-process
// fake for tests.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "answer.h"
#include "invocation.h"
#include "result.h"

namespace vt::fw {

struct WindowConfig {
    std::string label = "main";
    std::string url = "index.html";
    std::string title;
    int width = 800;
    int height = 600;
    std::optional<int> min_width;
    std::optional<int> min_height;
    bool resizable = true;
    bool decorations = true;  // false: the page draws its own title bar
    bool visible = true;
    bool focus = true;
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
};

// What a window looks like now. Sizes and positions are logical pixels.
struct WindowState {
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;  // inner size
    int height = 0;
    double scale_factor = 1.0;
    double zoom = 1.0;  // the web view's zoom factor, 1 = 100 %
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool focused = false;
    bool visible = true;
    bool decorated = true;
    bool resizable = true;
    bool closable = true;
    bool enabled = true;
    int outer_x = 0;  // the frame the window system draws around it, when it draws one
    int outer_y = 0;
    int outer_width = 0;
    int outer_height = 0;
    bool dark_theme = false;
};

// A screen, in logical pixels of the whole desktop.
struct MonitorInfo {
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scale_factor = 1.0;
    bool primary = false;
};

// Delivered by the backend to a window's own page when its size changes (maximise, restore,
// full screen and resizing included): payload {"width", "height"}.
inline constexpr const char* kWindowResizedEvent = "window://resized";
// Delivered to a window's own page when the user or a command asks the window to close and the
// page listens for it. The window closes once every listener has finished (a listener may
// answer a promise); a second request made before then closes it at once, so a page that
// hangs cannot keep its window open. Payload: null.
inline constexpr const char* kWindowCloseRequestedEvent = "window://close-requested";

// What the backend reports to the framework. All calls arrive on the main thread.
class BackendHost {
public:
    virtual ~BackendHost() = default;
    virtual void on_ready() = 0;
    // An IPC call from the web view of window `label`. `deliver` may be called from any thread.
    virtual void on_ipc(const std::string& label, std::string command, Json args, Responder::Deliver deliver,
                        ChannelResolver channels) = 0;
    // The user or the system asked the application to end (quit accelerator, signal, last window closed).
    virtual void on_exit_requested(int code) = 0;
    virtual void on_window_destroyed(const std::string& label) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual void attach(BackendHost* host) = 0;
    // Queues a task for the main loop. Callable from any thread; never blocks, even at exit.
    virtual void post(std::function<void()> task) = 0;
    // Runs the main loop until quit(); calls on_ready() once the loop runs. Returns the exit code.
    virtual int run() = 0;
    virtual void quit(int code) = 0;

    // Main thread only from here on.
    virtual Result<void> create_window(const WindowConfig& config) = 0;
    virtual bool has_window(const std::string& label) const = 0;
    virtual std::vector<std::string> window_labels() const = 0;
    // Delivers an event to the pages of all windows (target empty) or of the window `target`.
    virtual void deliver_event(const std::string& target, const std::string& event, const Json& payload) = 0;

    // Window operations behind the framework's window and web-view commands. An unknown label
    // is an error; create_window is also how windows are opened at run time (a duplicate label
    // is refused).
    virtual Result<WindowState> window_state(const std::string& label) const = 0;
    virtual Result<void> minimize(const std::string& label) = 0;
    virtual Result<void> set_maximized(const std::string& label, bool maximized) = 0;
    virtual Result<void> set_fullscreen(const std::string& label, bool fullscreen) = 0;
    virtual Result<void> set_title(const std::string& label, const std::string& title) = 0;
    virtual Result<void> set_zoom(const std::string& label, double factor) = 0;
    virtual Result<void> focus(const std::string& label) = 0;
    // Moves the window with the pointer button that is held down now (a press in a drag region).
    virtual Result<void> start_dragging(const std::string& label) = 0;
    // Closes the window at once; the framework hears of it as a destroyed window.
    virtual Result<void> destroy_window(const std::string& label) = 0;
    // Asks the window to close, as its close button does (see kWindowCloseRequestedEvent).
    virtual Result<void> request_close(const std::string& label) = 0;
    virtual Result<void> toggle_devtools(const std::string& label) = 0;
    virtual std::vector<MonitorInfo> monitors() const = 0;
    // Where the pointer is on the desktop, when the window system tells.
    virtual std::optional<std::pair<int, int>> cursor_position() const = 0;
    // The window system's own handle of the window (a GtkWindow* for WebKitGTK), so platform
    // dialogs can belong to it; null when there is none.
    virtual void* native_window(const std::string& label) const = 0;
};

}  // namespace vt::fw
