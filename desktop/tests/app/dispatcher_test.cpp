/*
 * Checks the host's command table and the answers that commands give to different windows. `rows`
 * holds the expected commands with their caller rule, mode and valid arguments, and the first two
 * tests compare the real table and the window guards with it. Two more pin the order of argument
 * check and guard, and some refusals that depend on state. The last test joins the app and plugin
 * commands, calls them from three windows and compares the joined text with a stored list. Tests
 * that may touch sign-in tokens put a vault in memory in place and reset it at their end.
 */
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "app_fixture.h"
#include "dispatcher.h"
#include "keychain.h"
#include "plugins/capabilities.h"

using vt::fw::Answer;
using vt::fw::Json;

namespace {

// Which labels a command accepts: `Main` is exactly "main", `Panel` a label that begins with
// "panel-", `MainOrPanel` either of these. `Any` means that the main-window guard text must not
// appear, though the command may still fail for other reasons.
enum class Caller { Main, Any, Panel, MainOrPanel };

struct Row {
    const char* name;
    Caller caller;
    app_lib::Mode mode;
    Json args;
};

// Also sent by the stub-engine test, which needs a start that gets past the argument readers, so
// these values must stay valid.
const Json kOptions = {{"recordingId", "rec-1"},
                       {"sourceId", "monitor-1"},
                       {"systemAudio", false},
                       {"micDeviceUid", nullptr},
                       {"quality", "balanced"}};

// Every command of the host with its window rule, mode and a set of valid arguments.
std::vector<Row> rows() {
    using app_lib::Mode;
    // A new host command needs a row here, or the table test fails. The arguments must satisfy the
    // readers, since the window test takes any error text with the word "argument" for a failure.
    // The preview channel of `start_screen_recording` is left out because it has to be opened on a
    // running fixture for the calling window.
    return {
        {"start_screen_recording", Caller::Main, Mode::Async, {{"options", kOptions}}},
        {"pause_screen_recording", Caller::Main, Mode::Async, {}},
        {"resume_screen_recording", Caller::Main, Mode::Async, {}},
        {"finish_screen_recording", Caller::Main, Mode::Async, {}},
        {"cancel_screen_recording", Caller::Main, Mode::Async, {}},
        {"screen_recording_active", Caller::Main, Mode::Async, {}},
        {"screen_recording_elapsed_ms", Caller::Main, Mode::Async, {}},
        {"acknowledge_preview_frame", Caller::Main, Mode::Async, {}},
        {"set_screen_recording_preview_enabled", Caller::Main, Mode::Async, {{"enabled", true}}},
        {"list_audio_input_devices", Caller::Main, Mode::Async, {}},
        {"list_recording_files", Caller::Main, Mode::Async, {}},
        {"read_recording_chunk", Caller::Main, Mode::Async, {{"recordingId", "rec-1"}, {"offset", 0}, {"length", 4}}},
        {"probe_recording", Caller::Main, Mode::Async, {{"recordingId", "rec-1"}, {"skipDuration", true}}},
        {"delete_recording_file", Caller::Main, Mode::Async, {{"recordingId", "rec-1"}}},
        {"delete_all_recording_files", Caller::Main, Mode::Async, {}},
        {"sweep_stale_recordings", Caller::Main, Mode::Async, {{"keepRecordingIds", Json::array()}}},
        {"list_capture_sources", Caller::Main, Mode::Async, {}},
        {"start_system_audio", Caller::Any, Mode::Sync, {}},
        {"stop_system_audio", Caller::Any, Mode::Sync, {}},
        {"open_screen_recording_settings", Caller::Any, Mode::Sync, {}},
        {"system_audio_permission_granted", Caller::Any, Mode::Sync, {}},
        {"clear_log_files", Caller::Main, Mode::Async, {}},
        {"popout_emit", Caller::Panel, Mode::Sync, {{"event", "vt:seek-request"}, {"payload", Json::object()}}},
        {"check_for_update", Caller::Main, Mode::Async, {}},
        {"install_update", Caller::Main, Mode::Async, {}},
        {"set_recording_active", Caller::Main, Mode::Sync, {{"active", false}}},
        {"store_auth_tokens", Caller::MainOrPanel, Mode::Async, {{"accessToken", "a"}, {"refreshToken", "r"}}},
        {"load_auth_tokens", Caller::MainOrPanel, Mode::Async, {}},
        {"clear_auth_tokens", Caller::MainOrPanel, Mode::Async, {}},
    };
}

// The tests compare this text as a whole, so it must match the host's wording exactly, quotes and
// full stop included.
std::string guard_text(const std::string& label) {
    return "This command may only be invoked from the 'main' window, not '" + label + "'.";
}

// Keeps the keychain rows off the user's keyring (and off a keyring prompt that would wait for
// someone at a virtual display).
struct MemoryVault : app_lib::keychain::TokenVault {
    // Empty until `store`. Loading from an empty vault is a success with no pair, and clearing an
    // empty one succeeds too.
    std::optional<app_lib::keychain::TokenPair> pair;
    vt::Result<void> store(const app_lib::keychain::TokenPair& p) override {
        pair = p;
        return {};
    }
    vt::Result<std::optional<app_lib::keychain::TokenPair>> load() override { return pair; }
    vt::Result<void> clear() override {
        pair.reset();
        return {};
    }
};

// Gives an empty text for successful answers, which therefore never equals the guard text.
// Structured errors carry their text in "message"; one without it also gives an empty text.
std::string text_of(const Answer& a) {
    if (a.kind == Answer::Kind::Error) return a.error;
    if (a.kind == Answer::Kind::StructuredError) return a.json.value("message", "");
    return "";
}

}  // namespace

// Comparing the two sets finds a command missing on either side. A set would swallow a name that
// the table holds twice, so the result of `insert` is checked as well. Modes are compared in
// passing for the names found in both.
TEST(Dispatcher, TableHoldsExactlyTheHostCommandsWithTheirModes) {
    std::set<std::string> expected, actual;
    for (const auto& r : rows()) expected.insert(r.name);
    for (const auto& c : app_lib::command_table()) {
        EXPECT_TRUE(actual.insert(c.name).second) << "duplicate " << c.name;
        for (const auto& r : rows()) {
            if (c.name == r.name) {
                EXPECT_EQ(c.mode, r.mode) << c.name;
            }
        }
    }
    EXPECT_EQ(actual, expected);
}

// Calls each command with valid arguments from five labels, so that a refusal can only come from
// the window rule or from the command's own state. "Main" and "main2" show that the label must
// match exactly: neither other case nor a longer name with the same beginning passes.
TEST(Dispatcher, WindowRulesPerCallerLabel) {
    vt_test::AppFixture f({"panel-s1-notes", "other"});
    // The vault is set through a free function and not through the fixture, so it would outlive
    // `f`. The last line of the test therefore resets it.
    app_lib::keychain::use_vault(std::make_shared<MemoryVault>());
    for (const auto& row : rows()) {
        for (std::string label : {"panel-s1-notes", "main", "other", "Main", "main2"}) {
            Json args = row.args;
            if (std::string(row.name) == "start_screen_recording") {
                // The channel is opened for the label that makes the call, so each call gets its
                // own.
                args["preview"] = {{"__vtChannel", f.backend->open_channel(label)}};
            }
            Answer a = f.call(label, row.name, args);
            std::string text = text_of(a);
            SCOPED_TRACE(std::string(row.name) + " from " + label + " -> " + text);
            // The readers' refusals begin with "Invalid argument", so the absence of that word
            // shows that the call got past them. The guard texts must not contain it either.
            EXPECT_EQ(text.find("argument"), std::string::npos) << "valid arguments must pass the readers";
            bool guarded = text == guard_text(label);
            switch (row.caller) {
                case Caller::Main:
                    // From "main" any other answer will do, including an error such as the one for
                    // a missing recording; from the other four labels it must be the guard text.
                    EXPECT_EQ(guarded, label != "main");
                    // This command reports its errors as an object, so the guard's refusal also
                    // arrives in that form, with the text under "message" and the kind "failed".
                    if (std::string(row.name) == "start_screen_recording" && label != "main") {
                        EXPECT_EQ(a.kind, Answer::Kind::StructuredError);
                        EXPECT_EQ(a.json.value("kind", ""), "failed");
                    }
                    break;
                case Caller::Any: EXPECT_FALSE(guarded) << "these commands have their own caller rules"; break;
                case Caller::Panel:
                    // `rfind` with position 0 tests only the beginning: it gives 0 for
                    // "panel-s1-notes" and `npos` for "main". So even the main window is refused
                    // here.
                    EXPECT_EQ(a.is_error(), label.rfind("panel-", 0) != 0);
                    if (a.is_error()) {
                        EXPECT_EQ(text, "popout_emit rejected: caller '" + label + "' is not a pop-out window");
                    }
                    break;
                case Caller::MainOrPanel:
                    // Stricter than the `Main` case: an allowed caller must get no error at all,
                    // which the vault in memory makes possible without a keyring.
                    EXPECT_EQ(a.is_error(), label != "main" && label.rfind("panel-", 0) != 0);
                    if (a.is_error()) {
                        EXPECT_EQ(text,
                                  "The sign-in tokens may only be used from the 'main' window or a pop-out "
                                  "window, not '" +
                                      label + "'.");
                    }
                    break;
            }
        }
    }
    app_lib::keychain::use_vault(nullptr);
}

// The calls come from a window that the guard would refuse. An answer that names the argument
// instead of the window shows that the readers run first.
TEST(Dispatcher, ArgumentsAreCheckedBeforeTheGuard) {
    vt_test::AppFixture f({"panel-s1-notes"});
    auto a = f.call("panel-s1-notes", "set_screen_recording_preview_enabled", {{"enabled", "yes"}});
    EXPECT_EQ(a.error,
              "Invalid argument `enabled` for command `set_screen_recording_preview_enabled`: expected a boolean");
    // Only the beginning of the text is compared. The offset of -1 is a number but below the
    // allowed range, so the type alone does not satisfy the reader.
    EXPECT_EQ(f.call("panel-s1-notes", "read_recording_chunk", {{"recordingId", "x"}, {"offset", -1}, {"length", 1}})
                  .error.rfind("Invalid argument `offset`", 0),
              0u);
}

// The steps build on each other within one app: the failed start must leave no recording behind,
// and the flag set by `set_recording_active` must last until the end of the test.
TEST(Dispatcher, StubEngineAndUpdateRefusals) {
    app_lib::BuildOptions granted;
    granted.recorder.screen_capture_access = [] { return true; };  // no display needed
    vt_test::AppFixture f({"panel-s1-notes"}, granted);
    EXPECT_EQ(f.call("panel-s1-notes", "system_audio_permission_granted").kind, Answer::Kind::Json);
    EXPECT_TRUE(f.call("main", "system_audio_permission_granted").json.is_boolean());

    Json start = {{"options", kOptions}, {"preview", {{"__vtChannel", f.backend->open_channel("main")}}}};
    // With the access check answered by the override above, the start gets as far as the stub
    // engine, whose failure comes back as a structured error.
    Answer a = f.call("main", "start_screen_recording", start);
    EXPECT_EQ(a.kind, Answer::Kind::StructuredError);
    EXPECT_EQ(a.json, (Json{{"kind", "failed"}, {"message", "Failed to start native capture"}}));

    // Also shows that the failed start was not kept as an active recording.
    EXPECT_EQ(f.call("main", "pause_screen_recording").error, "No screen recording is active");
    // The same call is refused for two reasons in turn. At first there is no update to install;
    // once the flag is set the recording is named instead, although there is still no update. So
    // the recording is checked first.
    EXPECT_EQ(f.call("main", "install_update").error, "No update to install. Check for one first.");
    EXPECT_TRUE(f.call("main", "set_recording_active", {{"active", true}}).json.is_null());
    EXPECT_EQ(f.call("main", "install_update").error, "A recording is in progress. Finish it before updating.");
    EXPECT_EQ(f.call("panel-s1-notes", "set_recording_active", {{"active", false}}).error,
              guard_text("panel-s1-notes"));
    EXPECT_EQ(f.call("main", "install_update").error, "A recording is in progress. Finish it before updating.")
        << "a refused caller must not have cleared the flag";
}

namespace {

// The commands the plugins answer today, by plugin.
std::vector<std::string> plugin_commands() {
    // The names are put together in the form the dispatcher receives: `add("store", {"load"})`
    // gives "plugin:store|load". The list is kept by hand, and the test below adds the granted
    // commands to it.
    std::vector<std::string> out;
    auto add = [&](const std::string& plugin, std::initializer_list<const char*> names) {
        for (const char* n : names) out.push_back("plugin:" + plugin + "|" + n);
    };
    add("event", {"emit", "emit_to", "listen", "unlisten"});
    add("app", {"name", "version", "identifier", "framework_version", "supports_multiple_windows", "bundle_type",
                "register_listener", "remove_listener"});
    add("window", {"get_all_windows",
                   "available_monitors",
                   "primary_monitor",
                   "monitor_from_point",
                   "cursor_position",
                   "activity_name",
                   "scene_identifier",
                   "close",
                   "destroy",
                   "minimize",
                   "set_focus",
                   "start_dragging",
                   "toggle_maximize",
                   "internal_toggle_maximize",
                   "current_monitor",
                   "inner_position",
                   "outer_position",
                   "inner_size",
                   "outer_size",
                   "scale_factor",
                   "title",
                   "theme",
                   "is_always_on_top",
                   "is_closable",
                   "is_decorated",
                   "is_enabled",
                   "is_focused",
                   "is_fullscreen",
                   "is_maximizable",
                   "is_maximized",
                   "is_minimizable",
                   "is_minimized",
                   "is_resizable",
                   "is_visible"});
    add("webview", {"create_webview_window", "get_all_webviews", "set_webview_zoom", "webview_position", "webview_size",
                    "internal_toggle_devtools"});
    add("deep-link", {"get_current"});
    add("opener", {"open_url", "reveal_item_in_dir"});
    add("store", {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys", "values", "entries",
                  "length", "reload", "save"});
    add("dialog", {"message", "open", "save"});
    add("fs", {"write_file", "open", "write"});
    add("path", {"resolve_directory", "resolve", "join", "normalize", "dirname", "extname", "basename", "is_absolute"});
    add("resources", {"close"});
    return out;
}

// Makes the part of a stored line after the arrow. Bytes are shown by their number only, so a
// change of content with the same length goes unnoticed. JSON is dumped without indentation and so
// stays on one line.
std::string described(const Answer& a) {
    switch (a.kind) {
        case Answer::Kind::Json: return "value " + a.json.dump();
        case Answer::Kind::Bytes: return "bytes " + std::to_string(a.raw_bytes().size());
        case Answer::Kind::Error: return "error " + a.error;
        case Answer::Kind::StructuredError: return "structured " + a.json.dump();
    }
    return "?";
}

// A file that cannot be opened gives an empty string, so a missing list of answers shows up as a
// difference.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spit(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The search goes on behind the inserted text, so `to` may contain `from` without an endless loop:
// replacing "a" by "aa" in "aXa" gives "aaXaa". An empty `from`, which would match everywhere,
// leaves the text unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

// Every command the host knows or grants, app and plugin alike, plus names it does not know,
// called from the main window, a pop-out and any other window: each answer is the listed one.
TEST(Dispatcher, EveryCommandAnswersAsListedFromEachWindow) {
    // The set merges names that come from several sources and sorts them, which fixes the order of
    // the lines. The four names here are an unknown app command, an unknown plugin, an unknown
    // command of a known plugin, and a plugin name without a command.
    std::set<std::string> names = {"no_such_command", "plugin:nosuch|name", "plugin:store|nosuch", "plugin:app"};
    for (const auto& c : app_lib::command_table()) names.insert(c.name);
    for (const auto& c : plugin_commands()) names.insert(c);
    const auto& granted = app_lib::capabilities::embedded();
    ASSERT_TRUE(granted.ok()) << granted.error();
    // Adds what the capabilities grant, so a granted command that both lists lack still gets its
    // lines.
    for (const auto& [key, grants] : granted->commands()) names.insert(key);
    // Its answer follows whether the display accepts a connection at that moment; the test
    // above checks that it has no window rule.
    names.erase("system_audio_permission_granted");

    std::map<std::string, Json> args;
    // Starts from the valid arguments of the app commands; the plugin commands follow. A name
    // without an entry is called with an empty object.
    for (const auto& r : rows()) args[r.name] = r.args;
    // Arguments that reach the plugins' bodies, where they have no effect outside the fixture.
    // Valid options would open a real dialog, and a valid link a browser: those stop before.
    args["plugin:dialog|open"] = args["plugin:dialog|save"] = {{"title", 5}};
    args["plugin:opener|reveal_item_in_dir"] = {{"path", "relative/file"}};
    args["plugin:event|emit"] = args["plugin:event|listen"] = {{"event", "ping"}};
    args["plugin:event|emit_to"] = {{"target", "main"}, {"event", "ping"}};
    args["plugin:event|unlisten"] = {{"event", "ping"}, {"eventId", 1}};
    for (const char* c : {"basename", "dirname", "extname", "normalize", "is_absolute"}) {
        args[std::string("plugin:path|") + c] = {{"path", "/a/./b.txt"}, {"ext", "txt"}};
    }
    args["plugin:path|join"] = args["plugin:path|resolve"] = {{"paths", {"/a", "b", "../c"}}};
    args["plugin:path|resolve_directory"] = {{"directory", "appData"}, {"path", "x"}};
    // One set of arguments serves all store commands; it names a path, a key and a value whether
    // or not a command needs them.
    for (const char* c : {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys", "values",
                          "entries", "length", "reload", "save"}) {
        args[std::string("plugin:store|") + c] = {{"path", "answers.json"}, {"key", "k"}, {"value", 1}};
    }
    args["plugin:resources|close"] = {{"rid", 99}};
    // No file can be created in /proc, so even a write that passes the plugin's own checks leaves
    // nothing on the disk.
    args["plugin:fs|write_file"] = {{"path", "/proc/vt-never"}, {"data", {1}}};
    args["plugin:fs|open"] = {{"path", "/proc/vt-never"}, {"options", {{"write", true}}}};
    args["plugin:fs|write"] = {{"rid", 99}, {"data", {1}}};
    args["plugin:window|monitor_from_point"] = {{"x", 0}, {"y", 0}};
    args["plugin:webview|set_webview_zoom"] = {{"value", 1.5}};
    args["plugin:webview|create_webview_window"] = {{"options", {{"label", "panel-new"}, {"url", "/x"}}}};

    std::string actual;
    for (const auto& name : names) {
        // A fresh application per command: window commands close and destroy their windows.
        vt_test::AppFixture f({"panel-x", "other"});
        // A new vault for each command, so tokens stored by `store_auth_tokens` cannot turn up in
        // the answers of another command.
        app_lib::keychain::use_vault(std::make_shared<MemoryVault>());
        // The three calls share one app, so an answer can depend on what the earlier callers did,
        // for instance after "main" has closed a window or set a store value. Another order of
        // labels can change the stored list.
        for (std::string label : {"main", "panel-x", "other"}) {
            Json a = args.count(name) ? args[name] : Json::object();
            if (name == "start_screen_recording") a["preview"] = {{"__vtChannel", f.backend->open_channel(label)}};
            // The folder's name holds the process id and a random number and differs between runs.
            // With the replacement, "/tmp/vt-app-4711-99/data" is recorded as "<root>/data" and
            // stays comparable.
            actual += label + " " + name + " -> " +
                      replaced(described(f.call(label, name, a)), f.root.string(), "<root>") + "\n";
        }
        app_lib::keychain::use_vault(nullptr);
    }
    std::string expected = slurp(VT_COMMAND_ANSWERS);
    // The texts are compared as a whole and the actual one is written out, so a diff tool can show
    // the lines that changed. After an intended change the written file can take the place of the
    // stored list.
    if (actual != expected) {
        spit("command_answers.actual.txt", actual);
        ADD_FAILURE() << "The answers differ from " << VT_COMMAND_ANSWERS
                      << "; they were written to command_answers.actual.txt in the test's folder";
    }
}
