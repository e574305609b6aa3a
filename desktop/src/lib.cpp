/*
 * Builds the application and runs it until exit. run blocks the exit signals, claims the single
 * instance, then hands the context and the backend to build_app and enters the event loop with
 * on_run_event as its callback. A signal taken by the watcher thread becomes an exit request on
 * the app handle, so it ends in the same callback as an ordinary exit.
 */
#include "lib.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "config.h"
#include "dispatcher.h"
#include "logs.h"
#include "platform_backend.h"
#include "plugins.h"
#include "plugins/capabilities.h"
#include "screen_capture/mod.h"
#include "screen_capture/recorder/state.h"
#include "single_instance.h"
#include "updater.h"

namespace app_lib {

vt::Result<vt::fw::App> build_app(vt::fw::Context context, std::unique_ptr<vt::fw::Backend> backend,
                                  BuildOptions options) {
    vt::fw::AppBuilder builder;
    for (auto& p : make_plugins(context)) builder.plugin(std::move(p));
    builder.manage(std::make_shared<screen_capture::SystemAudioState>())
        .manage(screen_capture::recorder::ScreenRecorderState::create(options.recorder))
        .manage(std::make_shared<updater::PendingUpdate>())
        .manage(std::make_shared<updater::RecordingActivity>())
        .invoke_handler(dispatch)
        .setup(logs::install_log_file)
        .authorizer(capabilities::make_authorizer());
    if (options.paths) builder.paths(*options.paths);
    return builder.build(std::move(context), std::move(backend));
}

void on_run_event(const vt::fw::AppHandle& app, const vt::fw::RunEvent& event) {
    // One shutdown can deliver both kinds, so the finalising call may be made twice.
    if (event.kind == vt::fw::RunEventKind::ExitRequested || event.kind == vt::fw::RunEventKind::Exit) {
        screen_capture::recorder::finalize_active_recording_before_exit(app);
    }
}

namespace {

// SIGINT and SIGTERM become exit requests, so a recording in progress is finalised. The signals
// are blocked in every thread and taken by one waiting thread.
sigset_t block_exit_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // A new thread inherits its creator's mask, so this covers only threads started after the
    // call. That is why run makes it first.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

void watch_exit_signals(sigset_t set, vt::fw::AppHandle app) {
    std::thread([set, app] {
        int sig = 0;
        while (sigwait(&set, &sig) == 0) app.request_exit(0);
    }).detach();
}

}  // namespace

int run() {
    sigset_t signals = block_exit_signals();
    vt::fw::Context context = config::build_context_on_large_stack();
    auto instance = single_instance::claim_for_launch(context);  // before any window opens
    // A forwarded launch ends here, before a backend is created.
    if (instance.forwarded()) return instance.exit_code();
    auto backend = make_platform_backend(context);
    auto app = build_app(std::move(context), std::move(backend));
    if (!app) {
        std::fprintf(stderr, "error while running application: %s\n", app.error().c_str());
        return 1;
    }
    // The watcher needs the app's handle. A signal that arrived during the build stayed pending
    // because it was blocked, and sigwait takes it now.
    watch_exit_signals(signals, app->handle());
    return app->run(on_run_event);
}

}  // namespace app_lib
