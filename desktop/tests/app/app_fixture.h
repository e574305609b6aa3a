/*
 * Gives a test a started application over a fake window backend, along with a new folder, a log
 * sink kept in memory and a source lister that finds nothing. The fixture's constructor fills in
 * whatever build options the test left open, builds the app with the backend and starts it without
 * an event loop. Tests then send commands through `call` as if from a window and look at the
 * answers.
 */
#pragma once
// Builds the real application on the in-process backend with its paths under a fresh
// temporary folder, with the windows a test asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "config.h"
#include "fake_backend.h"
#include "application.h"
#include "screen_capture/recorder/engine.h"
#include "vt/fw/log.h"

namespace vt_test {

// The process id keeps test processes that run side by side apart, and the random number separates
// folders within one process. Unseeded, `std::rand` repeats its sequence in each process, so a
// reused process id can lead to an old folder; hence the removal first.
inline std::filesystem::path fresh_dir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("vt-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Log records as "<target> <LEVEL> <message>".
struct CapturedLog : vt::log::Sink {
    // Guards `lines` against records from several threads. A test that reads `lines` directly must
    // do so once logging has ended.
    std::mutex m;
    std::vector<std::string> lines;
    void write(const vt::log::Record& r) override {
        std::lock_guard<std::mutex> lock(m);
        lines.push_back(std::string(r.target) + " " + std::string(vt::log::level_name(r.level)) + " " +
                        std::string(r.message));
    }
    // Hands over the collected lines and leaves the list empty, so the next call gives only what
    // was logged in between.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(m);
        return std::exchange(lines, {});
    }
};

struct NoCaptureSources final : app_lib::screen_capture::sources::SourceFacility {
    vt::Result<std::vector<app_lib::screen_capture::sources::MonitorSource>> monitors() override {
        return std::vector<app_lib::screen_capture::sources::MonitorSource>{};
    }
    vt::Result<std::vector<app_lib::screen_capture::sources::WindowSource>> windows() override {
        return std::vector<app_lib::screen_capture::sources::WindowSource>{};
    }
};

struct AppFixture {
    std::filesystem::path root;
    // Does not own the backend: the `unique_ptr` to it is moved into `build_app`.
    vt::fw::FakeBackend* backend = nullptr;
    std::optional<vt::fw::App> app;

    // `options.paths`, when unset, become temporary folders of the fixture.
    explicit AppFixture(std::vector<std::string> extra_windows = {}, app_lib::BuildOptions options = {})
        : root(fresh_dir("app")) {
        auto ctx = app_lib::config::build_context();
        for (auto& w : extra_windows) ctx.windows.push_back(vt::fw::WindowConfig{.label = w});
        vt::fw::Paths paths;
        paths.home = root;
        paths.app_data = root / "data";
        paths.app_log = root / "logs";
        auto b = std::make_unique<vt::fw::FakeBackend>();
        backend = b.get();
        if (!options.paths) options.paths = paths;
        // No real capture in these suites: the stub answers and no screen or window is listed,
        // unless a test brings its engine.
        if (!options.recorder.engine) {
            options.recorder.engine = &app_lib::screen_capture::recorder::stub_engine();
            if (!options.capture_sources) options.capture_sources = std::make_shared<NoCaptureSources>();
        }
        auto built = app_lib::build_app(std::move(ctx), std::move(b), std::move(options));
        EXPECT_TRUE(built.ok());
        app.emplace(std::move(built.value()));
        auto started = app->start_without_loop(app_lib::on_run_event);
        EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    }
    // The app ends first because its data and log folders lie under `root`, unless the test set
    // other paths.
    ~AppFixture() {
        app->shut_down();
        std::filesystem::remove_all(root);
    }
    vt::fw::AppHandle handle() const { return app->handle(); }
    vt::fw::Answer call(const std::string& label, const std::string& cmd, vt::fw::Json args = vt::fw::Json::object()) {
        return backend->invoke_and_wait(label, cmd, std::move(args));
    }
};

}  // namespace vt_test
