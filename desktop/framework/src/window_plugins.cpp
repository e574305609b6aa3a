// The framework's window and web-view commands ("plugin:window|…", "plugin:webview|…"). Each
// names the window it acts on with `label`; without one it acts on the caller's own window.
// Sizes and positions are logical pixels, as in the resize event. Which window may call which
// command is the authorizer's business, not these plugins'.
#include <cmath>
#include <optional>

#include "core_plugins.h"
#include "vt/fw/args.h"

namespace vt::fw {
namespace {

Result<std::string> target_label(const Invocation& inv) {
    auto label = args::optional_string(inv, "label");
    if (!label) return std::move(label).take_error();
    return label.value() ? **label : inv.window_label;
}

Json position(int x, int y) { return {{"x", x}, {"y", y}}; }
Json size(int width, int height) { return {{"width", width}, {"height", height}}; }

Json monitor_json(const MonitorInfo& m) {
    return {{"name", m.name}, {"position", position(m.x, m.y)}, {"size", size(m.width, m.height)},
            {"scaleFactor", m.scale_factor}};
}

bool contains(const MonitorInfo& m, long x, long y) {
    return x >= m.x && y >= m.y && x < static_cast<long>(m.x) + m.width && y < static_cast<long>(m.y) + m.height;
}

std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& all, long x, long y) {
    for (const auto& m : all) {
        if (contains(m, x, y)) return m;
    }
    return std::nullopt;
}

Answer optional_monitor(const std::optional<MonitorInfo>& m) { return m ? Answer::value(monitor_json(*m)) : Answer::null(); }

class WindowPlugin final : public Plugin {
public:
    std::string name() const override { return "window"; }

    bool invoke(const AppHandle& app, const std::string& command, Invocation& inv) override {
        Backend& backend = app.backend();
        if (command == "get_all_windows") {
            inv.respond(Answer::value(Json(backend.window_labels())));
            return true;
        }
        if (command == "available_monitors") {
            Json list = Json::array();
            for (const auto& m : backend.monitors()) list.push_back(monitor_json(m));
            inv.respond(Answer::value(std::move(list)));
            return true;
        }
        if (command == "primary_monitor") {
            auto all = backend.monitors();
            std::optional<MonitorInfo> primary;
            for (const auto& m : all) {
                if (m.primary) primary = m;
            }
            inv.respond(optional_monitor(primary));
            return true;
        }
        if (command == "monitor_from_point") {
            auto x = args::number(inv, "x");
            auto y = args::number(inv, "y");
            if (!x || !y) {
                inv.respond(Answer::failure(!x ? x.error() : y.error()));
            } else if (!std::isfinite(*x) || !std::isfinite(*y) || std::fabs(*x) > 1e9 || std::fabs(*y) > 1e9) {
                inv.respond(Answer::null());
            } else {
                inv.respond(optional_monitor(monitor_at(backend.monitors(), std::lround(*x), std::lround(*y))));
            }
            return true;
        }
        if (command == "cursor_position") {
            auto at = backend.cursor_position();
            inv.respond(at ? Answer::value(position(at->first, at->second))
                           : Answer::failure("The pointer's position is not known"));
            return true;
        }
        // Platform notions of other systems: there is nothing to name here.
        if (command == "activity_name" || command == "scene_identifier") {
            inv.respond(Answer::null());
            return true;
        }

        static const char* const kKnown[] = {
            "close", "current_monitor", "destroy", "inner_position", "inner_size", "internal_toggle_maximize",
            "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
            "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible",
            "minimize", "outer_position", "outer_size", "scale_factor", "set_focus", "start_dragging", "theme",
            "title", "toggle_maximize"};
        bool known = false;
        for (const char* k : kKnown) known = known || command == k;
        if (!known) return false;

        auto label = target_label(inv);
        if (!label) {
            inv.respond(Answer::failure(label.error()));
            return true;
        }
        inv.respond(on_window(backend, command, *label));
        return true;
    }

private:
    static Answer on_window(Backend& backend, const std::string& command, const std::string& label) {
        if (command == "close") return to_answer(backend.request_close(label));
        if (command == "destroy") return to_answer(backend.destroy_window(label));
        if (command == "minimize") return to_answer(backend.minimize(label));
        if (command == "set_focus") return to_answer(backend.focus(label));
        if (command == "start_dragging") return to_answer(backend.start_dragging(label));

        auto state = backend.window_state(label);
        if (!state) return Answer::failure(state.error());
        const WindowState& s = *state;
        if (command == "toggle_maximize") return to_answer(backend.set_maximized(label, !s.maximized));
        // The title bar's double-click: only a window that can change size.
        if (command == "internal_toggle_maximize") {
            return s.resizable ? to_answer(backend.set_maximized(label, !s.maximized)) : Answer::null();
        }
        if (command == "current_monitor") {
            auto all = backend.monitors();
            long cx = static_cast<long>(s.outer_x) + s.outer_width / 2;
            long cy = static_cast<long>(s.outer_y) + s.outer_height / 2;
            auto m = monitor_at(all, cx, cy);
            if (!m) m = monitor_at(all, s.outer_x, s.outer_y);
            return optional_monitor(m);
        }
        if (command == "inner_position") return Answer::value(position(s.x, s.y));
        if (command == "outer_position") return Answer::value(position(s.outer_x, s.outer_y));
        if (command == "inner_size") return Answer::value(size(s.width, s.height));
        if (command == "outer_size") return Answer::value(size(s.outer_width, s.outer_height));
        if (command == "scale_factor") return Answer::value(s.scale_factor);
        if (command == "title") return Answer::value(s.title);
        if (command == "theme") return Answer::value(s.dark_theme ? "dark" : "light");
        if (command == "is_always_on_top") return Answer::value(false);  // nothing raises a window above others
        if (command == "is_closable") return Answer::value(s.closable);
        if (command == "is_decorated") return Answer::value(s.decorated);
        if (command == "is_enabled") return Answer::value(s.enabled);
        if (command == "is_focused") return Answer::value(s.focused);
        if (command == "is_fullscreen") return Answer::value(s.fullscreen);
        if (command == "is_maximizable") return Answer::value(s.resizable);
        if (command == "is_maximized") return Answer::value(s.maximized);
        if (command == "is_minimizable") return Answer::value(true);
        if (command == "is_minimized") return Answer::value(s.minimized);
        if (command == "is_resizable") return Answer::value(s.resizable);
        if (command == "is_visible") return Answer::value(s.visible);
        return Answer::failure("Command plugin:window|" + command + " not found");
    }
};

// Reads create_webview_window's options; unknown keys are ignored, known ones must fit.
Result<WindowConfig> window_options(const Invocation& inv) {
    auto options = args::object(inv, "options");
    if (!options) return std::move(options).take_error();
    const Json& o = *options;
    auto bad = [&](const std::string& key, const char* expected) {
        return args::invalid(inv, "options", "`" + key + "` " + expected);
    };
    WindowConfig c;
    c.decorations = true;
    c.visible = true;
    if (!o.contains("label") || !o["label"].is_string()) return bad("label", "must be a window label");
    c.label = o["label"].get<std::string>();
    if (!o.contains("url") || !o["url"].is_string()) return bad("url", "must be a path of the interface");
    c.url = o["url"].get<std::string>();
    if (o.contains("title") && !o["title"].is_null()) {
        if (!o["title"].is_string() || o["title"].get_ref<const std::string&>().size() > 1024) {
            return bad("title", "must be a short text");
        }
        c.title = o["title"].get<std::string>();
    }
    auto dimension = [&](const char* key, std::optional<int>& out) -> Result<void> {
        if (!o.contains(key) || o[key].is_null()) return {};
        if (!o[key].is_number()) return bad(key, "must be a number of pixels");
        double v = o[key].get<double>();
        if (!std::isfinite(v) || v < 1 || v > 16384) return bad(key, "must lie between 1 and 16384");
        out = static_cast<int>(std::lround(v));
        return {};
    };
    std::optional<int> width, height;
    for (auto [key, slot] : {std::pair{"width", &width}, std::pair{"height", &height},
                             std::pair{"minWidth", &c.min_width}, std::pair{"minHeight", &c.min_height}}) {
        if (auto r = dimension(key, *slot); !r) return std::move(r).take_error();
    }
    if (width) c.width = *width;
    if (height) c.height = *height;
    auto flag = [&](const char* key, bool& out) -> Result<void> {
        if (!o.contains(key) || o[key].is_null()) return {};
        if (!o[key].is_boolean()) return bad(key, "must be true or false");
        out = o[key].get<bool>();
        return {};
    };
    for (auto [key, slot] : {std::pair{"resizable", &c.resizable}, std::pair{"focus", &c.focus},
                             std::pair{"decorations", &c.decorations}, std::pair{"visible", &c.visible},
                             std::pair{"dragDropEnabled", &c.drag_drop_enabled},
                             std::pair{"zoomHotkeysEnabled", &c.zoom_hotkeys_enabled}}) {
        if (auto r = flag(key, *slot); !r) return std::move(r).take_error();
    }
    return c;
}

class WebviewPlugin final : public Plugin {
public:
    std::string name() const override { return "webview"; }

    bool invoke(const AppHandle& app, const std::string& command, Invocation& inv) override {
        Backend& backend = app.backend();
        if (command == "create_webview_window") {
            auto config = window_options(inv);
            inv.respond(config ? to_answer(backend.create_window(*config)) : Answer::failure(config.error()));
            return true;
        }
        if (command == "get_all_webviews") {
            Json list = Json::array();
            for (const auto& label : backend.window_labels()) list.push_back({{"label", label}, {"windowLabel", label}});
            inv.respond(Answer::value(std::move(list)));
            return true;
        }
        if (command != "set_webview_zoom" && command != "webview_position" && command != "webview_size" &&
            command != "internal_toggle_devtools") {
            return false;
        }
        auto label = target_label(inv);
        if (!label) {
            inv.respond(Answer::failure(label.error()));
            return true;
        }
        if (command == "set_webview_zoom") {
            // The factor as `value`, or as `scaleFactor` (the interface's zoom bridge).
            auto factor = args::number(inv, inv.args.contains("value") ? "value" : "scaleFactor");
            if (!factor) inv.respond(Answer::failure(factor.error()));
            else if (!std::isfinite(*factor) || *factor <= 0) {
                inv.respond(Answer::failure(args::invalid(inv, "value", "expected a positive zoom factor").text));
            } else inv.respond(to_answer(backend.set_zoom(*label, *factor)));
            return true;
        }
        if (command == "internal_toggle_devtools") {
            inv.respond(to_answer(backend.toggle_devtools(*label)));
            return true;
        }
        // One web view fills each window.
        auto state = backend.window_state(*label);
        if (!state) inv.respond(Answer::failure(state.error()));
        else if (command == "webview_position") inv.respond(Answer::value(position(0, 0)));
        else inv.respond(Answer::value(size(state->width, state->height)));
        return true;
    }
};

}  // namespace

std::unique_ptr<Plugin> make_window_plugin() { return std::make_unique<WindowPlugin>(); }
std::unique_ptr<Plugin> make_webview_plugin() { return std::make_unique<WebviewPlugin>(); }

}  // namespace vt::fw
