#pragma once
// Runs an application on the real WebKitGTK backend: the GTK main loop on the test's own thread,
// the scenario on a second thread that talks to the pages through scripts and ends the run when
// it returns. A watchdog ends a run that hangs.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "vt/fw/app.h"
#include "vt/fw/webkitgtk/webkitgtk_backend.h"

namespace vt_test {

using namespace std::chrono_literals;
using vt::fw::Json;

inline std::filesystem::path temp_dir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("vt-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// WebKit's helper processes may still be writing a storage folder as a run ends; a folder
// left behind is no fault of the code under test.
inline void remove_quietly(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// What a shell command prints on standard output.
inline std::string shell_output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

inline vt::fw::WindowConfig window(const std::string& label, const std::string& url = "index.html") {
    vt::fw::WindowConfig w;
    w.label = label;
    w.url = url;
    w.title = "vt-test " + label + " " + std::to_string(::getpid());
    w.width = 640;
    w.height = 400;
    return w;
}

// The backend as the tests use it: the page's console on standard output.
inline std::unique_ptr<vt::fw::WebKitGtkBackend> make_test_backend(const vt::fw::EmbeddedWeb& web,
                                                                   const std::filesystem::path& storage,
                                                                   std::filesystem::path runtime = {}) {
    vt::fw::WebKitGtkOptions options;
    options.web = web;
    options.storage_dir = storage;
    options.runtime_dir = runtime.empty() ? storage / "runtime" : runtime;
    options.console_to_stdout = true;
    options.mock_capture_devices = true;
    auto b = vt::fw::WebKitGtkBackend::create(std::move(options));
    if (!b) {
        ADD_FAILURE() << b.error();
        return nullptr;
    }
    return std::move(b.value());
}

class LiveHost {
public:
    // An application of the framework alone, with the test's own commands.
    LiveHost(const vt::fw::EmbeddedWeb& web, std::vector<vt::fw::WindowConfig> windows, vt::fw::CommandTable commands,
             std::filesystem::path storage, std::filesystem::path runtime = {}) {
        auto backend = make_test_backend(web, storage, std::move(runtime));
        backend_ = backend.get();
        if (!backend) return;
        vt::fw::Context ctx;
        ctx.info = {"Vantrel", "2.1.0", "com.vantrel.desktop"};
        ctx.windows = std::move(windows);
        vt::fw::Paths paths;
        paths.app_data = storage;
        auto built = vt::fw::AppBuilder().commands(std::move(commands)).paths(paths).build(ctx, std::move(backend));
        if (!built)
            ADD_FAILURE() << built.error();
        else
            app_.emplace(std::move(built.value()));
    }

    // An application assembled elsewhere (the real one) on `backend`.
    LiveHost(vt::fw::App app, vt::fw::WebKitGtkBackend* backend) : backend_(backend) { app_.emplace(std::move(app)); }

    bool ok() const { return app_.has_value() && backend_; }
    vt::fw::AppHandle handle() const { return app_->handle(); }
    vt::fw::WebKitGtkBackend& backend() const { return *backend_; }

    // Returns the loop's exit code; `events` sees every run event.
    int run(std::function<void(LiveHost&)> scenario, std::chrono::seconds limit = 120s,
            vt::fw::RunEventHandler events = {}) {
        auto h = handle();
        std::thread worker([this, h, scenario] {
            scenario(*this);
            h.request_exit(0);
        });
        guint watchdog = g_timeout_add_seconds(
            static_cast<guint>(limit.count()),
            [](gpointer self) -> gboolean {
                ADD_FAILURE() << "the scenario did not end in time";
                static_cast<LiveHost*>(self)->handle().request_exit(99);
                return G_SOURCE_REMOVE;
            },
            this);
        int code = app_->run(std::move(events));
        g_source_remove(watchdog);
        worker.join();
        return code;
    }

    // Runs `f` on the main thread and waits for its result.
    template <class F>
    auto on_main(F f, std::chrono::milliseconds timeout = 10s) -> std::optional<decltype(f())> {
        using T = decltype(f());
        auto promise = std::make_shared<std::promise<T>>();
        auto future = promise->get_future();
        handle().post_to_main([promise, f]() mutable { promise->set_value(f()); });
        if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
        return future.get();
    }

    // Runs `body` as an async function in the page of `label`. Scenario thread only.
    vt::Result<Json> eval(const std::string& label, const std::string& body, std::chrono::milliseconds timeout = 15s) {
        auto promise = std::make_shared<std::promise<vt::Result<Json>>>();
        auto future = promise->get_future();
        auto* b = backend_;
        handle().post_to_main([promise, b, label, body] {
            b->run_script(label, body, [promise](vt::Result<Json> r) { promise->set_value(std::move(r)); });
        });
        if (future.wait_for(timeout) != std::future_status::ready) return vt::err("timed out: " + body.substr(0, 80));
        return future.get();
    }

    // Waits until the page of `label` has loaded with the host global in place. The waits end as
    // soon as their condition holds; their limits are sized for a loaded machine, where a web
    // process can take many seconds to start and load the whole interface.
    bool wait_ready(const std::string& label, std::chrono::milliseconds timeout = 60s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto r = eval(
                label, "return document.readyState === 'complete' && typeof window.__VT_DESKTOP__ === 'object';", 2s);
            if (r && r.value() == true) return true;
            std::this_thread::sleep_for(30ms);
        }
        return false;
    }

    // Polls `body` until it answers true.
    bool wait_true(const std::string& label, const std::string& body, std::chrono::milliseconds timeout = 45s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto r = eval(label, body, 2s);
            if (r && r.value() == true) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    std::optional<vt::fw::App> app_;
    vt::fw::WebKitGtkBackend* backend_ = nullptr;
};

}  // namespace vt_test
