// Measures the real web view against plain baselines:
//   webview_bench roundtrip         16 MiB raw answers page -> host -> page, beside reading the
//                                   same bytes from a file in the host; then the web process's
//                                   memory over a burst of 100 answers the page drops
//   webview_bench commands          null and 1 KiB answers and host events, beside a bare
//                                   WebKitGTK page calling a scheme handler that answers at once
//   webview_bench startup-app       the application: process start to the main window's first paint
//   webview_bench startup-blank     a minimal WebKitGTK window loading a blank page, likewise
// The startup modes print the wall-clock time of the first paint in ms; bench/webview/run
// starts them and compares.
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "config.h"
#include "application.h"
#include "vt/fw/app.h"
#include "vt/fw/args.h"
#include "vt/fw/webkitgtk/webkitgtk_backend.h"
#include "vt_app_assets.h"
#include "webview_bench_assets.h"

namespace {

// Both sides of the round trip move this many bytes per pass: it sizes the chunk file, the buffer
// in read_all and the range that bench_bytes reads. The printed texts spell out 16 MiB by hand, so
// a new value here has to be carried into them as well.
constexpr std::size_t kSize = 16 * 1024 * 1024;
// The file loop makes this many reads, and the page receives the number as its rounds parameter.
// The page's rate is worked out from kSize * kRounds, about 134.2 MB, so the page has to time
// exactly this many answers for the rate to hold.
constexpr int kRounds = 8;
// Seconds the web process's memory is followed after the burst of raw answers.
constexpr int kSettleSeconds = 10;

// Meant for intervals: setting the wall clock in the middle of a measurement does not disturb the
// difference of two readings.
double monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Wall-clock time, comparable with the start time the run script takes before starting us.
double wall_ms() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The process id in the name keeps runs that overlap from sharing a folder.
std::filesystem::path scratch(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string("vt-bench-") + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Reads at most kSize bytes into a buffer made anew for each call, so that the cost of the buffer
// is part of the timed file loop.
vt::fw::Bytes read_all(const std::filesystem::path& p) {
    vt::fw::Bytes out(kSize);
    std::ifstream in(p, std::ios::binary);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Cuts the buffer down to what arrived. A shorter file gives a shorter result, and one that
    // cannot be opened gives an empty one.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

// The page's script resolves once a frame has been drawn after the document loaded.
const char* kPainted = R"(
    if (document.readyState === 'loading') return false;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return true;)";

// Runs the bench page at `url` in the framework's real web view with `commands`, until the page
// calls bench_done; answers what it reported.
std::optional<vt::fw::Json> run_page(const std::filesystem::path& dir, std::string url, vt::fw::CommandTable commands) {
    vt::fw::WebKitGtkOptions options;
    options.web = vt_bench::bench_web();
    options.storage_dir = dir / "webview";
    auto backend = vt::fw::WebKitGtkBackend::create(std::move(options));
    if (!backend) {
        std::fprintf(stderr, "%s\n", backend.error().c_str());
        return std::nullopt;
    }
    // Stays null if the loop ends without bench_done. Callers fold that case and nullopt together
    // with value_or and then test for a key. It is declared before the app because the bench_done
    // handler holds a reference to it.
    vt::fw::Json report;
    vt::fw::Context ctx;
    ctx.info = {"Vantrel", "2.1.0", "com.vantrel.desktop"};
    ctx.windows.push_back({.label = "main", .url = std::move(url), .title = "bench", .width = 400, .height = 300});
    vt::fw::Paths paths;
    paths.app_data = dir;
    // Added to the caller's table here, so a mode lists just the commands it measures. The handler
    // stores the arguments before it asks for the exit, because the report is returned as soon as
    // run() comes back.
    commands.push_back({"bench_done", vt::fw::Mode::Sync, [&report](const vt::fw::AppHandle& h, vt::fw::Invocation& inv) {
                            report = inv.args;
                            h.request_exit(0);
                            return vt::fw::Answer::null();
                        }});
    auto app = vt::fw::AppBuilder().paths(paths).commands(std::move(commands)).build(ctx, std::move(backend.value()));
    if (!app) return std::nullopt;
    app->run({});
    return report;
}

// Resident bytes of this process's web process (a child named WebKitWebProcess), or -1.
long long web_process_rss() {
    // Walks /proc and reads the parent id from each stat file. Entries without a readable stat
    // line are skipped, and the first direct child with the right name decides the result.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The line has the form "4321 (name) S 4300 ...". A name may itself contain spaces and
        // parentheses, so the last closing one marks its end; scanning after it yields state S and
        // parent 4300.
        auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != getpid()) continue;
        // The kernel keeps 15 characters of a name.
        if (line.substr(open + 1, close - open - 1) != "WebKitWebProces") continue;
        std::ifstream status(entry.path() / "status");
        // The kernel gives this figure in kB: "VmRSS: 204800 kB" becomes 204800 * 1024 =
        // 209,715,200 bytes. The number parser skips the blanks after the label and stops at the
        // unit.
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

// One page run yields two results: the web view's rate divided by the file's, and the memory still
// held after the burst divided by 64 MiB. The rate is already printed when unreadable memory
// figures make the mode return 1.
int roundtrip() {
    auto dir = scratch("roundtrip");
    auto file = dir / "chunk.bin";
    {
        std::vector<char> data(kSize);
        // The bytes run 7, 138, 13 and so on, modulo 256. As 131 is odd, all 256 values appear
        // before the pattern repeats.
        for (std::size_t i = 0; i < kSize; ++i) data[i] = static_cast<char>(i * 131 + 7);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the reads below open it.
        std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    // Baseline: the same bytes read from the (cached) file in the host.
    read_all(file);
    // The clock starts after the untimed read, which leaves the file in the page cache, so the
    // timed passes measure memory copies and not the disk.
    double t0 = monotonic_ms();
    std::size_t read_bytes = 0;
    for (int i = 0; i < kRounds; ++i) read_bytes += read_all(file).size();
    double file_ms = monotonic_ms() - t0;

    auto got = run_page(dir, "/?rounds=" + std::to_string(kRounds) + "&settle=" + std::to_string(kSettleSeconds),
                        {
                            // As a chunk read would: from the file, on a worker.
                            {"bench_bytes", vt::fw::Mode::Async,
                             [file](const vt::fw::AppHandle&, vt::fw::Invocation&) {
                                 // The file is read again for each request, so the host's read is
                                 // part of what the page waits for, on top of the transfer.
                                 auto shared = vt::fw::SharedBytes::read_file(file, 0, kSize);
                                 return shared ? vt::fw::Answer::shared_bytes(std::move(shared.value()))
                                               : vt::fw::Answer::failure(shared.error());
                             }},
                            {"bench_web_rss", vt::fw::Mode::Sync,
                             [](const vt::fw::AppHandle&, vt::fw::Invocation&) {
                                 return vt::fw::Answer::value(vt::fw::Json(web_process_rss()));
                             }},
                        });
    vt::fw::Json report = got.value_or(vt::fw::Json());
    // The web view keeps its storage under this folder, so it is removed only after run_page has
    // returned.
    std::filesystem::remove_all(dir);
    if (!report.contains("ms")) {
        std::fprintf(stderr, "the page failed: %s\n", report.dump().c_str());
        return 1;
    }
    double page_ms = report["ms"].get<double>();
    // Rates use decimal megabytes, unlike the memory figures below. If the page takes 400 ms for
    // 134.2 MB, that is 335.5 MB/s; a file loop of 40 ms gives 3355 MB/s, and the printed ratio is
    // 0.100.
    double mb = static_cast<double>(kSize) * kRounds / 1e6;
    double webview_rate = mb / (page_ms / 1000.0);
    double file_rate = static_cast<double>(read_bytes) / 1e6 / (file_ms / 1000.0);
    std::printf("raw round trip: %.3f (web view %.0f MB/s, %.1f ms per 16 MiB answer; file read %.0f MB/s)\n",
                webview_rate / file_rate, webview_rate, page_ms / kRounds, file_rate);
    constexpr double kMiB = 1024.0 * 1024.0;
    // A missing field defaults to -1, the value web_process_rss gives when it finds no process, so
    // the check below covers both cases for the starting figure.
    double before = report.value("rssBefore", -1.0), peak = report.value("rssPeak", -1.0);
    std::vector<double> settled = report.value("settled", std::vector<double>());
    if (before < 0 || settled.empty() || settled.back() < 0) {
        std::fprintf(stderr, "the web process's memory could not be read\n");
        return 1;
    }
    int back_within = -1;  // the first second after the burst at which it was within the target
    std::string trail;
    for (std::size_t i = 0; i < settled.size(); ++i) {
        // Sample i is counted as second i + 1, and only the first hit is kept even if memory grows
        // again later. With 200 MiB before and samples of 300, 260 and 210, the growth is 100, 60
        // and 10: back_within becomes 2 and the headline figure is 10 / 64 = 0.16.
        if (back_within < 0 && settled[i] - before <= 64 * kMiB) back_within = static_cast<int>(i) + 1;
        trail += (i ? " " : "") + std::to_string(static_cast<long>((settled[i] - before) / kMiB));
    }
    std::printf(
        "raw answers' memory: %.2f (web process %+.1f MiB %zu s after a burst of %d answers of 16 MiB, first within "
        "64 MiB after %s; %.1f MiB before, peak %.1f MiB; MiB above the start each second: %s; target within 64 MiB)\n",
        (settled.back() - before) / kMiB / 64.0, (settled.back() - before) / kMiB, settled.size(), report.value("burst", 0),
        back_within < 0 ? "never" : (std::to_string(back_within) + " s").c_str(), before / kMiB, peak / kMiB, trail.c_str());
    return 0;
}

// Each entry adds 42 characters, two quotes and a comma, so n entries take 45n + 1 bytes. 22
// entries give 991, still under 1000, so the loop stops at 23 with 1036 bytes. Both sides answer
// with this same content.
const std::string kKib = [] {
    vt::fw::Json j = vt::fw::Json::array();
    while (j.dump().size() < 1000) j.push_back("0123456789abcdef0123456789abcdef0123456789");
    return j.dump();
}();

// The page's clock is coarsened to whole milliseconds, so the ratio is of the means; the median
// and 99th percentile are in those whole milliseconds.
std::string figure(const char* what, const vt::fw::Json& app, const vt::fw::Json& floor) {
    // The leading figure is the application's mean over the floor's: 0.6 ms against 0.4 ms prints
    // 1.50. The median and p99 are shown for the application alone.
    char line[256];
    std::snprintf(line, sizeof line, "%s: %.2f (mean %.3f ms, median %.0f ms, p99 %.0f ms; floor mean %.3f ms)", what,
                  app["mean"].get<double>() / floor["mean"].get<double>(), app["mean"].get<double>(),
                  app["median"].get<double>(), app["p99"].get<double>(), floor["mean"].get<double>());
    return line;
}

// The platform's floor: a bare web view whose page calls a scheme of its own, answered at once.
vt::fw::Json commands_floor(const std::string& page) {
    // Carries data both ways through the handler's single pointer: the page's HTML in, the page's
    // report out.
    struct Floor {
        std::string page;
        vt::fw::Json report;
    } floor{page, {}};
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "vt-floor");
    // The handler has to be registered before the view loads its first address, since the page
    // itself is served through the same scheme.
    webkit_web_context_register_uri_scheme(
        context, "vt-floor",
        [](WebKitURISchemeRequest* request, gpointer data) {
            auto* f = static_cast<Floor*>(data);
            std::string path = webkit_uri_scheme_request_get_path(request);
            // Any path without a branch of its own gets the JSON null, which is how the null
            // command is answered here.
            std::string body = path == "/bench_kib" ? kKib : "null";
            const char* type = "application/json";
            if (path == "/bench_done") {
                GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
                std::string text;
                char buf[4096];
                gssize n;
                while (in && (n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr)) > 0) text.append(buf, n);
                if (in) g_object_unref(in);
                // Exceptions are off, so malformed text gives a discarded value. It contains no
                // keys, and commands() then takes its failure path.
                f->report = vt::fw::Json::parse(text, nullptr, false);
                // This only tells the main loop to end. The rest of the handler still runs, so the
                // page's last request gets its answer too.
                gtk_main_quit();
            } else if (path == "/" || path == "/commands.html") {
                body = f->page;
                type = "text/html";
            }
            // g_bytes_new copies the body, because WebKit may read the stream after this handler
            // has returned and the string is gone. The request holds its own reference to the
            // stream, so both local references are dropped below.
            GBytes* bytes = g_bytes_new(body.data(), body.size());
            GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
            webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()), type);
            g_object_unref(stream);
            g_bytes_unref(bytes);
        },
        &floor, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, "vt-floor://localhost/commands.html");
    gtk_main();
    // The bare view goes away before the caller starts the application's page, so the two are not
    // alive side by side during the second measurement.
    gtk_widget_destroy(window);
    return floor.report;
}

int commands() {
    auto dir = scratch("commands");
    // commands_floor uses GTK directly and runs before any framework backend exists, so GTK has to
    // be initialised here.
    gtk_init(nullptr, nullptr);
    std::string page;
    {
        std::ifstream in(VT_BENCH_PAGE_DIR "/commands.html");
        page.assign(std::istreambuf_iterator<char>(in), {});
    }
    vt::fw::Json floor = commands_floor(page);

    // The command answers with a JSON value and not with text, so the text is parsed once here,
    // outside the measured calls.
    vt::fw::Json kib = vt::fw::Json::parse(kKib);
    auto got = run_page(dir, "/commands.html",
                        {
                            {"bench_null", vt::fw::Mode::Sync,
                             [](const vt::fw::AppHandle&, vt::fw::Invocation&) { return vt::fw::Answer::null(); }},
                            {"bench_kib", vt::fw::Mode::Sync,
                             [kib](const vt::fw::AppHandle&, vt::fw::Invocation&) { return vt::fw::Answer::value(kib); }},
                            {"bench_emit", vt::fw::Mode::Sync,
                             [](const vt::fw::AppHandle& h, vt::fw::Invocation&) {
                                 // The event is sent before the command's own answer is returned;
                                 // the page's measurement ends when it hears the event.
                                 h.emit("bench-event", nullptr);
                                 return vt::fw::Answer::null();
                             }},
                        });
    vt::fw::Json report = got.value_or(vt::fw::Json());
    std::filesystem::remove_all(dir);
    // Both reports are needed, as each figure divides one by the other. A page that failed leaves
    // a value without this key.
    if (!report.contains("null") || !floor.contains("null")) {
        std::fprintf(stderr, "a page failed: %s / %s\n", report.dump().c_str(), floor.dump().c_str());
        return 1;
    }
    std::printf("%s\n", figure("small commands, null answer", report["null"], floor["null"]).c_str());
    std::printf("%s\n", figure("small commands, 1 KiB answer", report["kib"], floor["kib"]).c_str());
    // The bare page has no counterpart for host events, so these are plain times and not a ratio.
    const auto& e = report["event"];
    std::printf("event to the page (a command that emits, until the page hears it): mean %.3f ms, median %.0f ms, "
                "p99 %.0f ms\n",
                e["mean"].get<double>(), e["median"].get<double>(), e["p99"].get<double>());
    return 0;
}

// Polls the page until it has painted, then prints the time and ends the process.
void report_paint_when_ready(WebKitWebView* view) {
    struct Poll {
        WebKitWebView* view;
        // Allows one script at a time. The script waits for two animation frames, longer than the
        // 5 ms timer period, so without this flag calls would pile up and load the page being
        // measured.
        bool pending = false;
    };
    // Never freed: the timer and the script's callback both hold the pointer, and the timer keeps
    // running until the process exits.
    auto* poll = new Poll{view};
    g_timeout_add(5, [](gpointer data) -> gboolean {
        auto* p = static_cast<Poll*>(data);
        if (p->pending) return G_SOURCE_CONTINUE;
        p->pending = true;
        webkit_web_view_call_async_javascript_function(
            p->view, kPainted, -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer d) {
                auto* pp = static_cast<Poll*>(d);
                JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                // A failed script gives a null result, which counts as not painted yet; the flag
                // is then cleared and a later tick tries again.
                bool painted = v && jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
                if (v) g_object_unref(v);
                if (painted) {
                    std::printf("%.3f\n", wall_ms());
                    std::fflush(stdout);
                    // Leaves without tearing down GTK or running static destructors. _Exit is not
                    // bound to flush stdio, hence the fflush before it.
                    std::_Exit(0);
                }
                pp->pending = false;
            },
            p);
        return G_SOURCE_CONTINUE;
    }, poll);
}

int startup_blank() {
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, "about:blank");
    // Connecting after the load call is early enough, because the finished event is delivered
    // through the main loop, which starts below. Polling begins only at that event.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                         if (e == WEBKIT_LOAD_FINISHED) report_paint_when_ready(v);
                     }),
                     nullptr);
    gtk_main();
    // A successful run ends inside the paint callback with status 0, so getting here means the
    // loop ended without a reported paint.
    return 1;
}

int startup_app() {
    // The application as run() builds it, with its storage in a scratch home.
    auto home = scratch("startup");
    // The environment is changed before the context and the application are built, so that paths
    // derived from it land in the scratch home. The two XDG variables would otherwise take
    // precedence over locations under HOME.
    setenv("HOME", home.c_str(), 1);
    for (const char* v : {"XDG_DATA_HOME", "XDG_STATE_HOME"}) unsetenv(v);
    vt::fw::Context context = app_lib::config::build_context_on_large_stack();
    vt::fw::WebKitGtkOptions options;
    options.web = app_lib::embedded_web();
    options.app_id = context.info.identifier;
    options.storage_dir = home / "webview";
    auto backend = vt::fw::WebKitGtkBackend::create(std::move(options));
    if (!backend) return 1;
    // Taken before the backend is moved into the application, as the moved-from result can no
    // longer supply it. The timer needs it to run scripts.
    auto* raw = backend.value().get();
    auto app = app_lib::build_app(std::move(context), std::move(backend.value()));
    if (!app) return 1;
    app->run([raw](const vt::fw::AppHandle&, const vt::fw::RunEvent& e) {
        if (e.kind != vt::fw::RunEventKind::Ready) return;
        // Polls through the backend until the interface's document has painted.
        g_timeout_add(5, [](gpointer b) -> gboolean {
            // Static because the timer's one data pointer already carries the backend; the tick
            // and the script's reply share this flag, which keeps a single script in flight.
            static bool pending = false;
            if (pending) return G_SOURCE_CONTINUE;
            pending = true;
            // The protocol check comes first so that a blank document present before the interface
            // loads does not count as painted. The script then returns false and the next free
            // tick asks again.
            static_cast<vt::fw::WebKitGtkBackend*>(b)->run_script("main", std::string("if (location.protocol !== 'vantrel-app:') return false;") + kPainted,
                                [](vt::Result<vt::fw::Json> r) {
                                    pending = false;
                                    // An error or a false answer just leaves the timer polling;
                                    // there is no time limit here.
                                    if (r && r.value() == true) {
                                        std::printf("%.3f\n", wall_ms());
                                        std::fflush(stdout);
                                        std::_Exit(0);
                                    }
                                });
            return G_SOURCE_CONTINUE;
        }, raw);
    });
    // Reached only if the application's loop ends before a paint was seen, as success leaves
    // through _Exit.
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // With no argument the mode is empty, matches nothing and falls through to the usage text.
    // Status 2 sets a wrong call apart from the 1 that a failed measurement returns.
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "roundtrip") return roundtrip();
    if (mode == "commands") return commands();
    if (mode == "startup-app") return startup_app();
    if (mode == "startup-blank") return startup_blank();
    std::fprintf(stderr, "usage: webview_bench roundtrip|commands|startup-app|startup-blank\n");
    return 2;
}
