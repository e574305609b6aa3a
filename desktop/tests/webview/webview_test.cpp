// The WebKitGTK backend under a real display: the page's host calls, other origins and frames,
// events and channels, windows and keyboard shortcuts.
#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <mutex>

#include "live_host.h"
#include "vt/fw/args.h"
#include "vt/fw/shared_bytes.h"
#include "webview_fixture_assets.h"

using vt::fw::Answer;
using vt::fw::AppHandle;
using vt::fw::Invocation;
using vt::fw::Json;
using vt_test::LiveHost;
using namespace std::chrono_literals;

namespace {

// 16 MiB, 16777216 bytes: the size the raw commands answer with when the page names none.
constexpr std::size_t kRawSize = 16 * 1024 * 1024;

// Fills a buffer with the low bytes of a xorshift sequence. The seed is fixed, so the same size
// gives the same bytes, and a test can rebuild the expected data instead of keeping a copy. The
// seed must not be zero, because xorshift would then yield nothing but zeros.
vt::fw::Bytes pattern(std::size_t n) {
    vt::fw::Bytes b(n);
    std::uint32_t x = 2463534242u;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<std::uint8_t>(x);
    }
    return b;
}

// Lower-case hex with two digits for each byte, the same form the page scripts build with
// padStart, so the two can be compared as strings. The answer is empty if libsodium cannot start.
std::string sha256_hex(const vt::fw::Bytes& data) {
    if (sodium_init() < 0) return {};
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, data.data(), data.size());
    // 32 digest bytes give 64 digits, and one more place holds the terminating NUL: 65 characters.
    char hex[2 * sizeof d + 1];
    sodium_bin2hex(hex, sizeof hex, d, sizeof d);
    return hex;
}

// The line of a probe's output that carries its result.
std::string probe_result(const std::string& output) {
    auto at = output.find("RESULT ");
    if (at == std::string::npos) return "(no result) " + output;
    // 7 is the length of "RESULT ". For a line RESULT "dark" at offset 0 the newline is at 13, so
    // 13 - 0 - 7 = 6 characters are taken, quotes included. Without a newline the count becomes
    // huge and substr stops at the end of the text.
    return output.substr(at + 7, output.find('\n', at) - at - 7);
}

// The test's own commands.
struct TestCommands {
    // Raised by test_count and read by the test's thread after the run. It stays 0 as long as the
    // host refuses the calls meant to be refused.
    std::atomic<int> counted{0};
    // Guards the channel, which an asynchronous command stores and the scenario thread uses.
    std::mutex mutex;
    // The channel of the latest test_stream call, kept after the command has ended so that a test
    // can send on it once its page is gone.
    std::optional<vt::fw::Channel> channel;

    // Builds the command table. Some entries capture this object by pointer, so it must outlive
    // the application; the tests declare it before their LiveHost, which is therefore destroyed
    // first.
    vt::fw::CommandTable handler() {
        using vt::fw::Mode;
        using vt::fw::Reply;
        return {
            {"test_echo", Mode::Sync, [](const AppHandle&, Invocation& inv) { return Answer::value(inv.args); }},
            {"test_fail", Mode::Sync,
             [](const AppHandle&, Invocation&) { return Answer::failure("The disk is full (ENOSPC)"); }},
            {"test_structured", Mode::Sync,
             [](const AppHandle&, Invocation&) {
                 // Reaches the page as an object, whereas a plain failure is rejected with a
                 // string.
                 return Answer::structured_failure({{"kind", "permission"}, {"message", "denied"}});
             }},
            {"test_count", Mode::Sync,
             [this](const AppHandle&, Invocation&) {
                 ++counted;
                 return Answer::null();
             }},
            {"test_bytes", Mode::Async,
             [](const AppHandle&, Invocation& inv) { return Answer::raw(pattern(inv.args.value("size", kRawSize))); }},
            // Read straight from a file into shared memory, as a recording's chunks are.
            {"test_file_bytes", Mode::Async,
             [](const AppHandle&, Invocation& inv) {
                 auto size = inv.args.value("size", kRawSize);
                 auto file = vt_test::temp_dir("file-bytes") / "chunk.bin";
                 auto data = pattern(size);
                 // The stream is a temporary, closed at the end of this statement, so the data is
                 // flushed before the file is read back.
                 std::ofstream(file, std::ios::binary)
                     .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
                 auto shared = vt::fw::SharedBytes::read_file(file, 0, size);
                 // The folder is removed before the result is looked at, so a failed read leaves
                 // nothing behind either.
                 vt_test::remove_quietly(file.parent_path());
                 return shared ? Answer::shared_bytes(std::move(shared.value())) : Answer::failure(shared.error());
             }},
            {"test_stream", Mode::Async,
             [this](const AppHandle&, Invocation& inv) {
                 auto ch = vt::fw::args::channel(inv, "onEvent");
                 auto count = vt::fw::args::u64(inv, "count");
                 // If both arguments are bad, the channel's error is the one reported.
                 if (!ch || !count) return Answer::failure(!ch ? ch.error() : count.error());
                 {
                     // The lock covers only the store and is released before the sends, which work
                     // on the command's own handle.
                     std::lock_guard<std::mutex> lock(mutex);
                     channel = *ch;
                 }
                 // Sends the numbers 0 to count - 1 and then one raw message, so a count of 300
                 // makes 301 messages. The numbers let the receiver check the order.
                 for (std::uint64_t i = 0; i < *count; ++i) {
                     if (!ch->send_json(i)) return Answer::failure("send failed");
                 }
                 auto r = ch->send_bytes({1, 2, 3, 250});
                 return r ? Answer::null() : Answer::failure(r.error());
             }},
            {"test_open", Mode::Sync,
             [](const AppHandle& app, Invocation& inv) {
                 auto label = vt::fw::args::string(inv, "label");
                 auto url = vt::fw::args::string(inv, "url");
                 if (!label || !url) return Answer::failure("bad arguments");
                 // A refusal by the backend, such as a label already in use, becomes the command's
                 // error in the page; success is answered as null.
                 return vt::fw::answer_of(app.backend().create_window(vt_test::window(*label, *url)));
             }},
        };
    }
};

// Script helper put in front of a test's script. It turns a promise into { resolved } or { error
// }, so a rejection does not end the script, and a call that should have failed but succeeded
// shows up in the result.
const char* kRejected =
    "const rejected = async (p) => { try { return { resolved: await p }; } catch (e) { return { error: e }; } };";

}  // namespace

// One script collects what the page sees into a single object, which is checked after the loop has
// ended. It covers the bridge's fixed properties, attempts to replace them, a round trip of JSON,
// a large raw answer and the ways a call can fail.
TEST(WebviewBridge, InvokeAnswersJsonRawBytesAndTheHostsErrors) {
    TestCommands commands;
    auto storage = vt_test::temp_dir("bridge");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main")}, commands.handler(), storage);
    ASSERT_TRUE(live.ok());
    Json out;
    live.run([&](LiveHost& h) {
        // A failed ASSERT in here leaves only the scenario function. LiveHost then still asks the
        // loop to exit, and the checks below fail on an empty result.
        ASSERT_TRUE(h.wait_ready("main"));
        // The assignments sit in try blocks because writing to a read-only property throws in
        // strict mode and is ignored otherwise; the comparison after them decides. The deep value
        // is 100 arrays inside the argument object, 101 levels against a limit of 64. The long
        // text is 33 MiB, 34603008 bytes, over the limit of 33554432.
        auto r = h.eval("main", std::string(kRejected) + R"(
            const host = window.__VT_DESKTOP__;
            const out = { label: host.windowLabel, platform: host.platform, version: host.version,
                          frozen: Object.isFrozen(host), inlineRan: window.inlineRan === true };
            try { window.__VT_DESKTOP__ = null; } catch (e) {}
            try { host.invoke = null; } catch (e) {}
            out.untouched = window.__VT_DESKTOP__ === host && typeof host.invoke === 'function';
            out.echo = await host.invoke('test_echo', { a: [1, 'x', { y: null }], text: 'caf\u00e9' });
            const buf = await host.invoke('test_bytes');
            out.isArrayBuffer = buf instanceof ArrayBuffer;
            out.size = buf.byteLength;
            const d = new Uint8Array(await crypto.subtle.digest('SHA-256', buf));
            out.sha = Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('');
            out.fail = await rejected(host.invoke('test_fail'));
            out.structured = await rejected(host.invoke('test_structured'));
            out.unknown = await rejected(host.invoke('no_such_command'));
            let deep = 1;
            for (let i = 0; i < 100; i++) deep = [deep];
            out.deep = await rejected(host.invoke('test_count', { deep }));
            out.huge = await rejected(host.invoke('test_count', { text: 'x'.repeat(33 * 1024 * 1024) }));
            return out;)");
        ASSERT_TRUE(r.ok()) << r.error();
        out = *r;
    });
    EXPECT_EQ(out["label"], "main");
    EXPECT_EQ(out["platform"], "linux");
    // A plain number that belongs to the bridge, unlike the application's version, which LiveHost
    // sets to "2.1.0".
    EXPECT_EQ(out["version"], 1);
    EXPECT_EQ(out["frozen"], true);
    EXPECT_EQ(out["untouched"], true);
    EXPECT_EQ(out["inlineRan"], true);
    // The escapes stand in raw strings, so C++ leaves them alone: the page's script engine decodes
    // one and the JSON parser here the other. Equality shows that text outside ASCII survives both
    // directions.
    EXPECT_EQ(out["echo"], Json::parse(R"({"a":[1,"x",{"y":null}],"text":"caf\u00e9"})"));
    EXPECT_EQ(out["isArrayBuffer"], true);
    EXPECT_EQ(out["size"], kRawSize);
    // Comparing digests proves the content without carrying 16 MiB back through the script's JSON
    // result.
    EXPECT_EQ(out["sha"], sha256_hex(pattern(kRawSize)));
    EXPECT_EQ(out["fail"]["error"], "The disk is full (ENOSPC)");
    EXPECT_EQ(out["structured"]["error"], Json::parse(R"({"kind":"permission","message":"denied"})"));
    EXPECT_EQ(out["unknown"]["error"], "Command no_such_command not found");
    EXPECT_EQ(out["deep"]["error"], "Invalid IPC arguments: nested deeper than 64 levels");
    EXPECT_EQ(out["huge"]["error"], "IPC request body exceeds 33554432 bytes");
    EXPECT_EQ(commands.counted.load(), 0) << "refused calls never reach a command";
    // Only test_bytes gave a raw answer in this run, hence one. The command answered a plain
    // vector, so the way through shared memory does not depend on the command having allocated it.
    EXPECT_EQ(live.backend().ipc_stats().shared_bytes, 1u) << "the raw answer came through shared memory";
    vt_test::remove_quietly(storage);
}

// Without the web-content extension (its folder cannot be written) raw answers still arrive as
// bytes, in the response body, whether the command answered a vector or shared memory.
TEST(WebviewBridge, RawAnswersFallBackToTheResponseBody) {
    TestCommands commands;
    auto storage = vt_test::temp_dir("bytes-body");
    // The last argument replaces the default runtime folder with one under /proc, where ordinary
    // folders cannot be created, so the extension has nowhere to go.
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main")}, commands.handler(), storage,
                  "/proc/vt-no-such-dir");
    ASSERT_TRUE(live.ok());
    Json out;
    live.run([&](LiveHost& h) {
        ASSERT_TRUE(h.wait_ready("main"));
        // Calls the two raw commands in turn with a size of 1 MiB, one answering a vector and one
        // answering shared memory filled from a file.
        auto r = h.eval("main", R"(
            const out = {};
            for (const cmd of ['test_bytes', 'test_file_bytes']) {
                const buf = await __VT_DESKTOP__.invoke(cmd, { size: 1048576 });
                const d = new Uint8Array(await crypto.subtle.digest('SHA-256', buf));
                out[cmd] = { isArrayBuffer: buf instanceof ArrayBuffer,
                             sha: Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('') };
            }
            return out;)");
        ASSERT_TRUE(r.ok()) << r.error();
        out = *r;
    });
    for (const char* cmd : {"test_bytes", "test_file_bytes"}) {
        EXPECT_EQ(out[cmd]["isArrayBuffer"], true) << cmd;
        EXPECT_EQ(out[cmd]["sha"], sha256_hex(pattern(1048576))) << cmd;
    }
    auto stats = live.backend().ipc_stats();
    // Two commands, two raw answers, both counted as inline. Without these counters the test would
    // also pass if the extension had loaded after all, since the bytes look the same to the page.
    EXPECT_EQ(stats.shared_bytes, 0u);
    EXPECT_EQ(stats.inline_bytes, 2u);
    vt_test::remove_quietly(storage);
}

// A subframe's new document must not take the top frame's fast path away, and a reload of the
// top frame brings it back.
TEST(WebviewBridge, RawAnswersStayInSharedMemoryAfterAReloadAndBesideAnIframe) {
    TestCommands commands;
    auto storage = vt_test::temp_dir("bytes-frames");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main")}, commands.handler(), storage);
    ASSERT_TRUE(live.ok());
    Json after_reload, beside_iframe;
    // Run twice, after the reload and beside the frames. It names no size, so the command uses its
    // default of 16 MiB.
    const std::string fetch_digest = R"(
            const buf = await __VT_DESKTOP__.invoke('test_file_bytes');
            const d = new Uint8Array(await crypto.subtle.digest('SHA-256', buf));
            return { size: buf.byteLength, sha: Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('') };)";
    live.run([&](LiveHost& h) {
        ASSERT_TRUE(h.wait_ready("main"));
        // Marks the current document. The mark vanishes with the document, so the wait below
        // cannot be satisfied by the old page, which is complete and has the host global too.
        ASSERT_TRUE(h.eval("main", "window.beforeReload = true; return true;").ok());
        // The backend is called on the main thread through on_main. A call that times out gives no
        // value and counts as a failed reload.
        ASSERT_TRUE(h.on_main([&] { return h.backend().reload("main").ok(); }).value_or(false));
        ASSERT_TRUE(h.wait_true("main",
                                "return window.beforeReload === undefined && document.readyState === "
                                "'complete' && typeof window.__VT_DESKTOP__ === 'object';"));
        after_reload = h.eval("main", fetch_digest).value_or(Json());
        // Adds one frame with the fixture page and one with about:blank, and returns only after
        // both have loaded, so the next raw answer arrives when their documents already exist.
        auto loaded = h.eval("main", R"(
            const frames = ['index.html', 'about:blank'].map((src) => new Promise((resolve) => {
                const f = document.createElement('iframe');
                f.onload = () => resolve(true);
                f.src = src;
                document.body.appendChild(f);
            }));
            return (await Promise.all(frames)).length;)");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        beside_iframe = h.eval("main", fetch_digest).value_or(Json());
    });
    const std::string sha = sha256_hex(pattern(kRawSize));
    EXPECT_EQ(after_reload["size"], kRawSize);
    EXPECT_EQ(after_reload["sha"], sha);
    EXPECT_EQ(beside_iframe["size"], kRawSize);
    EXPECT_EQ(beside_iframe["sha"], sha);
    auto stats = live.backend().ipc_stats();
    // One answer after the reload and one beside the frames. The zero below shows that neither
    // took the slower way through the response body.
    EXPECT_EQ(stats.shared_bytes, 2u) << "both answers came through shared memory";
    EXPECT_EQ(stats.inline_bytes, 0u);
    vt_test::remove_quietly(storage);
}

// The two frames fail for different reasons. A data: page has an opaque origin, so it fails as a
// foreign origin; a srcdoc page inherits its parent's origin and is stopped only because it does
// not know the view's secret. The test then tries to open a foreign page in a new window and to
// navigate the main window to one.
TEST(WebviewBridge, OtherOriginsAndSubframesCannotCallAndForeignPagesStayOut) {
    TestCommands commands;
    auto storage = vt_test::temp_dir("origins");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main")}, commands.handler(), storage);
    ASSERT_TRUE(live.ok());
    Json out;
    std::string origin_after;
    live.run([&](LiveHost& h) {
        ASSERT_TRUE(h.wait_ready("main"));
        // Each frame calls the host directly (it has no bridge) and reports what happened.
        auto r = h.eval("main", R"(
            const probe = (name) => `(async () => {
                let r;
                try {
                    const res = await fetch('vt-ipc://localhost/test_count', { method: 'POST', body: '{}',
                        headers: { 'Content-Type': 'application/json', 'Vt-Token': 'guessed' } });
                    r = { status: res.status, text: await res.text() };
                } catch (e) { r = { failed: String(e) }; }
                r.host = typeof window.__VT_DESKTOP__;
                parent.postMessage(Object.assign({ probe: '${name}' }, r), '*');
            })()`;
            const heard = (name) => new Promise((resolve) => window.addEventListener('message', (e) => {
                if (e.data && e.data.probe === name) resolve(e.data);
            }));
            const data = heard('data'), srcdoc = heard('srcdoc');
            const f1 = document.createElement('iframe');
            f1.src = 'data:text/html,' + encodeURIComponent('<script>' + probe('data') + '<\/script>');
            document.body.appendChild(f1);
            const f2 = document.createElement('iframe');
            f2.srcdoc = '<script>' + probe('srcdoc') + '<\/script>';
            document.body.appendChild(f2);
            return { data: await data, srcdoc: await srcdoc, opened: window.open('https://example.com/') };)");
        ASSERT_TRUE(r.ok()) << r.error();
        out = *r;
        ASSERT_TRUE(h.eval("main", "location.href = 'https://example.com/'; return true;").ok());
        // A refused navigation leaves nothing to wait for, so the page gets a fixed time in which
        // it could have left.
        std::this_thread::sleep_for(400ms);
        auto origin = h.eval("main", "return location.origin;");
        // If the page no longer answers, the string stays empty and the comparison below fails, so
        // a lost page is not taken for one that stayed.
        if (origin) origin_after = origin->get<std::string>();
    });
    EXPECT_EQ(out["data"]["host"], "undefined");
    EXPECT_TRUE(out["data"].contains("failed")) << out["data"].dump() << ": a foreign origin may not read the answer";
    EXPECT_EQ(out["srcdoc"]["host"], "undefined");
    // Here the answer can be read, since the origin matches, and it carries the status and text of
    // a refusal.
    EXPECT_EQ(out["srcdoc"]["status"], 403);
    EXPECT_EQ(out["srcdoc"]["text"],
              "IPC refused: calls are accepted only from the main frame of the application's pages");
    // window.open gives null when no window was made.
    EXPECT_TRUE(out["opened"].is_null());
    EXPECT_EQ(commands.counted.load(), 0) << "the host ran nothing for another origin or frame";
    EXPECT_EQ(origin_after, "vantrel-app://localhost");
    vt_test::remove_quietly(storage);
}

// The page may have the microphone and nothing else: no camera (alone or beside the
// microphone), no notifications, no location. The devices are WebKit's made-up ones. (Screen
// capture asks only from a user's gesture, which a test's script is not.)
TEST(WebviewBridge, PermissionsGrantTheMicrophoneAloneToTheApplicationsPage) {
    TestCommands commands;
    auto storage = vt_test::temp_dir("permissions");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main")}, commands.handler(), storage);
    ASSERT_TRUE(live.ok());
    Json out;
    live.run([&](LiveHost& h) {
        ASSERT_TRUE(h.wait_ready("main"));
        // Each request is reduced to a short string: the sorted kinds of the granted tracks, or
        // the name of the error. Tracks are stopped at once so that one request does not hold a
        // device during the next. The location request is given 8 seconds, so a callback that does
        // not come is reported as "no answer" well before the 30 seconds allowed for the whole
        // script.
        auto r = h.eval("main", R"(
            const media = async (ask) => {
                try {
                    const stream = await ask();
                    const kinds = stream.getTracks().map((t) => t.kind).sort().join(',');
                    stream.getTracks().forEach((t) => t.stop());
                    return kinds;
                } catch (e) { return e.name; }
            };
            const devices = navigator.mediaDevices;
            const within = (p) => Promise.race([p, new Promise((r) => setTimeout(() => r('no answer'), 8000))]);
            return {
                microphone: await media(() => devices.getUserMedia({ audio: true })),
                camera: await media(() => devices.getUserMedia({ video: true })),
                both: await media(() => devices.getUserMedia({ audio: true, video: true })),
                notifications: typeof Notification === 'undefined' ? 'denied' : await Notification.requestPermission(),
                location: await within(new Promise((resolve) => navigator.geolocation.getCurrentPosition(
                    () => resolve('granted'), (e) => resolve(e.code === e.PERMISSION_DENIED ? 'denied' : 'code ' + e.code)))),
            };)",
                        30s);
        ASSERT_TRUE(r.ok()) << r.error();
        out = *r;
    });
    EXPECT_EQ(out["microphone"], "audio") << out.dump();
    // This error name means that permission was refused. A missing camera would give another name,
    // which is why the made-up devices are needed: they make the refusal the only reason to fail.
    // Asking for both must fail as a whole and not shrink to the microphone.
    for (const char* refused : {"camera", "both"}) EXPECT_EQ(out[refused], "NotAllowedError") << refused;
    // A page without a Notification object is counted as denied as well.
    EXPECT_EQ(out["notifications"], "denied");
    EXPECT_EQ(out["location"], "denied");
    vt_test::remove_quietly(storage);
}

TEST(WebviewEvents, ReachTheirTargetsAndChannelsKeepOrderUntilThePageReloads) {
    TestCommands commands;
    auto storage = vt_test::temp_dir("events");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main"), vt_test::window("panel-a")}, commands.handler(),
                  storage);
    ASSERT_TRUE(live.ok());
    Json main_got, panel_got, messages;
    // Starts as true so that a scenario that ends early fails the last check instead of passing it
    // by accident.
    bool sent_after_reload = true;
    live.run([&](LiveHost& h) {
        // Registered in both pages before anything is sent, since an event emitted earlier would
        // be missed.
        const std::string listen =
            "window.got = []; __VT_DESKTOP__.listen('ping', (e) => got.push([e.event, e.payload])); return true;";
        for (const char* label : {"main", "panel-a"}) {
            ASSERT_TRUE(h.wait_ready(label));
            ASSERT_TRUE(h.eval(label, listen).ok());
        }
        // Three ways to send: from the host to one window, from the host to every window, and from
        // one page to another. The main window must see payloads 1 and 2, the panel 2 and then {
        // n: 3 }.
        h.handle().emit_to("main", "ping", 1);
        h.handle().emit("ping", 2);
        ASSERT_TRUE(h.eval("main",
                           "await __VT_DESKTOP__.invoke('plugin:event|emit_to', { target: 'panel-a', event: 'ping', "
                           "payload: { n: 3 } }); return true;")
                        .ok());
        ASSERT_TRUE(h.wait_true("panel-a", "return got.length >= 2;"));
        // The wait above ends at the second event. This pause lets an event sent to the wrong
        // window arrive and spoil the exact lists compared below.
        std::this_thread::sleep_for(100ms);
        main_got = h.eval("main", "return got;").value_or(Json());
        panel_got = h.eval("panel-a", "return got;").value_or(Json());

        // Raw messages arrive as ArrayBuffers, which JSON cannot show, so they are turned into
        // lists of numbers under "bytes" and stay distinct from the JSON messages.
        auto r = h.eval("main", R"(
            window.msgs = [];
            const ch = __VT_DESKTOP__.channel((m) => msgs.push(m instanceof ArrayBuffer ? { bytes: Array.from(new Uint8Array(m)) } : m));
            await __VT_DESKTOP__.invoke('test_stream', { onEvent: ch, count: 300 });
            return true;)");
        ASSERT_TRUE(r.ok()) << r.error();
        // The messages are waited for by their number, 300 JSON values and one raw, and not
        // assumed to be there because the command has answered.
        ASSERT_TRUE(h.wait_true("main", "return msgs.length >= 301;"));
        messages = h.eval("main", "return msgs;").value_or(Json());

        ASSERT_TRUE(h.on_main([&] { return h.backend().reload("main").ok(); }).value_or(false));
        // The list belonged to the old document, so its absence shows that the new one is in place
        // before the stored channel is tried.
        ASSERT_TRUE(h.wait_true("main", "return window.msgs === undefined && document.readyState === 'complete';"));
        std::lock_guard<std::mutex> lock(commands.mutex);
        sent_after_reload = commands.channel && commands.channel->send_json("late").ok();
    });
    EXPECT_EQ(main_got, Json::parse(R"([["ping",1],["ping",2]])"));
    EXPECT_EQ(panel_got, Json::parse(R"([["ping",2],["ping",{"n":3}]])"));
    // The size must hold before the elements are indexed, so a shortfall stops the test here.
    ASSERT_EQ(messages.size(), 301u);
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(messages[i], i);
    EXPECT_EQ(messages[300], Json::parse(R"({"bytes":[1,2,3,250]})"));
    EXPECT_FALSE(sent_after_reload) << "a channel dies with its page";
    vt_test::remove_quietly(storage);
}

// The page itself asks for the window, twice with the same arguments. The first call must open it
// and the second must be refused, leaving a single window with that label.
TEST(WebviewWindows, APopoutOpensOnARouteAndADuplicateLabelIsRefused) {
    TestCommands commands;
    auto storage = vt_test::temp_dir("popout");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main")}, commands.handler(), storage);
    ASSERT_TRUE(live.ok());
    Json opened, popout;
    std::vector<std::string> labels;
    live.run([&](LiveHost& h) {
        ASSERT_TRUE(h.wait_ready("main"));
        auto r = h.eval("main", std::string(kRejected) + R"(
            const args = { label: 'panel-s-notes', url: '/popout/s/notes' };
            return { first: await rejected(__VT_DESKTOP__.invoke('test_open', args)),
                     second: await rejected(__VT_DESKTOP__.invoke('test_open', args)) };)");
        ASSERT_TRUE(r.ok()) << r.error();
        opened = *r;
        ASSERT_TRUE(h.wait_ready("panel-s-notes"));
        // The title and the marker belong to the fixture's index page while the path stays the
        // route that was asked for: the index document is served for a route, and the page can
        // still read where it is.
        popout = h.eval("panel-s-notes", R"(return { path: location.pathname, title: document.title,
            marker: !!document.getElementById('marker'), label: __VT_DESKTOP__.windowLabel };)")
                     .value_or(Json());
        // The list is read on the main thread, after the popout has reported ready. A timeout
        // gives an empty list, which fails the comparison.
        labels = h.on_main([&] { return h.backend().window_labels(); }).value_or(std::vector<std::string>{});
    });
    EXPECT_EQ(opened["first"], Json::parse(R"({"resolved":null})"));
    EXPECT_EQ(opened["second"]["error"], "a window with the label 'panel-s-notes' already exists");
    EXPECT_EQ(
        popout,
        Json::parse(R"({"path":"/popout/s/notes","title":"fixture index","marker":true,"label":"panel-s-notes"})"));
    EXPECT_EQ(labels, (std::vector<std::string>{"main", "panel-s-notes"}));
    vt_test::remove_quietly(storage);
}

// One window writes and the other must notice and read it back, both from localStorage and from
// IndexedDB.
TEST(WebviewStorage, OneStorageForAllWindowsWithStorageEvents) {
    TestCommands commands;
    auto storage = vt_test::temp_dir("shared-storage");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main"), vt_test::window("panel-b")}, commands.handler(),
                  storage);
    ASSERT_TRUE(live.ok());
    Json seen;
    live.run([&](LiveHost& h) {
        ASSERT_TRUE(h.wait_ready("main"));
        ASSERT_TRUE(h.wait_ready("panel-b"));
        // A storage event is sent to the other documents of an origin, not to the one that wrote,
        // so the panel listens and the main window writes. The listener must be in place before
        // the write.
        ASSERT_TRUE(h.eval("panel-b",
                           "window.seen = null; addEventListener('storage', (e) => { seen = [e.key, e.newValue]; }); "
                           "return true;")
                        .ok());
        // The promise resolves only when the IndexedDB transaction has completed, so the panel
        // cannot look for the value before it is committed.
        ASSERT_TRUE(h.eval("main", R"(
            localStorage.setItem('vt-zoom', '{"state":{"zoomLevel":125},"version":0}');
            await new Promise((resolve, reject) => {
                const open = indexedDB.open('vt-test', 1);
                open.onupgradeneeded = () => open.result.createObjectStore('s');
                open.onsuccess = () => { const t = open.result.transaction('s', 'readwrite'); t.objectStore('s').put('kept', 'k'); t.oncomplete = resolve; };
                open.onerror = reject;
            });
            return true;)")
                        .ok());
        ASSERT_TRUE(h.wait_true("panel-b", "return seen !== null;"));
        // Opens the database at the same version 1, so no upgrade runs and the store must already
        // exist as the other window made it.
        seen = h.eval("panel-b", R"(
            const db = await new Promise((resolve) => { const o = indexedDB.open('vt-test', 1); o.onsuccess = () => resolve(o.result); });
            const value = await new Promise((resolve) => { const g = db.transaction('s').objectStore('s').get('k'); g.onsuccess = () => resolve(g.result); });
            return { event: seen, value: localStorage.getItem('vt-zoom'), idb: value };)")
                   .value_or(Json());
    });
    EXPECT_EQ(seen["event"], Json::parse(R"(["vt-zoom","{\"state\":{\"zoomLevel\":125},\"version\":0}"])"));
    EXPECT_EQ(seen["value"], "{\"state\":{\"zoomLevel\":125},\"version\":0}");
    EXPECT_EQ(seen["idb"], "kept");
    EXPECT_TRUE(std::filesystem::exists(storage / "data")) << "the storage lives in the given folder";
    vt_test::remove_quietly(storage);
}

// Written in one run of the host, read in the next: each run is its own process.
TEST(WebviewStorage, LocalStorageOutlivesTheProcess) {
    auto storage = vt_test::temp_dir("persist");
    // The folder is the probe's first argument. The script follows in double quotes for the shell,
    // which is why the JavaScript uses single quotes inside.
    std::string probe = std::string(VT_WEBVIEW_PROBE) + " " + storage.string() + " ";
    // shell_output reads until the probe closes its output and then waits for it to end, so the
    // second process starts only after the first has finished with the storage.
    std::string written = vt_test::shell_output(
        probe + "\"localStorage.setItem('vt-theme', 'dark'); return localStorage.getItem('vt-theme');\"");
    // The probe prints its result as JSON, so the quotes are part of the expected text.
    EXPECT_EQ(probe_result(written), "\"dark\"");
    std::string read = vt_test::shell_output(probe + "\"return localStorage.getItem('vt-theme');\"");
    EXPECT_EQ(probe_result(read), "\"dark\"");
    vt_test::remove_quietly(storage);
}

// Sends real key presses to the windows through xdotool and records the run events that follow.
// The panel must be destroyed first, and the exit request must then come from the keyboard and not
// from the test.
TEST(WebviewKeys, ControlWClosesItsWindowAndControlQAsksToExit) {
    TestCommands commands;
    auto storage = vt_test::temp_dir("keys");
    // Kept because its title is needed to find the window. A title holds the label and the process
    // id, so the search does not match another run's windows.
    auto panel = vt_test::window("panel-k");
    LiveHost live(vt_test::fixture_web(), {vt_test::window("main"), panel}, commands.handler(), storage);
    ASSERT_TRUE(live.ok());
    std::vector<std::string> events;
    std::mutex events_mutex;
    // LiveHost::run asks for an exit itself once the scenario returns. The second flag marks the
    // requests that come after that point, so they cannot pass for the one made by Ctrl+Q.
    std::atomic<bool> exit_seen{false}, scenario_over{false};
    bool panel_gone = false;
    // Building the configuration again gives the title of the window already open, since it
    // depends only on the label and the process id.
    auto main_title = vt_test::window("main").title;
    int code = live.run(
        [&](LiveHost& h) {
            ASSERT_TRUE(h.wait_ready("main"));
            ASSERT_TRUE(h.wait_ready("panel-k"));
            // xdotool gives up on a window destroyed while it searches (the closed panel's, just
            // after Ctrl+W), so a press is tried again until xdotool itself succeeds; a press that
            // succeeded is never repeated, so an event counted twice would still fail the test.
            auto press = [](const std::string& title, const std::string& keys) {
                // Up to 40 tries with a quarter of a second between them, about 10 seconds of
                // pauses in all. The anchors make the whole title match, and the press goes out
                // only if a window was found.
                vt_test::shell_output(
                    "for try in $(seq 40); do id=$(xdotool search --onlyvisible --name '^" + title +
                    "$' 2>/dev/null | head -n1); [ -n \"$id\" ] && xdotool windowfocus --sync \"$id\" key " + keys +
                    " 2>/dev/null && break; sleep 0.25; done");
            };
            press(panel.title, "ctrl+w");
            for (int i = 0; i < 1500 && !panel_gone; ++i) {
                // A timed-out query counts as the window still being there, so only a clear answer
                // ends the wait. With 1500 rounds of 20 ms it lasts 30 seconds or more.
                panel_gone = !h.on_main([&] { return h.backend().has_window("panel-k"); }).value_or(true);
                std::this_thread::sleep_for(20ms);
            }
            // Pressed only after the wait for the panel, which fixes the order of the two events
            // compared below.
            press(main_title, "ctrl+q");
            for (int i = 0; i < 1500 && !exit_seen; ++i) std::this_thread::sleep_for(20ms);
            // Set only after the exit request has been seen or the wait has run out. Setting it
            // earlier would give the keyboard's request the wrong label.
            scenario_over = true;
        },
        90s,
        [&](const vt::fw::AppHandle&, const vt::fw::RunEvent& e) {
            // Runs while the scenario goes on in its own thread; the flags shared with that thread
            // are atomic, and the list is guarded by this lock.
            std::lock_guard<std::mutex> lock(events_mutex);
            if (e.kind == vt::fw::RunEventKind::WindowDestroyed) events.push_back("destroyed " + e.window_label);
            if (e.kind == vt::fw::RunEventKind::ExitRequested) {
                exit_seen = true;
                events.push_back(scenario_over ? "exit requested by the test" : "exit requested");
            }
        });
    EXPECT_TRUE(panel_gone);
    EXPECT_EQ(code, 0);
    // The whole list is compared, so a shortcut handled twice, an exit asked for by the test or
    // another window destroyed before the exit would each fail here.
    EXPECT_EQ(events, (std::vector<std::string>{"destroyed panel-k", "exit requested"}));
    vt_test::remove_quietly(storage);
}
