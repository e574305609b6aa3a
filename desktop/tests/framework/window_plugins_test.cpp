// The framework's window, web-view, app and event commands over the in-process backend.
#include <gtest/gtest.h>

#include "fake_backend.h"
#include "vt/fw/app.h"

using vt::fw::Answer;
using vt::fw::Json;

namespace {

// Runs an app on the fake backend without an event loop. The constructor configures and starts two
// windows, and the tests then send commands in the name of one of them and look at the backend for
// the effect.
struct WindowHarness {
    // Only observes the backend: its ownership moves into build, so this pointer must not be used
    // to delete it.
    vt::fw::FakeBackend* backend = nullptr;
    // Optional because the app can be made only in the constructor's body, once build has
    // returned.
    std::optional<vt::fw::App> app;
    // Labels in the order their windows were destroyed. The callback that fills this captures the
    // harness by address, so a harness copied or moved elsewhere would not receive them.
    std::vector<std::string> destroyed;

    WindowHarness() {
        auto b = std::make_unique<vt::fw::FakeBackend>();
        // Must be taken before b is moved into build, which leaves b null.
        backend = b.get();
        vt::fw::Context ctx;
        ctx.info = {"Test", "2.1.0", "com.example.test"};
        ctx.windows.push_back(vt::fw::WindowConfig{.label = "main", .title = "Main", .width = 1280, .height = 800});
        ctx.windows.push_back(
            vt::fw::WindowConfig{.label = "panel-s-notes", .title = "Notes", .width = 520, .height = 720});
        auto built = vt::fw::AppBuilder().paths(vt::fw::Paths{}).build(ctx, std::move(b));
        EXPECT_TRUE(built.ok());
        app.emplace(std::move(built.value()));
        // Returns after starting instead of blocking, which lets the test's own thread go on to
        // send commands.
        EXPECT_TRUE(app->start_without_loop([this](const vt::fw::AppHandle&, const vt::fw::RunEvent& e) {
                           if (e.kind == vt::fw::RunEventKind::WindowDestroyed) destroyed.push_back(e.window_label);
                       })
                        .ok());
    }
    // The label is the calling window, not the target. A command meant for another window names
    // that one in its args.
    Answer call(const std::string& label, const std::string& cmd, Json args = Json::object()) {
        return backend->invoke_and_wait(label, cmd, std::move(args));
    }
    Json value(const std::string& label, const std::string& cmd, Json args = Json::object()) {
        // A failed command marks the test as failed but does not stop it, so the caller still
        // receives the answer's json and goes on to compare it.
        Answer a = call(label, cmd, std::move(args));
        EXPECT_FALSE(a.is_error()) << cmd << ": " << a.error;
        return a.json;
    }
};

}  // namespace

// A query without a label argument answers for its caller, and one with a label for the window
// named: main reads "Main" for itself and "Notes" when it names panel-s-notes.
TEST(WindowCommands, QueriesAnswerForTheCallerOrTheNamedWindow) {
    WindowHarness h;
    struct Case {
        const char* caller;
        const char* command;
        Json args;
        Json expected;
    };
    // A plain list such as {"main", "panel-s-notes"} becomes a JSON array, while a list made up of
    // key and value pairs becomes an object.
    const Case cases[] = {
        {"main", "plugin:window|get_all_windows", {}, {"main", "panel-s-notes"}},
        {"main", "plugin:window|title", {}, "Main"},
        {"panel-s-notes", "plugin:window|title", {}, "Notes"},
        {"main", "plugin:window|title", {{"label", "panel-s-notes"}}, "Notes"},
        {"main", "plugin:window|inner_size", {}, {{"width", 1280}, {"height", 800}}},
        {"main", "plugin:window|outer_size", {}, {{"width", 1280}, {"height", 800}}},
        {"main", "plugin:window|inner_position", {}, {{"x", 0}, {"y", 0}}},
        {"main", "plugin:window|scale_factor", {}, 1.0},
        {"main", "plugin:window|is_maximized", {}, false},
        {"main", "plugin:window|is_minimized", {}, false},
        {"main", "plugin:window|is_decorated", {}, true},
        {"main", "plugin:window|is_resizable", {}, true},
        {"main", "plugin:window|is_maximizable", {}, true},
        {"main", "plugin:window|is_closable", {}, true},
        {"main", "plugin:window|is_always_on_top", {}, false},
        {"main", "plugin:window|theme", {}, "light"},
        {"main", "plugin:window|activity_name", {}, nullptr},
        {"main", "plugin:webview|webview_position", {}, {{"x", 0}, {"y", 0}}},
        {"panel-s-notes", "plugin:webview|webview_size", {}, {{"width", 520}, {"height", 720}}},
        {"main",
         "plugin:webview|get_all_webviews",
         {},
         Json::parse(
             R"([{"label":"main","windowLabel":"main"},{"label":"panel-s-notes","windowLabel":"panel-s-notes"}])")},
        {"main", "plugin:app|version", {}, "2.1.0"},
        {"main", "plugin:app|supports_multiple_windows", {}, true},
        {"main", "plugin:app|bundle_type", {}, nullptr},
    };
    for (const auto& c : cases) {
        // A row's {} leaves args null, so an empty object is sent in its place.
        Json args = c.args.is_null() ? Json::object() : c.args;
        EXPECT_EQ(h.value(c.caller, c.command, args), c.expected) << c.caller << " " << c.command << " " << args;
    }
    struct Refusal {
        const char* command;
        Json args;
        const char* error;
    };
    // The rows cover a label with no window, a label of the wrong type, and two setters that are
    // answered as unknown commands rather than as forbidden ones.
    const Refusal refusals[] = {
        {"plugin:window|is_maximized", {{"label", "panel-gone"}}, "no window with the label 'panel-gone'"},
        {"plugin:window|minimize", {{"label", 7}}, "Invalid argument `label` for command `plugin:window|minimize`: "},
        {"plugin:window|set_size", {}, "Command plugin:window|set_size not found"},
        {"plugin:webview|set_webview_position", {}, "Command plugin:webview|set_webview_position not found"},
    };
    for (const auto& r : refusals) {
        Answer a = h.call("main", r.command, r.args);
        EXPECT_TRUE(a.is_error()) << r.command;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The detail that follows "Invalid argument ...: " stays unchecked.
        EXPECT_EQ(a.error.rfind(r.error, 0), 0u) << r.command << ": " << a.error;
    }
}

TEST(WindowCommands, ControlsChangeTheWindowAndItsPageHearsTheResize) {
    WindowHarness h;
    std::vector<Json> resized;
    // Listening starts before the first toggle, so that the resize it causes is recorded as well.
    h.backend->listen("main", vt::fw::kWindowResizedEvent,
                      [&](const vt::fw::FakeEvent& e) { resized.push_back(e.payload); });
    EXPECT_FALSE(h.call("main", "plugin:window|toggle_maximize").is_error());
    EXPECT_EQ(h.value("main", "plugin:window|is_maximized"), true);
    EXPECT_EQ(h.value("main", "plugin:window|inner_size"), Json::parse(R"({"width":1920,"height":1080})"));
    // The internal command flips the same state as the public one, so this second toggle restores
    // the window to its configured 1280 by 800.
    EXPECT_FALSE(h.call("main", "plugin:window|internal_toggle_maximize").is_error());
    EXPECT_EQ(h.value("main", "plugin:window|is_maximized"), false);
    // One event for each toggle, in order, carrying the new size. The queries in between must add
    // none.
    EXPECT_EQ(resized, (std::vector<Json>{Json::parse(R"({"width":1920,"height":1080})"),
                                          Json::parse(R"({"width":1280,"height":800})")}));

    EXPECT_FALSE(h.call("main", "plugin:window|minimize").is_error());
    EXPECT_EQ(h.value("main", "plugin:window|is_minimized"), true);
    // The caller is the other window, so this also shows that focus goes to the window named and
    // not to the one asking.
    EXPECT_FALSE(h.call("panel-s-notes", "plugin:window|set_focus", {{"label", "main"}}).is_error());
    EXPECT_EQ(h.value("main", "plugin:window|is_minimized"), false) << "focusing brings a minimised window back";
    EXPECT_EQ(h.value("main", "plugin:window|is_focused"), true);

    // The zoom factor under either argument name; nonsense is refused and changes nothing.
    EXPECT_FALSE(h.call("main", "plugin:webview|set_webview_zoom", {{"value", 1.25}}).is_error());
    EXPECT_EQ(h.backend->window_state("main")->zoom, 1.25);
    EXPECT_FALSE(h.call("panel-s-notes", "plugin:webview|set_webview_zoom", {{"scaleFactor", 0.8}}).is_error());
    EXPECT_EQ(h.backend->window_state("panel-s-notes")->zoom, 0.8);
    // Zero, a negative number, text and a missing factor are each refused, and the 1.25 set above
    // must survive all four.
    for (Json bad : {Json{{"value", 0}}, Json{{"value", -1}}, Json{{"value", "big"}}, Json::object()}) {
        EXPECT_TRUE(h.call("main", "plugin:webview|set_webview_zoom", bad).is_error()) << bad;
    }
    EXPECT_EQ(h.backend->window_state("main")->zoom, 1.25);

    EXPECT_FALSE(h.call("main", "plugin:webview|internal_toggle_devtools").is_error());
    // The backend counts the toggles, so 1 shows that the command reached the right window exactly
    // once.
    EXPECT_EQ(h.backend->devtools_toggles("main"), 1);
}

TEST(WindowCommands, CloseLetsThePageHearTheRequestAndDestroyDoesNot) {
    WindowHarness h;
    std::vector<std::string> heard;
    h.backend->listen("panel-s-notes", vt::fw::kWindowCloseRequestedEvent, [&](const vt::fw::FakeEvent& e) {
        // Asking has_window inside the listener pins down the order: the page hears the request
        // while its window still exists.
        heard.push_back(e.window + " still open: " + (h.backend->has_window(e.window) ? "yes" : "no"));
    });
    // This listener only records and does not hold the close back, so the window is gone by the
    // time the call returns.
    EXPECT_FALSE(h.call("main", "plugin:window|close", {{"label", "panel-s-notes"}}).is_error());
    EXPECT_EQ(heard, (std::vector<std::string>{"panel-s-notes still open: yes"}));
    EXPECT_FALSE(h.backend->has_window("panel-s-notes"));

    // Stops the test on failure, since the steps below listen to this window and destroy it.
    ASSERT_FALSE(h.call("main", "plugin:webview|create_webview_window",
                        {{"options", {{"label", "panel-s-ai"}, {"url", "/popout/s/ai"}}}})
                     .is_error());
    h.backend->listen("panel-s-ai", vt::fw::kWindowCloseRequestedEvent,
                      [&](const vt::fw::FakeEvent&) { heard.push_back("ai"); });
    EXPECT_FALSE(h.call("panel-s-ai", "plugin:window|destroy").is_error());
    // The single entry is left from the close above. Had destroy sent a request, the second
    // listener would have added "ai".
    EXPECT_EQ(heard.size(), 1u) << "destroy closes without a close request";
    // Both ways of closing end in the same destroyed event, so code that cleans up after a window
    // can rely on it alone.
    EXPECT_EQ(h.destroyed, (std::vector<std::string>{"panel-s-notes", "panel-s-ai"}));
    // A label stops resolving once its window is destroyed, so a late close is an error and not a
    // silent success.
    EXPECT_EQ(h.call("main", "plugin:window|close", {{"label", "panel-s-ai"}}).error,
              "no window with the label 'panel-s-ai'");
}

// A window created by command may name only itself, while main, a configured one, may reach it.
// The pop-out tries eight commands on two targets, queries included, and all sixteen calls must
// end in the same message.
TEST(WindowCommands, APopOutActsOnlyOnItselfWhileTheConfiguredWindowsReachAll) {
    WindowHarness h;
    ASSERT_FALSE(h.call("main", "plugin:webview|create_webview_window",
                        {{"options", {{"label", "panel-s-ai"}, {"url", "/popout/s/ai"}}}})
                     .is_error());
    for (const char* command : {"plugin:window|destroy", "plugin:window|close", "plugin:window|set_focus",
                                "plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|title",
                                "plugin:webview|set_webview_zoom", "plugin:webview|webview_size"}) {
        for (const char* target : {"main", "panel-s-notes"}) {
            // The value is there for the zoom command, so that its refusal comes from the target
            // and not from a missing factor.
            Answer a = h.call("panel-s-ai", command, {{"label", target}, {"value", 1.5}});
            EXPECT_EQ(a.error, std::string("The window 'panel-s-ai' may act only on itself, not on '") + target + "'")
                << command;
        }
    }
    EXPECT_TRUE(h.backend->has_window("main"));
    EXPECT_TRUE(h.backend->has_window("panel-s-notes"));
    EXPECT_TRUE(h.destroyed.empty());

    // Naming itself gives the pop-out the same answer as naming no window, so the rule compares
    // labels and does not forbid the argument.
    EXPECT_EQ(h.value("panel-s-ai", "plugin:window|title", {{"label", "panel-s-ai"}}),
              h.value("panel-s-ai", "plugin:window|title"));
    EXPECT_FALSE(
        h.call("main", "plugin:webview|set_webview_zoom", {{"label", "panel-s-ai"}, {"value", 1.2}}).is_error());
    // Comes last because the pop-out no longer exists afterwards. It also shows that the limit
    // leaves a window free to destroy itself.
    EXPECT_FALSE(h.call("panel-s-ai", "plugin:window|destroy", {{"label", "panel-s-ai"}}).is_error());
    EXPECT_EQ(h.destroyed, (std::vector<std::string>{"panel-s-ai"}));
}

TEST(WebviewCommands, CreateWindowReadsItsOptions) {
    WindowHarness h;
    // The keys are in camelCase and arrive in snake_case fields of the configuration. An unknown
    // key such as extra must not fail the call.
    Json options = {{"label", "panel-s-transcript"},
                    {"url", "/popout/s/transcript"},
                    {"title", "Transcript — Week 3"},
                    {"width", 650.4},
                    {"height", 900},
                    {"minWidth", 450},
                    {"minHeight", 400},
                    {"resizable", true},
                    {"focus", false},
                    {"dragDropEnabled", false},
                    {"zoomHotkeysEnabled", false},
                    {"extra", "ignored"}};
    ASSERT_FALSE(h.call("main", "plugin:webview|create_webview_window", {{"options", options}}).is_error());
    auto c = h.backend->window_config("panel-s-transcript");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->url, "/popout/s/transcript");
    EXPECT_EQ(c->title, "Transcript — Week 3");
    // The requested 650.4 arrives as the whole number 650.
    EXPECT_EQ(c->width, 650);
    EXPECT_EQ(c->height, 900);
    EXPECT_EQ(c->min_width, 450);
    EXPECT_EQ(c->min_height, 400);
    EXPECT_FALSE(c->focus);
    EXPECT_FALSE(c->drag_drop_enabled);
    EXPECT_FALSE(c->zoom_hotkeys_enabled);
    // The options say nothing about decorations, so this is the default.
    EXPECT_TRUE(c->decorations) << "a pop-out has the system's title bar";

    // A label already in use is refused, rather than replacing the first window or bringing it
    // forward.
    EXPECT_EQ(h.call("main", "plugin:webview|create_webview_window", {{"options", options}}).error,
              "a window with the label 'panel-s-transcript' already exists");
    // Each row breaks one rule: options absent, options not an object, no label, no url, a
    // negative width, a huge height, and text where a boolean belongs. Where a label is given it
    // is panel-x, so the loop can see that no window was made.
    const Json bad[] = {
        Json::object(),
        {{"options", "panel"}},
        {{"options", {{"url", "/popout/s/x"}}}},
        {{"options", {{"label", "panel-x"}}}},
        {{"options", {{"label", "panel-x"}, {"url", "/x"}, {"width", -1}}}},
        {{"options", {{"label", "panel-x"}, {"url", "/x"}, {"height", 1e9}}}},
        {{"options", {{"label", "panel-x"}, {"url", "/x"}, {"focus", "yes"}}}},
    };
    for (const auto& args : bad) {
        Answer a = h.call("main", "plugin:webview|create_webview_window", args);
        EXPECT_TRUE(a.is_error()) << args;
        EXPECT_FALSE(h.backend->has_window("panel-x")) << args;
    }
}

TEST(MonitorCommands, ScreensByPositionAndForAWindow) {
    WindowHarness h;
    EXPECT_EQ(h.value("main", "plugin:window|available_monitors").size(), 2u);
    EXPECT_EQ(h.value("main", "plugin:window|primary_monitor")["name"], "FAKE-1");
    EXPECT_EQ(h.value("main", "plugin:window|current_monitor")["name"], "FAKE-1");
    // FAKE-2 begins at x 1920, so x 2000 lies 80 pixels inside it.
    Json second = h.value("main", "plugin:window|monitor_from_point", {{"x", 2000}, {"y", 10}});
    EXPECT_EQ(
        second,
        Json::parse(
            R"({"name":"FAKE-2","position":{"x":1920,"y":0},"size":{"width":1280,"height":1024},"scaleFactor":2.0})"));
    // A point on no screen is a valid question with the answer null, not an error.
    EXPECT_TRUE(h.value("main", "plugin:window|monitor_from_point", {{"x", -5}, {"y", -5}}).is_null());
    // A double this large cannot be converted to an integer with defined behaviour, so it has to
    // be sorted out before any such conversion.
    EXPECT_TRUE(h.value("main", "plugin:window|monitor_from_point", {{"x", 1e300}, {"y", 0}}).is_null());
    // A missing coordinate is an error, unlike a point that merely misses the screens.
    EXPECT_TRUE(h.call("main", "plugin:window|monitor_from_point", {{"x", 1}}).is_error());
    EXPECT_TRUE(h.call("main", "plugin:window|cursor_position").is_error()) << "the fake has no pointer";
}

TEST(EventCommands, ListenChecksTheNameAndAnswersANumber) {
    WindowHarness h;
    Json first = h.value("main", "plugin:event|listen", {{"event", "vt:popout-closed"}, {"handler", 3}});
    Json second = h.value("main", "plugin:event|listen", {{"event", "deep-link://new-url"}, {"handler", 4}});
    EXPECT_TRUE(first.is_number_unsigned());
    // Each registration gets its own number, which unlisten takes back as eventId to remove that
    // one.
    EXPECT_NE(first, second);
    EXPECT_TRUE(h.call("main", "plugin:event|listen", {{"event", "bad name!"}}).is_error());
    EXPECT_FALSE(
        h.call("main", "plugin:event|unlisten", {{"event", "vt:popout-closed"}, {"eventId", first}}).is_error());
    // The event name alone does not say which registration to drop, so a call without eventId
    // fails.
    EXPECT_TRUE(h.call("main", "plugin:event|unlisten", {{"event", "vt:popout-closed"}}).is_error());
}
