// Closing windows on the real backend: a page that listens for the close request finishes its
// work before its window goes, a page that does not closes at once, and a page that hangs
// cannot keep its window open. Also the window and web-view commands answered by real windows.
#include <atomic>
#include <mutex>
#include <tuple>

#include "live_host.h"
#include "webview_fixture_assets.h"

using vt::fw::Json;
using vt_test::LiveHost;
using namespace std::chrono_literals;

namespace {

// The windows the run reported destroyed, in order, and whether anything but the scenario's
// end asked the application to exit.
struct DestroyedWindows {
    // Guards `labels` and `exit_requested`, which the handler writes during the run and the tests
    // read once it is over.
    std::mutex mutex;
    std::vector<std::string> labels;
    bool exit_requested = false;
    // Atomic because the scenario sets it without taking `mutex`, while the handler reads it from
    // inside an event.
    std::atomic<bool> scenario_over{false};

    // The returned handler captures `this`, so the struct must outlive the run it is passed to;
    // the tests declare it as a local before calling `run`.
    vt::fw::RunEventHandler handler() {
        return [this](const vt::fw::AppHandle&, const vt::fw::RunEvent& e) {
            std::lock_guard<std::mutex> lock(mutex);
            if (e.kind == vt::fw::RunEventKind::WindowDestroyed) labels.push_back(e.window_label);
            // An exit request counts only while the scenario is still going, so the one that
            // belongs to its end does not look like a side effect of closing a panel.
            if (e.kind == vt::fw::RunEventKind::ExitRequested && !scenario_over) exit_requested = true;
        };
    }
};

// Asks the backend on the main thread. If no answer comes back, the window counts as still there,
// so `wait_gone` cannot take a failed query for a closed window.
bool has_window(LiveHost& h, const std::string& label) {
    return h.on_main([&] { return h.backend().has_window(label); }).value_or(true);
}

// Polls `has_window` about every 20 ms until the window is missing or the timeout has passed. The
// steady clock keeps changes to the system time from stretching or cutting the wait. A timeout of
// zero returns false without looking even once.
bool wait_gone(LiveHost& h, const std::string& label, std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!has_window(h, label)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Closes `label` from main's page; answers what the command answered and the windows right after.
vt::Result<Json> close_from_main(LiveHost& h, const std::string& label) {
    // The label is pasted into a single-quoted script string, so it must contain no quotes or
    // backslashes. The list is requested only after the close command has answered, which lets a
    // test see whether the command itself waited for the window to go.
    return h.eval("main", R"(
        const host = window.__VT_DESKTOP__;
        const answer = await host.invoke('plugin:window|close', { label: ')" +
                              label + R"(' });
        return { answer, windows: await host.invoke('plugin:window|get_all_windows') };)");
}

// Script text to put in front of a script that expects refusals. It turns a promise into a value,
// `{resolved: ...}` or `{error: ...}`; without it the first rejected command would end the script
// and lose the answers after it.
const char* kRejected =
    "const rejected = async (p) => { try { return { resolved: await p }; } catch (e) { return { error: e }; } };";

}  // namespace

TEST(WindowClose, AListeningPageFinishesItsWorkFirstAndAPageWithoutListenersClosesAtOnce) {
    auto storage = vt_test::temp_dir("close-wait");
    LiveHost live(vt_test::fixture_web(),
                  {vt_test::window("main"), vt_test::window("panel-slow"), vt_test::window("panel-plain")},
                  vt::fw::CommandTable{}, storage);
    ASSERT_TRUE(live.ok());
    DestroyedWindows destroyed;
    Json slow_close, plain_close, heard;
    bool slow_gone = false, plain_gone = false;
    // The scenario leaves its findings in the locals captured by reference, and they are checked
    // after `run` returns. A failing ASSERT inside the lambda leaves only the lambda, so the
    // checks below still run, against the initial values of whatever was not reached.
    int code = live.run(
        [&](LiveHost& h) {
            for (const char* label : {"main", "panel-slow", "panel-plain"}) ASSERT_TRUE(h.wait_ready(label));
            // Main notes each save it hears and which windows existed at that moment.
            ASSERT_TRUE(h.eval("main", R"(
                window.heard = [];
                __VT_DESKTOP__.listen('panel-saved', async (e) => {
                    const entry = { payload: e.payload };
                    heard.push(entry);
                    entry.windows = await __VT_DESKTOP__.invoke('plugin:window|get_all_windows');
                });
                return true;)")
                            .ok());
            // The slow page saves after a while and keeps working a little longer; its failing
            // listeners must neither hold the window nor close it early.
            ASSERT_TRUE(h.eval("panel-slow", R"(
                const host = window.__VT_DESKTOP__;
                const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
                host.listen('window://close-requested', () => { throw new Error('listener bug'); });
                host.listen('window://close-requested', () => Promise.reject(new Error('listener failed')));
                host.listen('window://close-requested', async (e) => {
                    await sleep(200);
                    await host.invoke('plugin:event|emit_to', { target: 'main', event: 'panel-saved',
                                                                payload: { draft: 'kept', event: e.event } });
                    await sleep(300);
                });
                return true;)")
                            .ok());
            // Listening for something else is not listening for the close.
            ASSERT_TRUE(
                h.eval("panel-plain", "__VT_DESKTOP__.listen('ping', () => new Promise(() => {})); return true;").ok());

            // The page's listener sleeps 200 ms before it saves and 300 ms after, so the list
            // taken right after the command's answer should still contain all three windows.
            auto r = close_from_main(h, "panel-slow");
            ASSERT_TRUE(r.ok()) << r.error();
            slow_close = *r;
            // Main pushes the entry first and fills in `windows` after a further command, so the
            // length alone could be satisfied by a half-filled entry.
            ASSERT_TRUE(h.wait_true("main", "return heard.length > 0 && heard[0].windows !== undefined;"));
            heard = h.eval("main", "return heard;").value_or(Json());
            slow_gone = wait_gone(h, "panel-slow");

            // Starts only once the wait for the slow panel is over, which is what gives the
            // destroyed labels a fixed order to compare with.
            r = close_from_main(h, "panel-plain");
            ASSERT_TRUE(r.ok()) << r.error();
            plain_close = *r;
            plain_gone = wait_gone(h, "panel-plain");
            // Must be the scenario's last step: set earlier, it would hide an exit request caused
            // by closing a panel.
            destroyed.scenario_over = true;
        },
        30s, destroyed.handler());
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(slow_close["answer"].is_null()) << slow_close.dump();
    // The comparison depends on order, and the expected list is in label order, not the order in
    // which the windows were handed to the host.
    EXPECT_EQ(slow_close["windows"], Json::parse(R"(["main","panel-plain","panel-slow"])"))
        << "the close command does not take the window before its page is done";
    // Exactly one entry also shows that the save was delivered once, and `event` shows that the
    // listener was given the name of the close request.
    EXPECT_EQ(heard, Json::parse(R"([{"payload":{"draft":"kept","event":"window://close-requested"},
                                      "windows":["main","panel-plain","panel-slow"]}])"))
        << "the page's save reached main while its window still existed";
    EXPECT_TRUE(slow_gone) << "the window closes once its listeners have finished";
    EXPECT_TRUE(plain_close["answer"].is_null()) << plain_close.dump();
    EXPECT_TRUE(plain_gone);
    std::lock_guard<std::mutex> lock(destroyed.mutex);
    EXPECT_EQ(destroyed.labels, (std::vector<std::string>{"panel-slow", "panel-plain"}));
    EXPECT_FALSE(destroyed.exit_requested) << "main is still open";
    vt_test::remove_quietly(storage);
}

// The first close request meets a listener whose promise never settles and must leave the window
// open; the second must close it although that promise is still pending.
TEST(WindowClose, ASecondRequestClosesAWindowWhosePageNeverFinishes) {
    auto storage = vt_test::temp_dir("close-hung");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main"), vt_test::window("panel-hung")},
                  vt::fw::CommandTable{}, storage);
    ASSERT_TRUE(live.ok());
    DestroyedWindows destroyed;
    Json calls;
    bool kept_after_first = false, gone_after_second = false;
    live.run(
        [&](LiveHost& h) {
            ASSERT_TRUE(h.wait_ready("main"));
            ASSERT_TRUE(h.wait_ready("panel-hung"));
            ASSERT_TRUE(h.eval("panel-hung", R"(
                window.calls = 0;
                __VT_DESKTOP__.listen('window://close-requested', () => { calls++; return new Promise(() => {}); });
                return true;)")
                            .ok());
            auto r = close_from_main(h, "panel-hung");
            ASSERT_TRUE(r.ok()) << r.error();
            // Makes sure the first request has reached the page before the second is sent, so the
            // two are really separate attempts.
            ASSERT_TRUE(h.wait_true("panel-hung", "return calls === 1;"));
            // Gives a window that wrongly closes on the first request time to disappear before it
            // is looked for.
            std::this_thread::sleep_for(300ms);
            kept_after_first = has_window(h, "panel-hung");
            // Read before the second request, since the page and its counter go away with the
            // window.
            calls = h.eval("panel-hung", "return calls;").value_or(Json());
            r = close_from_main(h, "panel-hung");
            ASSERT_TRUE(r.ok()) << r.error();
            gone_after_second = wait_gone(h, "panel-hung");
        },
        20s, destroyed.handler());
    EXPECT_TRUE(kept_after_first) << "the page's listener is still running";
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gone_after_second);
    std::lock_guard<std::mutex> lock(destroyed.mutex);
    EXPECT_EQ(destroyed.labels, (std::vector<std::string>{"panel-hung"}));
    vt_test::remove_quietly(storage);
}

TEST(WindowCommands, OpenListMeasureAndZoomRealWindows) {
    auto storage = vt_test::temp_dir("window-commands");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main")}, vt::fw::CommandTable{}, storage);
    ASSERT_TRUE(live.ok());
    Json out;
    // Zero is also what a missing window state yields below, so a lookup that fails cannot match
    // the expected 1.5 or 1.25.
    double main_zoom = 0, panel_zoom = 0;
    live.run([&](LiveHost& h) {
        ASSERT_TRUE(h.wait_ready("main"));
        // The order of the commands matters. The list is taken after the foreign page was refused,
        // so it would show a window created in spite of the error. The refused zoom factors come
        // after the accepted ones: main gets 1.25 and then 0, the panel 1.5 and then 20, so the
        // zooms read later reveal whether a refusal changed anything. The factor is passed once as
        // `value` and once as `scaleFactor`, and both forms must be accepted.
        auto r = h.eval("main", std::string(kRejected) + R"(
            const host = window.__VT_DESKTOP__;
            const out = {};
            out.created = await rejected(host.invoke('plugin:webview|create_webview_window',
                { options: { label: 'panel-z', url: '/popout/z', title: 'Zoomed', width: 420, height: 260 } }));
            out.foreign = await rejected(host.invoke('plugin:webview|create_webview_window',
                { options: { label: 'panel-web', url: 'https://example.com/' } }));
            out.windows = await host.invoke('plugin:window|get_all_windows');
            out.panelSize = await host.invoke('plugin:window|inner_size', { label: 'panel-z' });
            out.ownSize = await host.invoke('plugin:window|inner_size');
            out.unknown = await rejected(host.invoke('plugin:window|inner_size', { label: 'panel-none' }));
            out.zoomPanel = await rejected(host.invoke('plugin:webview|set_webview_zoom', { label: 'panel-z', value: 1.5 }));
            out.zoomOwn = await rejected(host.invoke('plugin:webview|set_webview_zoom', { scaleFactor: 1.25 }));
            out.zoomZero = await rejected(host.invoke('plugin:webview|set_webview_zoom', { value: 0 }));
            out.zoomHuge = await rejected(host.invoke('plugin:webview|set_webview_zoom', { label: 'panel-z', value: 20 }));
            return out;)");
        ASSERT_TRUE(r.ok()) << r.error();
        out = *r;
        ASSERT_TRUE(h.wait_ready("panel-z"));
        // Both zooms come from the backend's own state, read in one visit to the main thread, and
        // not from what the commands answered.
        auto zooms = h.on_main([&] {
            auto m = h.backend().window_state("main");
            auto p = h.backend().window_state("panel-z");
            return std::make_pair(m ? m->zoom : 0.0, p ? p->zoom : 0.0);
        });
        ASSERT_TRUE(zooms.has_value());
        std::tie(main_zoom, panel_zoom) = *zooms;
    });
    // A resolved null means the command succeeded with nothing to return; a refusal would have
    // produced an `error` key instead.
    EXPECT_EQ(out["created"], Json::parse(R"({"resolved":null})"));
    EXPECT_EQ(out["foreign"]["error"],
              "Only the application's own pages can be opened in a window, not https://example.com/");
    EXPECT_EQ(out["windows"], Json::parse(R"(["main","panel-z"])")) << "no window for a foreign page";
    // The size is the one requested at creation, 420 by 260, and it was measured before the test
    // waited for the new page to be ready.
    EXPECT_EQ(out["panelSize"], Json::parse(R"({"width":420,"height":260})"));
    EXPECT_EQ(out["ownSize"], Json::parse(R"({"width":640,"height":400})")) << "without a label: the caller's window";
    EXPECT_TRUE(out["unknown"].contains("error")) << out["unknown"].dump();
    EXPECT_EQ(out["zoomPanel"], Json::parse(R"({"resolved":null})"));
    EXPECT_EQ(out["zoomOwn"], Json::parse(R"({"resolved":null})"));
    EXPECT_TRUE(out["zoomZero"].contains("error")) << out["zoomZero"].dump();
    EXPECT_TRUE(out["zoomHuge"].contains("error")) << out["zoomHuge"].dump();
    EXPECT_DOUBLE_EQ(panel_zoom, 1.5) << "a refused factor changes nothing";
    EXPECT_DOUBLE_EQ(main_zoom, 1.25) << "a refused factor changes nothing";
    vt_test::remove_quietly(storage);
}
