// The framework's window and web-view commands ("plugin:window|…", "plugin:webview|…"). Each
// names the window it acts on with `label`; without one it acts on the caller's own window. Only
// the configured windows may name another window.
// Sizes and positions are logical pixels, as in the resize event. Which window may call which
// command is the authorizer's business, not these plugins'.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core_plugins.h"
#include "vt/fw/args.h"

namespace vt::fw {
namespace {

// The window a call acts on. A window opened at run time (a pop-out) may name only itself; the
// windows of the configuration may name any window.
Result<std::string> target_label(const AppHandle& app, const Invocation& inv) {
    // Two layers are unwrapped here: the outer result fails when the argument cannot be read, the
    // inner optional is empty when no label was given. That is why the name itself is reached with
    // `**label`.
    auto label = args::optional_string(inv, "label");
    if (!label) return std::move(label).take_error();
    // Tested before the configuration is consulted, so a pop-out that spells out its own label is
    // served just like one that leaves it out.
    if (!label.value() || **label == inv.window_label) return inv.window_label;
    const auto& configured = app.context().windows;
    // The right hangs on the caller's label being in the configuration, not on the target's.
    // Whether the target exists is not checked here.
    bool may_reach = std::any_of(configured.begin(), configured.end(),
                                 [&](const WindowConfig& w) { return w.label == inv.window_label; });
    if (!may_reach) {
        return err("The window '" + inv.window_label + "' may act only on itself, not on '" + **label + "'");
    }
    return **label;
}

Json position(int x, int y) { return {{"x", x}, {"y", y}}; }
Json size(int width, int height) { return {{"width", width}, {"height", height}}; }

Json monitor_json(const MonitorInfo& m) {
    return {{"name", m.name},
            {"position", position(m.x, m.y)},
            {"size", size(m.width, m.height)},
            {"scaleFactor", m.scale_factor}};
}

// The left and top edges belong to the monitor, the right and bottom ones do not, so side-by-side
// monitors never both claim a point. With x = 0 and width = 1920 the columns 0 to 1919 are inside,
// and 1920 falls to the neighbour. The cast comes before the addition so that the sum is formed in
// long.
bool contains(const MonitorInfo& m, long x, long y) {
    return x >= m.x && y >= m.y && x < static_cast<long>(m.x) + m.width && y < static_cast<long>(m.y) + m.height;
}

// The first match wins where monitors overlap. The result is a copy, because monitor_from_point
// passes a temporary list that is gone once its statement ends.
std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& all, long x, long y) {
    for (const auto& m : all) {
        if (contains(m, x, y)) return m;
    }
    return std::nullopt;
}

// A point or query that matches no monitor is a normal outcome and is answered with null, not with
// a failure.
Answer optional_monitor(const std::optional<MonitorInfo>& m) {
    return m ? Answer::value(monitor_json(*m)) : Answer::null();
}

// The commands that act on one window, given its label and its state now.
using WindowOp = Answer (*)(Backend&, const std::string& label, const WindowState&);

// Each entry becomes one labelled row in WindowPlugin::commands, which reads the window's state
// before it calls the function. The lambdas capture nothing, as they must convert to the plain
// function pointer WindowOp. Both toggles derive the new value from that state: they ask for the
// opposite of `maximized` as it was when the call began.
const std::pair<const char*, WindowOp> kWindowOps[] = {
    {"close", [](Backend& b, const std::string& l, const WindowState&) { return answer_of(b.request_close(l)); }},
    {"destroy", [](Backend& b, const std::string& l, const WindowState&) { return answer_of(b.destroy_window(l)); }},
    {"minimize", [](Backend& b, const std::string& l, const WindowState&) { return answer_of(b.minimize(l)); }},
    {"set_focus", [](Backend& b, const std::string& l, const WindowState&) { return answer_of(b.focus(l)); }},
    {"start_dragging",
     [](Backend& b, const std::string& l, const WindowState&) { return answer_of(b.start_dragging(l)); }},
    {"toggle_maximize", [](Backend& b, const std::string& l,
                           const WindowState& s) { return answer_of(b.set_maximized(l, !s.maximized)); }},
    // The title bar's double-click: only a window that can change size.
    {"internal_toggle_maximize",
     [](Backend& b, const std::string& l, const WindowState& s) {
         // A window of fixed size still gets a successful null answer, so the double-click simply
         // has no effect there.
         return s.resizable ? answer_of(b.set_maximized(l, !s.maximized)) : Answer::null();
     }},
    {"current_monitor",
     [](Backend& b, const std::string&, const WindowState& s) {
         // The centre of the outer frame decides. A window at x = 1800 that is 800 wide has its
         // centre at 2200, so it counts as being on a monitor that starts at 1920, though its left
         // edge is on the one before. When the centre lies on no monitor, the top-left corner is
         // tried, and if that fails too the answer is null.
         auto all = b.monitors();
         long cx = static_cast<long>(s.outer_x) + s.outer_width / 2;
         long cy = static_cast<long>(s.outer_y) + s.outer_height / 2;
         auto m = monitor_at(all, cx, cy);
         if (!m) m = monitor_at(all, s.outer_x, s.outer_y);
         return optional_monitor(m);
     }},
    {"inner_position",
     [](Backend&, const std::string&, const WindowState& s) { return Answer::value(position(s.x, s.y)); }},
    {"outer_position",
     [](Backend&, const std::string&, const WindowState& s) { return Answer::value(position(s.outer_x, s.outer_y)); }},
    {"inner_size",
     [](Backend&, const std::string&, const WindowState& s) { return Answer::value(size(s.width, s.height)); }},
    {"outer_size", [](Backend&, const std::string&,
                      const WindowState& s) { return Answer::value(size(s.outer_width, s.outer_height)); }},
    {"scale_factor", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.scale_factor); }},
    {"title", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.title); }},
    {"theme",
     [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.dark_theme ? "dark" : "light"); }},
    // Nothing raises a window above the others.
    {"is_always_on_top", [](Backend&, const std::string&, const WindowState&) { return Answer::value(false); }},
    {"is_closable", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.closable); }},
    {"is_decorated", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.decorated); }},
    {"is_enabled", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.enabled); }},
    {"is_focused", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.focused); }},
    {"is_fullscreen", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.fullscreen); }},
    {"is_maximizable", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.resizable); }},
    {"is_maximized", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.maximized); }},
    {"is_minimizable", [](Backend&, const std::string&, const WindowState&) { return Answer::value(true); }},
    {"is_minimized", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.minimized); }},
    {"is_resizable", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.resizable); }},
    {"is_visible", [](Backend&, const std::string&, const WindowState& s) { return Answer::value(s.visible); }},
};

// A row that runs on the main thread, where the backend's windows live.
CommandSpec row(std::string name, std::function<Answer(Backend&, Invocation&)> body) {
    // The body is moved into the handler, which therefore owns it for as long as the command
    // exists. The backend is fetched from the app at each call, not when the table is built.
    return {std::move(name), Mode::Sync,
            [body = std::move(body)](const AppHandle& app, Invocation& inv) { return body(app.backend(), inv); }};
}

// A row acting on the window named by `label`, or on the caller's own.
CommandSpec labelled_row(std::string name,
                         std::function<Answer(Backend&, const std::string& label, Invocation&)> body) {
    return {std::move(name), Mode::Sync, [body = std::move(body)](const AppHandle& app, Invocation& inv) {
                // The target is settled before the body runs. When target_label refuses, its error
                // becomes the answer and the body is never entered, so a body can rely on a label
                // the caller may name.
                auto label = target_label(app, inv);
                return label ? body(app.backend(), *label, inv) : failure_of(label);
            }};
}

// The table comes from two sources: the rows written out here, which concern no particular window,
// and one labelled row for each entry of kWindowOps. An operation on a single window that needs no
// further arguments belongs in kWindowOps.
class WindowPlugin final : public Plugin {
public:
    std::string name() const override { return "window"; }

    CommandTable commands() override {
        CommandTable rows = {
            row("get_all_windows", [](Backend& b, Invocation&) { return Answer::value(Json(b.window_labels())); }),
            row("available_monitors",
                [](Backend& b, Invocation&) {
                    // Created as an array explicitly, so that an empty monitor list is answered as
                    // [] and not as null.
                    Json list = Json::array();
                    for (const auto& m : b.monitors()) list.push_back(monitor_json(m));
                    return Answer::value(std::move(list));
                }),
            row("primary_monitor",
                [](Backend& b, Invocation&) {
                    // Stays empty when no monitor carries the flag, which gives null. Should
                    // several carry it, the last one in the list is taken.
                    std::optional<MonitorInfo> primary;
                    for (const auto& m : b.monitors()) {
                        if (m.primary) primary = m;
                    }
                    return optional_monitor(primary);
                }),
            row("monitor_from_point",
                [](Backend& b, Invocation& inv) {
                    auto x = args::number(inv, "x");
                    auto y = args::number(inv, "y");
                    // When both coordinates are bad, the error for `x` is the one reported.
                    if (!x || !y) return Answer::failure(!x ? x.error() : y.error());
                    // This must come before the rounding, since std::lround has no defined result
                    // for a value that does not fit a long; 1e9 fits even a 32-bit one. Such a
                    // far-off point is treated like any other point outside the monitors. Halves
                    // round away from zero, so 1919.5 becomes 1920 and lands on the next monitor.
                    if (!std::isfinite(*x) || !std::isfinite(*y) || std::fabs(*x) > 1e9 || std::fabs(*y) > 1e9) {
                        return Answer::null();
                    }
                    return optional_monitor(monitor_at(b.monitors(), std::lround(*x), std::lround(*y)));
                }),
            row("cursor_position",
                [](Backend& b, Invocation&) {
                    auto at = b.cursor_position();
                    return at ? Answer::value(position(at->first, at->second))
                              : Answer::failure("The pointer's position is not known");
                }),
            // Platform notions of other systems: there is nothing to name here.
            row("activity_name", [](Backend&, Invocation&) { return Answer::null(); }),
            row("scene_identifier", [](Backend&, Invocation&) { return Answer::null(); }),
        };
        // `op` is copied into the handler because the handler outlives this loop.
        for (const auto& [name, op] : kWindowOps) {
            rows.push_back(labelled_row(name, [op = op](Backend& b, const std::string& label, Invocation&) {
                // The state is read afresh for every call. If the backend cannot supply it, that
                // failure is the answer and the operation does not run, even for operations that
                // ignore the state.
                auto state = b.window_state(label);
                return state ? op(b, label, *state) : failure_of(state);
            }));
        }
        return rows;
    }
};

// Reads create_webview_window's options; unknown keys are ignored, known ones must fit.
Result<WindowConfig> window_options(const Invocation& inv) {
    auto options = args::object(inv, "options");
    if (!options) return std::move(options).take_error();
    const Json& o = *options;
    // Names the offending key inside `options`, so a bad title reads "`title` must be a short
    // text".
    auto bad = [&](const std::string& key, const char* expected) {
        return args::invalid(inv, "options", "`" + key + "` " + expected);
    };
    // These two defaults are set before the flags are read, so a value from the caller still
    // replaces them. Other fields keep what WindowConfig gives them unless a key below sets them.
    WindowConfig c;
    c.decorations = true;
    c.visible = true;
    // `contains` has to come first: indexing a constant JSON object with a missing key is not
    // allowed. Unlike the optional keys below, a null label or url is refused.
    if (!o.contains("label") || !o["label"].is_string()) return bad("label", "must be a window label");
    c.label = o["label"].get<std::string>();
    if (!o.contains("url") || !o["url"].is_string()) return bad("url", "must be a path of the interface");
    c.url = o["url"].get<std::string>();
    if (o.contains("title") && !o["title"].is_null()) {
        // The limit counts bytes, not characters: 1024 bytes pass, which is 512 letters of two
        // UTF-8 bytes each.
        if (!o["title"].is_string() || o["title"].get_ref<const std::string&>().size() > 1024) {
            return bad("title", "must be a short text");
        }
        c.title = o["title"].get<std::string>();
    }
    // An absent or null key leaves `out` untouched. The range is checked before rounding, so 0.6
    // is refused although it would round to 1, while 800.5 is accepted and becomes 801.
    auto dimension = [&](const char* key, std::optional<int>& out) -> Result<void> {
        if (!o.contains(key) || o[key].is_null()) return {};
        if (!o[key].is_number()) return bad(key, "must be a number of pixels");
        double v = o[key].get<double>();
        if (!std::isfinite(v) || v < 1 || v > 16384) return bad(key, "must lie between 1 and 16384");
        out = static_cast<int>(std::lround(v));
        return {};
    };
    // The loop needs slots of one type, optional<int>. The minimum sizes are written straight into
    // the config, whereas width and height pass through these locals so that the config's own
    // values survive when the keys are absent.
    std::optional<int> width, height;
    for (auto [key, slot] : {std::pair{"width", &width}, std::pair{"height", &height},
                             std::pair{"minWidth", &c.min_width}, std::pair{"minHeight", &c.min_height}}) {
        if (auto r = dimension(key, *slot); !r) return std::move(r).take_error();
    }
    if (width) c.width = *width;
    if (height) c.height = *height;
    // Strict about type: 0, 1 or "true" are refused, not converted. Null counts as absent and
    // keeps the default.
    auto flag = [&](const char* key, bool& out) -> Result<void> {
        if (!o.contains(key) || o[key].is_null()) return {};
        if (!o[key].is_boolean()) return bad(key, "must be true or false");
        out = o[key].get<bool>();
        return {};
    };
    for (auto [key, slot] :
         {std::pair{"resizable", &c.resizable}, std::pair{"focus", &c.focus}, std::pair{"decorations", &c.decorations},
          std::pair{"visible", &c.visible}, std::pair{"dragDropEnabled", &c.drag_drop_enabled},
          std::pair{"zoomHotkeysEnabled", &c.zoom_hotkeys_enabled}}) {
        if (auto r = flag(key, *slot); !r) return std::move(r).take_error();
    }
    return c;
}

// One web view fills each window.
Answer webview_state(Backend& b, const std::string& label, bool size_of) {
    auto state = b.window_state(label);
    if (!state) return failure_of(state);
    return size_of ? Answer::value(size(state->width, state->height)) : Answer::value(position(0, 0));
}

class WebviewPlugin final : public Plugin {
public:
    std::string name() const override { return "webview"; }

    CommandTable commands() override {
        return {
            row("create_webview_window",
                [](Backend& b, Invocation& inv) {
                    // A plain row, because the label here names the window to be made and sits
                    // inside `options`; target_label plays no part. Nothing is created unless all
                    // the options fit.
                    auto config = window_options(inv);
                    return config ? answer_of(b.create_window(*config)) : failure_of(config);
                }),
            row("get_all_webviews",
                [](Backend& b, Invocation&) {
                    Json list = Json::array();
                    for (const auto& label : b.window_labels())
                        list.push_back({{"label", label}, {"windowLabel", label}});
                    return Answer::value(std::move(list));
                }),
            labelled_row("set_webview_zoom",
                         [](Backend& b, const std::string& label, Invocation& inv) {
                             // The factor as `value`, or as `scaleFactor` (the interface's zoom bridge).
                             auto factor = args::number(inv, inv.args.contains("value") ? "value" : "scaleFactor");
                             // When both keys are present, `value` is the one read. Zero and
                             // negative factors are refused below, and no upper limit is set here.
                             if (!factor) return failure_of(factor);
                             if (!std::isfinite(*factor) || *factor <= 0) {
                                 return failure_of(args::invalid(inv, "value", "expected a positive zoom factor"));
                             }
                             return answer_of(b.set_zoom(label, *factor));
                         }),
            labelled_row("internal_toggle_devtools", [](Backend& b, const std::string& label,
                                                        Invocation&) { return answer_of(b.toggle_devtools(label)); }),
            labelled_row("webview_position", [](Backend& b, const std::string& label,
                                                Invocation&) { return webview_state(b, label, false); }),
            labelled_row("webview_size", [](Backend& b, const std::string& label,
                                            Invocation&) { return webview_state(b, label, true); }),
        };
    }
};

}  // namespace

// The plugin classes are local to this file, so other code obtains them through these two
// functions and sees only the Plugin interface.
std::unique_ptr<Plugin> make_window_plugin() { return std::make_unique<WindowPlugin>(); }
std::unique_ptr<Plugin> make_webview_plugin() { return std::make_unique<WebviewPlugin>(); }

}  // namespace vt::fw
