// The capability tables: the resolved table against its checked-in listing, and the window rules
// through the real application.
#include <gtest/gtest.h>

#include <sstream>

#include "plugin_fixture.h"
#include "plugins/capabilities.h"

using app_lib::capabilities::embedded;
using app_lib::capabilities::Table;

namespace {

std::string without_comments(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        // Only a # in the first column starts a comment. An indented one stays in the text and
        // takes part in the comparison.
        if (!line.empty() && line[0] == '#') continue;
        // Puts back the newline getline removed, and so also adds one to a last line that lacked
        // it.
        out += line + "\n";
    }
    return out;
}

// Skips the 7 characters of "plugin:" and cuts at the bar. For "plugin:window|title" the bar is at
// 13, so substr(7, 6) gives "window" and substr(14) gives "title". The key must contain a bar.
std::pair<std::string, std::string> split_key(const std::string& key) {
    auto bar = key.find('|');
    return {key.substr(7, bar - 7), key.substr(bar + 1)};
}

}  // namespace

TEST(CapabilityTable, MatchesTheCheckedInListing) {
    const auto& table = embedded();
    // The table comes wrapped in a result, and stopping here keeps the lines below from reaching
    // into a failed one.
    ASSERT_TRUE(table.ok()) << table.error();
    std::string actual = table->listing();
    // Comments are stripped from the checked-in side only; the generated listing is compared
    // exactly as it comes, order included.
    if (without_comments(vt_test::slurp(VT_RESOLVED_LISTING)) != actual) {
        vt_test::spit("resolved.actual.txt", actual);
        ADD_FAILURE() << "The resolved capabilities differ from " << VT_RESOLVED_LISTING
                      << "; the resolved table was written to resolved.actual.txt in the test's folder:\n"
                      << actual;
    }
}

TEST(CapabilityTable, GrantsSplitBetweenMainAndPanels) {
    const auto& table = embedded();
    ASSERT_TRUE(table.ok()) << table.error();
    int both = 0, main_only = 0, panel_only = 0;
    for (const auto& [key, grants] : table->commands()) {
        auto [plugin, command] = split_key(key);
        bool main = table->check("main", plugin, command).ok();
        bool panel = table->check("panel-s1-notes", plugin, command).ok();
        // The bools add as 0 or 1 and a command falls into at most one of the three groups. Since
        // 107 + 15 + 1 is 123, the size of the table, no command is listed without a grant to main
        // or this panel.
        both += main && panel;
        main_only += main && !panel;
        panel_only += panel && !main;
        EXPECT_FALSE(table->check("other", plugin, command).ok()) << key;
        // Near misses of the real labels: mainx would pass if main were matched as a prefix, and
        // xpanel-1 if the panel pattern could match in the middle.
        EXPECT_FALSE(table->check("mainx", plugin, command).ok()) << key;
        EXPECT_FALSE(table->check("xpanel-1", plugin, command).ok()) << key;
    }
    EXPECT_EQ(table->commands().size(), 123u);
    EXPECT_EQ(both, 107);
    EXPECT_EQ(main_only, 15);
    EXPECT_EQ(panel_only, 1);
    // What the interface relies on: pop-outs zoom, use the store and close themselves, but open
    // no windows, send no events and do not move or minimise; the title bar reads its state.
    EXPECT_TRUE(table->check("panel-x", "webview", "set_webview_zoom").ok());
    EXPECT_TRUE(table->check("panel-x", "window", "destroy").ok());
    // Refused to main although a panel has it, which is the case panel_only counts.
    EXPECT_FALSE(table->check("main", "window", "destroy").ok());
    for (const char* cmd : {"create_webview_window"}) EXPECT_FALSE(table->check("panel-x", "webview", cmd).ok());
    for (const char* cmd : {"minimize", "start_dragging", "toggle_maximize"}) {
        EXPECT_FALSE(table->check("panel-x", "window", cmd).ok()) << cmd;
    }
    for (const char* cmd : {"is_maximized", "is_decorated", "start_dragging", "toggle_maximize", "minimize"}) {
        EXPECT_TRUE(table->check("main", "window", cmd).ok()) << cmd;
    }
    // Being able to toggle does not include the direct setters: main may call toggle_maximize but
    // not maximize.
    for (const char* cmd : {"set_size", "set_position", "hide", "show", "set_title", "maximize"}) {
        EXPECT_FALSE(table->check("main", "window", cmd).ok()) << cmd;
    }

    // Scopes: the three write commands carry the export folders; the opener its URL schemes.
    for (const char* cmd : {"write_file", "open", "write"}) {
        auto scopes = table->scopes_for("main", "fs", cmd);
        // Stops before scopes[0] is read, which would be undefined on an empty list.
        ASSERT_EQ(scopes.size(), 1u) << cmd;
        EXPECT_EQ(scopes[0]->allow.size(), 3u);
        // A panel has no grant for these commands, and so gets an empty list of scopes rather than
        // main's folders.
        EXPECT_TRUE(table->scopes_for("panel-x", "fs", cmd).empty());
    }
    ASSERT_NE(table->global_scope("opener"), nullptr);
    EXPECT_EQ(table->global_scope("opener")->allow.size(), 4u);
}

// The catalogue knows only command a, so x:default resolves to allow-a but x:allow-b has nothing
// behind it. One unknown name must fail the whole table and be named in the error, not be dropped
// while the rest loads.
TEST(CapabilityTable, AnUnknownPermissionFailsTheWholeTable) {
    const std::pair<std::string_view, std::string_view> files[] = {
        {"cat.json", R"({"catalogues": {"x": {"plugin": "x", "commands": ["a"], "sets": {"default": ["allow-a"]}}}})"},
        {"cap.json", R"({"windows": ["main"], "permissions": ["x:default", "x:allow-b"]})"},
    };
    auto table = Table::resolve(files);
    ASSERT_FALSE(table.ok());
    EXPECT_NE(table.error().find("unknown permission x:allow-b"), std::string::npos) << table.error();
}

// Sends the calls through the running application instead of asking the table, which shows that
// the table is consulted on the way to a command. All rows share one fixture, so what a call
// changes is still there for the next.
TEST(CapabilityTable, WindowRulesThroughTheApplication) {
    vt_test::PluginFixture f;
    struct Case {
        const char* label;
        const char* command;
        bool allowed;
    };
    // "allowed" means the call got past the table (it may still fail on its arguments).
    const Case cases[] = {
        {"main", "plugin:event|emit", true},
        {"panel-x", "plugin:event|emit", false},
        {"panel-x", "plugin:event|emit_to", false},
        {"panel-x", "plugin:store|load", true},
        {"panel-x", "plugin:fs|write_file", false},
        {"panel-x", "plugin:dialog|save", false},
        {"panel-x", "plugin:opener|open_url", false},
        {"panel-x", "plugin:deep-link|get_current", false},
        {"main", "plugin:fs|read_file", false},
        {"main", "plugin:fs|read_text_file", false},
        {"main", "plugin:opener|open_path", false},
        {"main", "plugin:updater|check", false},
        {"main", "plugin:deep-link|register", false},
        {"other", "plugin:app|version", false},
        {"other", "plugin:store|load", false},
        {"other", "plugin:path|join", false},
        {"other", "plugin:resources|close", false},
        {"main", "plugin:window|is_maximized", true},
        {"main", "plugin:window|is_decorated", true},
        {"main", "plugin:window|destroy", false},
        {"main", "plugin:window|set_size", false},
        {"main", "plugin:window|hide", false},
        {"main", "plugin:webview|set_webview_size", false},
        {"panel-x", "plugin:webview|set_webview_zoom", true},
        {"panel-x", "plugin:window|is_maximized", true},
        {"panel-x", "plugin:window|minimize", false},
        {"panel-x", "plugin:window|start_dragging", false},
        {"panel-x", "plugin:window|toggle_maximize", false},
        {"panel-x", "plugin:webview|create_webview_window", false},
        {"other", "plugin:webview|set_webview_zoom", false},
        {"other", "plugin:window|get_all_windows", false},
        {"panel-x", "plugin:window|destroy", true},  // last: the panel closes itself
    };
    for (const auto& c : cases) {
        // Counted afresh for each row, because allowed calls may add events of their own.
        auto before = f.app->backend->events().size();
        // Every command gets the same arguments, chosen to suit emit. That is enough, since only
        // the ending of the error decides whether a call counts as refused.
        auto a = f.call(c.label, c.command, {{"event", "x"}, {"payload", 1}});
        bool refused = a.is_error() && vt_test::ends_with(a.error, " not allowed by ACL");
        EXPECT_EQ(!refused, c.allowed) << c.label << " " << c.command << ": " << a.error;
        if (refused) {
            EXPECT_EQ(f.app->backend->events().size(), before) << "a refused call does nothing";
        }
    }
    // The loop checks just the ending; this compares the whole message, which begins with the
    // command's full name.
    EXPECT_EQ(f.call("panel-x", "plugin:event|emit", {{"event", "y"}}).error, "plugin:event|emit not allowed by ACL");
    // The application's own commands stand outside the table.
    EXPECT_FALSE(vt_test::ends_with(f.call("other", "load_auth_tokens").error, "not allowed by ACL"));
}
