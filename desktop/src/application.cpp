#include "application.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include "config.h"
#include "dispatcher.h"
#include "logs.h"
#include "platform_backend.h"
#include "plugins.h"
#include "plugins/capabilities.h"
#include "screen_capture/capture_commands.h"
#include "screen_capture/recorder/state.h"
#include "screen_capture/system_audio/system_audio.h"
#include "single_instance.h"
#include "updater.h"

namespace app_lib {

vt::Result<vt::fw::App> build_app(vt::fw::Context context, std::unique_ptr<vt::fw::Backend> backend,
                                  BuildOptions options) {
    vt::fw::AppBuilder builder;
    for (auto& p : make_plugins(context)) builder.plugin(std::move(p));
    const auto& engine = *screen_capture::recorder::with_defaults(options.recorder).engine;
    auto sources = options.capture_sources ? options.capture_sources : screen_capture::sources::display_sources();
    builder.manage(std::make_shared<screen_capture::system_audio::SystemAudioState>(engine))
        .manage(std::make_shared<screen_capture::sources::SourceListing>(
            screen_capture::sources::SourceListing{std::move(sources), &engine}))
        .manage(screen_capture::recorder::ScreenRecorderState::create(options.recorder))
        .manage(std::make_shared<updater::PendingUpdate>(std::move(options.update_settings)))
        .manage(std::make_shared<updater::RecordingActivity>())
        .commands(command_table())
        .setup(logs::install_log_file)
        .authorizer(capabilities::make_authorizer());
    if (options.paths) builder.paths(*options.paths);
    return builder.build(std::move(context), std::move(backend));
}

void on_run_event(const vt::fw::AppHandle& app, const vt::fw::RunEvent& event) {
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
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

std::atomic<pid_t> exit_signal_waiter{0};

extern "C" void forward_exit_signal(int sig) {
    pid_t tid = exit_signal_waiter.load();
    if (tid > 0) ::syscall(SYS_tgkill, ::getpid(), tid, sig);
}

void watch_exit_signals(sigset_t set, vt::fw::AppHandle app) {
    std::promise<void> started;
    auto ready = started.get_future();
    std::thread([set, app, started = std::move(started)]() mutable {
        exit_signal_waiter.store(static_cast<pid_t>(::syscall(SYS_gettid)));
        started.set_value();
        int sig = 0;
        while (sigwait(&set, &sig) == 0) app.request_exit(0);
    }).detach();
    ready.wait();
    // Threads that libraries start while they load (JavaScriptCore's) leave the signals
    // unblocked. With a window the main loop handles them; without one nothing would, and the
    // default action would end the process before a recording is finalised, so any such
    // delivery is handed to the waiting thread.
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction forward {};
        forward.sa_handler = forward_exit_signal;
        sigemptyset(&forward.sa_mask);
        forward.sa_flags = SA_RESTART;
        sigaction(sig, &forward, nullptr);
    }
}

int setup_failed(const std::string& why) {
    std::fprintf(stderr, "Failed to setup app: %s\n", why.c_str());
    return 1;
}

}  // namespace

int run() {
    sigset_t signals = block_exit_signals();
    vt::fw::Context context = config::build_context_on_large_stack();
    // Without a display no window can open: fail before taking the single-instance lock, so
    // the next launch with a display becomes the running instance.
    if (auto display = open_platform_display(context); !display) return setup_failed(display.error());
    auto instance = single_instance::claim_for_launch(context);  // before any window opens
    if (instance.forwarded()) return instance.exit_code();
    auto backend = make_platform_backend(context);
    if (!backend) return setup_failed(backend.error());
    auto app = build_app(std::move(context), std::move(backend.value()));
    if (!app) {
        std::fprintf(stderr, "An error occurred while running the application: %s\n", app.error().c_str());
        return 1;
    }
    watch_exit_signals(signals, app->handle());
    return app->run(on_run_event);
}

}  // namespace app_lib
