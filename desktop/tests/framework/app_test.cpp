/*
 * Runs apps built with AppBuilder over a fake backend and checks what pages and host code get to
 * see: command answers, events, channel messages, managed state, shut-down and restart. The
 * dispatch, event and channel tests share Harness, which starts the app without a main loop and
 * sends calls in as a page would. Emitted events wait in a queue until the backend is drained or a
 * call is waited for. The state and shut-down tests build their own apps, because the app's
 * lifetime is what they examine. The restart test runs a separate probe program, whose executable
 * gets replaced.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fake_backend.h"
#include "vt/fw/app.h"
#include "vt/fw/args.h"

using vt::fw::Answer;
using vt::fw::Json;

namespace {

struct Harness {
    // Only a view: the app owns the backend, so the pointer is good as long as `app` is.
    vt::fw::FakeBackend* backend = nullptr;
    // Optional because the app comes out of the builder in the constructor's body, after the
    // members have been set up.
    std::optional<vt::fw::App> app;

    explicit Harness(vt::fw::CommandTable commands, std::vector<std::string> labels = {"main"}) {
        auto b = std::make_unique<vt::fw::FakeBackend>();
        // Taken before the backend is moved into the builder, since `b` is empty after that.
        backend = b.get();
        vt::fw::Context ctx;
        ctx.info = {"Test", "1.0.0", "com.example.test"};
        for (auto& l : labels) ctx.windows.push_back(vt::fw::WindowConfig{.label = l});
        vt::fw::Paths paths;
        auto built = vt::fw::AppBuilder().commands(std::move(commands)).paths(paths).build(ctx, std::move(b));
        EXPECT_TRUE(built.ok());
        app.emplace(std::move(built.value()));
        // No thread runs a main loop, so tests decide when queued work is delivered by calling
        // drain.
        EXPECT_TRUE(app->start_without_loop().ok());
    }
    Answer call(const std::string& label, const std::string& cmd, Json args = Json::object()) {
        return backend->invoke_and_wait(label, cmd, std::move(args));
    }
};

}  // namespace

TEST(Dispatch, UnknownCommandIsNotFound) {
    Harness h({});
    auto a = h.call("main", "no_such_cmd");
    ASSERT_EQ(a.kind, Answer::Kind::Error);
    EXPECT_EQ(a.error, "Command no_such_cmd not found");
    // A command of an unknown plugin gets the same text as an unknown plain command, with the name
    // as it was sent.
    EXPECT_EQ(h.call("main", "plugin:nothing|x").error, "Command plugin:nothing|x not found");
}

TEST(Dispatch, BodiesThatThrowOrForgetToAnswerStillAnswer) {
    using vt::fw::Mode;
    // Covers throwing and forgetting in both modes, since a sync body and one on a worker can fail
    // at different places. The row `ok` is the control.
    Harness h({
        {"throws", Mode::Async,
         [](const vt::fw::AppHandle&, vt::fw::Invocation&) -> vt::fw::Reply {
             throw std::runtime_error("disk on fire");
         }},
        // Claims to answer later, then drops the responder.
        {"forgets", Mode::Sync, [](const vt::fw::AppHandle&, vt::fw::Invocation&) { return vt::fw::answered_later(); }},
        {"forgets_on_a_worker", Mode::Async,
         [](const vt::fw::AppHandle&, vt::fw::Invocation&) { return vt::fw::answered_later(); }},
        {"sync_throws", Mode::Sync,
         [](const vt::fw::AppHandle&, vt::fw::Invocation&) -> vt::fw::Reply { throw std::logic_error("bad state"); }},
        {"ok", Mode::Async, [](const vt::fw::AppHandle&, vt::fw::Invocation&) { return Answer::value(7); }},
    });
    EXPECT_EQ(h.call("main", "throws").error, "Command throws failed: disk on fire");
    // Dropping the responder unanswered has to produce an answer by itself; otherwise the page's
    // call would stay pending.
    EXPECT_EQ(h.call("main", "forgets").error, "Command forgets ended without an answer");
    EXPECT_EQ(h.call("main", "forgets_on_a_worker").error, "Command forgets_on_a_worker ended without an answer");
    EXPECT_EQ(h.call("main", "sync_throws").error, "Command sync_throws failed: bad state");
    // Called last, to show that the failures before it left dispatch and the workers in working
    // order.
    EXPECT_EQ(h.call("main", "ok").json, 7);
}

// A row's columns apply in order: the argument check, the window rule (answered in the row's
// refusal form when it has one), then the body, on the main thread or a worker.
TEST(Dispatch, RowsCheckArgumentsThenTheWindowRuleThenRunTheBody) {
    using vt::fw::Mode;
    // One body for all rows, so an answer of "ran" means that every check in front of it let the
    // call through.
    auto ran = [](const vt::fw::AppHandle&, vt::fw::Invocation&) { return Answer::value("ran"); };
    Harness h(
        {
            {"guarded", Mode::Sync, ran, vt::fw::main_window_only,
             vt::fw::reads({vt::fw::arg(vt::fw::args::boolean, "on")})},
            {"shaped",
             Mode::Async,
             ran,
             vt::fw::main_window_only,
             {},
             [](const vt::Error& e) {
                 // The row's refusal form wraps the window rule's text in an object; the rows
                 // without one answer with the plain text.
                 return Answer::structured_failure({{"kind", "failed"}, {"message", e.text}});
             }},
            {"anyone", Mode::Async, ran},
        },
        {"main", "panel-x"});
    const std::string refused = "This command may only be invoked from the 'main' window, not 'panel-x'.";
    struct Case {
        const char* label;
        const char* command;
        Json args;
        std::string expected;  // the error text, or "ran"
    };
    // The third case breaks both rules at once, a wrong argument from the wrong window. It expects
    // the argument's error, which proves that arguments are checked first.
    for (const Case& c : {
             Case{"main", "guarded", {{"on", true}}, "ran"},
             Case{"panel-x", "guarded", {{"on", true}}, refused},
             Case{"panel-x",
                  "guarded",
                  {{"on", "yes"}},
                  "Invalid argument `on` for command `guarded`: expected a boolean"},
             Case{"main", "guarded", Json::object(), "Missing required argument `on` for command `guarded`"},
             Case{"main", "shaped", Json::object(), "ran"},
             Case{"panel-x", "shaped", Json::object(), refused},
             Case{"panel-x", "anyone", Json::object(), "ran"},
         }) {
        auto a = h.call(c.label, c.command, c.args);
        SCOPED_TRACE(std::string(c.command) + " from " + c.label);
        if (c.expected == "ran") {
            EXPECT_EQ(a.json, "ran");
        } else if (std::string(c.command) == "shaped") {
            // A shaped refusal arrives as JSON with its own kind, so the text is looked for in
            // `message` and not in `error`.
            EXPECT_EQ(a.kind, Answer::Kind::StructuredError);
            EXPECT_EQ(a.json, (Json{{"kind", "failed"}, {"message", c.expected}}));
        } else {
            EXPECT_EQ(a.error, c.expected);
        }
    }
}

TEST(Dispatch, ArgumentReadersRefuseWithoutEchoingTheValue) {
    Harness h({{"read", vt::fw::Mode::Sync, [](const vt::fw::AppHandle&, vt::fw::Invocation& inv) {
                    return vt::fw::answer_of(vt::fw::args::u64(inv, "offset"));
                }}});
    struct Case {
        Json args;
        std::string expected;
    };
    // One text serves negative numbers, fractions and strings alike. It names the argument and the
    // expected form but not the value, which could be private.
    const std::string bad = "Invalid argument `offset` for command `read`: expected a non-negative whole number";
    // An empty expected text marks a call that succeeds. The largest 64-bit value must come back
    // exactly, which a detour through double would not allow. An explicit null counts as a missing
    // argument, not as a wrong one.
    for (const Case& c : {Case{{{"offset", 5}}, ""}, Case{{{"offset", -1}}, bad}, Case{{{"offset", 1.5}}, bad},
                          Case{{{"offset", "secret-123"}}, bad}, Case{{{"offset", 18446744073709551615ull}}, ""},
                          Case{Json::object(), "Missing required argument `offset` for command `read`"},
                          Case{{{"offset", nullptr}}, "Missing required argument `offset` for command `read`"}}) {
        auto a = h.call("main", "read", c.args);
        if (c.expected.empty()) {
            EXPECT_EQ(a.json, c.args["offset"]) << c.args.dump();
        } else {
            EXPECT_EQ(a.error, c.expected) << c.args.dump();
            // Guards the promise of the test's name even if the wording of the error is changed
            // later.
            EXPECT_EQ(a.error.find("secret"), std::string::npos);
        }
    }
}

TEST(Events, ToOneLabelOrToAll) {
    Harness h({}, {"main", "panel-x"});
    int main_seen = 0, panel_seen = 0;
    h.backend->listen("main", "ping", [&](const vt::fw::FakeEvent&) { ++main_seen; });
    h.backend->listen("panel-x", "ping", [&](const vt::fw::FakeEvent&) { ++panel_seen; });
    auto app = h.app->handle();
    app.emit_to("main", "ping", 1);
    // A listener called from inside emit_to could run page code in the middle of the host's own
    // work.
    EXPECT_EQ(main_seen, 0) << "emits only queue; delivery happens on the main loop";
    h.backend->drain();
    EXPECT_EQ(main_seen, 1);
    EXPECT_EQ(panel_seen, 0);
    // Sent to every window: main goes from 1 to 2 and panel-x from 0 to 1.
    app.emit("ping", 2);
    h.backend->drain();
    EXPECT_EQ(main_seen, 2);
    EXPECT_EQ(panel_seen, 1);
    // The page side emits through the framework's event commands.
    EXPECT_EQ(h.call("panel-x", "plugin:event|emit_to", {{"target", "main"}, {"event", "ping"}}).kind,
              Answer::Kind::Json);
    // No drain is needed here, because the event has been delivered by the time the waited call
    // returns.
    EXPECT_EQ(main_seen, 3);
    EXPECT_EQ(panel_seen, 1);
    // Event names from a page are checked; the space and the exclamation mark make this one
    // invalid.
    EXPECT_TRUE(h.call("main", "plugin:event|emit", {{"event", "bad name!"}}).is_error());
}

TEST(Channels, DeliverInOrderAndFailOnceThePageIsGone) {
    // Outlives the command, so the test can go on sending after the answer, as a long-running task
    // would.
    std::optional<vt::fw::Channel> kept;
    Harness h({{"stream", vt::fw::Mode::Sync, [&](const vt::fw::AppHandle&, vt::fw::Invocation& inv) {
                    auto ch = vt::fw::args::channel(inv, "onEvent");
                    // A missing or foreign channel id ends the command with the reader's own
                    // error, before anything is sent.
                    if (!ch) return vt::fw::failure_of(ch);
                    kept = *ch;
                    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ch->send_json(i).ok());
                    return Answer::null();
                }}});
    auto id = h.backend->open_channel("main");
    ASSERT_FALSE(h.call("main", "stream", {{"onEvent", {{"__vtChannel", id}}}}).is_error());
    // The five messages were sent before the command answered, so waiting for the answer is enough
    // to have them.
    auto msgs = h.backend->channel_messages(id);
    ASSERT_EQ(msgs.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(msgs[i].message.json, i);

    ASSERT_TRUE(kept->send_json(99).ok());  // queued before the reload: never delivered
    h.backend->reload("main");
    h.backend->drain();
    // Message 99 was accepted while the page was there, yet it must not reach the page that
    // replaced it, so the count stays at five.
    EXPECT_EQ(h.backend->channel_messages(id).size(), 5u);
    // Once the page is gone the sender is told so, which lets a long-running sender stop.
    EXPECT_FALSE(kept->send_json(100).ok());
    // A channel id the calling page does not own is refused.
    EXPECT_TRUE(h.call("main", "stream", {{"onEvent", {{"__vtChannel", id}}}}).is_error());
}

TEST(ManagedState, ByTypeAndDroppedLastFirst) {
    struct A {
        explicit A(std::vector<std::string>* l) : log(l) {}
        std::vector<std::string>* log;
        ~A() { log->push_back("A"); }
    };
    struct B {
        explicit B(std::vector<std::string>* l) : log(l) {}
        std::vector<std::string>* log;
        ~B() { log->push_back("B"); }
    };
    // Declared outside the block because both destructors write to it while the app is being
    // destroyed.
    std::vector<std::string> log;
    {
        // The test keeps no copies of the two shared pointers, so destroying the app is what runs
        // the destructors.
        auto built = vt::fw::AppBuilder()
                         .manage(std::make_shared<A>(&log))
                         .manage(std::make_shared<B>(&log))
                         .paths(vt::fw::Paths{})
                         .build(vt::fw::Context{}, std::make_unique<vt::fw::FakeBackend>());
        ASSERT_TRUE(built.ok());
        EXPECT_EQ(built->handle().state<A>()->log, &log);
        // Asking for a type that was not registered gives null and does not fail, so callers have
        // to check.
        EXPECT_EQ(built->handle().state<int>(), nullptr);
    }
    // Last registered goes first, so a state can still use those registered before it while it is
    // being destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"B", "A"}));
}

TEST(Shutdown, ABodyThatDoesNotEndIsLeftAfterTheExitWait) {
    using namespace std::chrono_literals;
    struct Held {
        std::atomic<bool> dropped{false};
    };
    auto held = std::make_shared<Held>();
    // `entered` tells the test that the body is running; `open` lets the body finish. Both are
    // guarded by `m` and announced through `cv`.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        bool entered = false;
    };
    // Shared, and captured by value in the body and the opener, so that the gate lives until the
    // last of them is done with it.
    auto gate = std::make_shared<Gate>();
    vt::fw::CommandTable commands = {
        {"stuck", vt::fw::Mode::Async,
         [gate](const vt::fw::AppHandle& app, vt::fw::Invocation&) {
             std::unique_lock<std::mutex> lock(gate->m);
             gate->entered = true;
             gate->cv.notify_all();
             gate->cv.wait(lock, [&] { return gate->open; });
             // The state the body uses is still there when it goes on after the exit.
             return Answer::value(app.state<Held>() != nullptr);
         }},
        {"quick", vt::fw::Mode::Async, [](const vt::fw::AppHandle&, vt::fw::Invocation&) { return Answer::null(); }},
    };
    auto backend = std::make_unique<vt::fw::FakeBackend>();
    auto* fake = backend.get();
    vt::fw::Context ctx;
    ctx.windows.push_back(vt::fw::WindowConfig{.label = "main"});
    auto built = vt::fw::AppBuilder()
                     .commands(std::move(commands))
                     .manage(held)
                     .exit_wait(50ms)
                     .paths(vt::fw::Paths{})
                     .build(ctx, std::move(backend));
    ASSERT_TRUE(built.ok());
    ASSERT_TRUE(built->start_without_loop().ok());
    EXPECT_TRUE(fake->invoke_and_wait("main", "quick").json.is_null());
    // Does not wait for the answer, which cannot come while the gate is shut.
    auto pending = fake->invoke("main", "stuck");
    {
        std::unique_lock<std::mutex> lock(gate->m);
        // Without this the shut-down could begin before a worker has picked up the command, and
        // there would be no stuck body to leave behind.
        gate->cv.wait(lock, [&] { return gate->entered; });
    }
    // A safety net only: without the exit wait, shut_down would return once this opens the gate.
    std::thread opener([gate] {
        // Far longer than the 50 ms exit wait, so a gate that is still shut when shut_down returns
        // proves that it did not wait for the body.
        std::this_thread::sleep_for(10s);
        std::lock_guard<std::mutex> lock(gate->m);
        gate->open = true;
        gate->cv.notify_all();
    });
    bool drained = built->shut_down();
    bool opened;
    {
        std::lock_guard<std::mutex> lock(gate->m);
        // Read before the flag is set below and under the same lock, so it tells whether the
        // opener had already been at work.
        opened = gate->open;
        gate->open = true;
        gate->cv.notify_all();
    }
    EXPECT_FALSE(opened) << "shut_down waited for the stuck body";
    // False reports that a body was still running when the wait ran out.
    EXPECT_FALSE(drained);
    // A thread that is still joinable when destroyed ends the process, so the test sits out the
    // rest of the ten seconds here.
    opener.join();
    pending.wait_for(2s);  // the body goes on to its end; where its answer goes is no concern
    // A shut-down with nothing running drains. The wait is generous, as a busy machine may take a
    // while to wind the workers down; with nothing to wait for it costs nothing.
    vt::fw::Context quiet;
    auto idle = vt::fw::AppBuilder()
                    .exit_wait(10s)
                    .paths(vt::fw::Paths{})
                    .build(quiet, std::make_unique<vt::fw::FakeBackend>());
    ASSERT_TRUE(idle.ok());
    EXPECT_TRUE(idle->shut_down());
}

TEST(ManagedStateDeathTest, SecondRegistrationOfOneTypeAborts) {
    // The statement runs in a child process, so the abort does not end the test run; the text is
    // matched against what the child wrote to stderr.
    EXPECT_DEATH(vt::fw::AppBuilder().manage(std::make_shared<int>(1)).manage(std::make_shared<int>(2)),
                 "already managed");
}

// An update renames the new executable over the running one; the restart must start that file,
// not the replaced one that the process still runs from.
TEST(Restart, StartsTheFileNowAtTheExecutablesPath) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // directories.
    auto dir = fs::temp_directory_path() / ("vt-restart-" + std::to_string(::getpid()));
    // Process ids are reused, so an old run may have left a directory of this name, and a stale
    // marker in it would make the test pass wrongly.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The probe works on a copy, because the file it runs from gets replaced and the built one
    // must stay as it is.
    fs::copy_file(VT_RESTART_PROBE, dir / "probe");
    // Stands for the updated executable. It writes "new" into the directory named by its first
    // argument, so the marker appears only if this file was started, and with the arguments passed
    // on.
    std::ofstream(dir / "replacement.sh") << "#!/bin/sh\necho new > \"$1/marker\"\n";
    // Made executable in advance, since a rename keeps the file's permissions.
    fs::permissions(dir / "replacement.sh", fs::perms(0755));
    ASSERT_EQ(std::system(((dir / "probe").string() + " " + dir.string()).c_str()), 0);
    std::ifstream marker(dir / "marker");
    std::string text;
    std::getline(marker, text);
    EXPECT_EQ(text, "new");
    fs::remove_all(dir);
}
