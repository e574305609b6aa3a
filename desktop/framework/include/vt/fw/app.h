#pragma once
// The application builder and the running application: plugins in registration order, state
// managed by type, the table of the application's own commands, a set-up hook and the run
// events of the loop.
#include <any>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "answer.h"
#include "backend.h"
#include "command.h"
#include "invocation.h"
#include "paths.h"
#include "result.h"
#include "worker_pool.h"

namespace vt::fw {

struct AppInfo {
    std::string name;        // product name, e.g. "Vantrel"
    std::string version;     // semantic version, e.g. "2.1.0"
    std::string identifier;  // e.g. "com.vantrel.desktop"
};

// The configuration the framework consumes whole at build time.
struct Context {
    AppInfo info;
    std::vector<WindowConfig> windows;
    Json plugin_settings = Json::object();
    // Later parts of the framework hang their tables here (policies, capabilities, assets).
    std::shared_ptr<const void> extensions;
};

enum class RunEventKind { Ready, ExitRequested, Exit, WindowDestroyed };

struct RunEvent {
    RunEventKind kind;
    int exit_code = 0;
    std::string window_label;
};

class AppCore;

// A cheap, copyable, thread-safe handle on the running application.
class AppHandle {
public:
    AppHandle() = default;
    explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

    template <class T>
    std::shared_ptr<T> state() const {
        return std::static_pointer_cast<T>(state_by_type(typeid(T)));
    }

    const AppInfo& info() const;
    const Paths& paths() const;
    const Context& context() const;

    // Events only queue: they never block the caller and never wait for the main loop.
    void emit(const std::string& event, const Json& payload) const;
    void emit_to(const std::string& label, const std::string& event, const Json& payload) const;

    // Runs `task` on the worker pool; an exception becomes a logged failure.
    void spawn(std::function<void()> task) const;
    // Runs a command body on the worker pool. Whatever happens (an error, an exception, a body
    // that forgets to answer) the caller gets exactly one answer.
    void spawn_command(Invocation inv, std::function<Reply(Invocation&)> body) const;

    void post_to_main(std::function<void()> task) const;
    void request_exit(int code) const;
    void request_restart() const;
    bool restart_requested() const;

    Backend& backend() const;
    explicit operator bool() const { return static_cast<bool>(core_); }

private:
    std::shared_ptr<void> state_by_type(const std::type_info& type) const;
    std::shared_ptr<AppCore> core_;
};

class Plugin {
public:
    virtual ~Plugin() = default;
    // Commands "plugin:<name>|<command>" reach this plugin.
    virtual std::string name() const = 0;
    virtual Result<void> initialize(const AppHandle&) { return {}; }
    // The plugin's commands, by their name after the "|"; asked for once, when the application
    // is built. Rows may keep a pointer to the plugin: it lives as long as the application.
    virtual CommandTable commands() = 0;
};

// Decides whether window `label` may call a framework or plugin command.
using Authorizer =
    std::function<Result<void>(const std::string& label, const std::string& plugin, const std::string& command)>;
using SetupHook = std::function<Result<void>(const AppHandle&)>;
using RunEventHandler = std::function<void(const AppHandle&, const RunEvent&)>;

class App;

class AppBuilder {
public:
    AppBuilder();
    AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
    // A second registration of one type is a programming error and aborts.
    template <class T>
    AppBuilder& manage(std::shared_ptr<T> state) {
        return manage_erased(typeid(T), std::static_pointer_cast<void>(std::move(state)));
    }
    // The application's own commands (names without the "plugin:" prefix).
    AppBuilder& commands(CommandTable table);
    AppBuilder& setup(SetupHook hook);
    AppBuilder& authorizer(Authorizer authorizer);
    AppBuilder& worker_threads(std::size_t count);
    // How long the end of the run waits for command bodies still running (default 5 s).
    AppBuilder& exit_wait(std::chrono::milliseconds wait);
    AppBuilder& paths(Paths paths);  // default: resolved from the environment

    Result<App> build(Context context, std::unique_ptr<Backend> backend);

private:
    AppBuilder& manage_erased(const std::type_info& type, std::shared_ptr<void> state);
    std::shared_ptr<AppCore> core_;
    bool paths_given_ = false;
};

class App {
public:
    App(App&&) noexcept;
    App& operator=(App&&) noexcept;
    ~App();

    AppHandle handle() const;
    // Runs the main loop; `on_event` sees every run event. Returns the exit code. Managed state
    // is dropped (last registered first) before this returns.
    int run(RunEventHandler on_event);
    // For tests and the command harness: the Ready phase (windows, set-up hook) without a loop.
    Result<void> start_without_loop(RunEventHandler on_event = {});
    // Stops the worker pool, waiting at most the exit wait for the command bodies still
    // running, then drops the managed state, as the end of run() does. False when some bodies
    // were still running: they are left to run on (their answers go nowhere) and the managed
    // state stays for them; run() then ends the process at once rather than returning.
    bool shut_down();

private:
    friend class AppBuilder;
    explicit App(std::shared_ptr<AppCore> core);
    std::shared_ptr<AppCore> core_;
};

}  // namespace vt::fw
