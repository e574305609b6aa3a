/*
 * Carries an application from setup to exit around one shared AppCore. The builder fills a core
 * with plugins, states, commands and hooks; build attaches that core to the backend, starts the
 * worker pool and initializes the plugins; run then hands the thread to the backend's loop. The
 * backend calls back into the core when it is ready, when a page sends a command, when exit is
 * requested and when a window goes. Handles share ownership of the core, so that tasks and
 * commands reach the same state from other threads. At the end the pool is stopped before the
 * states are dropped, because running bodies may still use them.
 */
#include "vt/fw/app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "core_plugins.h"
#include "vt/fw/log.h"

namespace vt::fw {

class AppCore final : public BackendHost, public std::enable_shared_from_this<AppCore> {
public:
    Context context;
    Paths paths;
    std::unique_ptr<Backend> backend;
    std::vector<std::unique_ptr<Plugin>> plugins;
    // A vector and not a map, because shut_down relies on the order of registration to drop the
    // states in reverse.
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states;
    // Taken by lookups through a handle, which may come from workers, and by shut_down when it
    // empties the list.
    std::mutex states_mutex;
    using Rows = std::unordered_map<std::string, CommandSpec>;
    Rows app_commands;
    std::unordered_map<std::string, Rows> plugin_commands;  // by plugin name; the first one registered wins
    SetupHook setup;
    Authorizer authorizer;
    RunEventHandler on_event;
    std::size_t worker_count = 16;
    // The longest time shut_down gives the pool to finish its running commands.
    std::chrono::milliseconds exit_wait{5000};
    // Null until build has made it and again after shut_down, so whoever submits work has to test
    // it first.
    std::unique_ptr<WorkerPool> pool;
    std::atomic<bool> restart{false};
    // Set by the first exit request, so that later ones change nothing.
    std::atomic<bool> exit_requested{false};
    // Lets shut_down be called twice: run calls it, and so does App's destructor.
    bool shut = false;

    // Works only while a shared_ptr owns the core; otherwise shared_from_this throws.
    AppHandle handle() { return AppHandle(shared_from_this()); }

    // Whatever the handler throws is logged and ends here, so it cannot unwind through the
    // backend's callbacks or keep shut_down from running after the Exit event.
    void fire(const RunEvent& ev) {
        if (!on_event) return;
        try {
            on_event(handle(), ev);
        } catch (const std::exception& e) {
            log::error("vt::app", std::string("The run-event handler failed: ") + e.what());
        } catch (...) {
            log::error("vt::app", "The run-event handler failed");
        }
    }

    // on_ready has no caller to return an error to, so the failure goes to stderr and the backend
    // is asked to quit with code 1.
    void fatal_setup(const std::string& why) {
        std::fprintf(stderr, "Failed to setup app: %s\n", why.c_str());
        std::fflush(stderr);
        backend->quit(1);
    }

    // Windows come first, so the setup hook can count on them; Ready fires only if both steps
    // succeeded. The first error ends the sequence. Under the loop on_ready makes that error
    // fatal, while start_without_loop returns it to its caller.
    Result<void> ready() {
        for (const auto& w : context.windows) {
            if (auto r = backend->create_window(w); !r) return r;
        }
        if (setup) {
            try {
                if (auto r = setup(handle()); !r) return r;
            } catch (const std::exception& e) {
                return err(e.what());
            }
        }
        fire(RunEvent{RunEventKind::Ready});
        return {};
    }

    void on_ready() override {
        if (auto r = ready(); !r) fatal_setup(r.error());
    }

    void on_ipc(const std::string& label, std::string command, Json args, Responder::Deliver deliver,
                ChannelResolver channels) override {
        Invocation inv;
        // Must stay ahead of the next line: the responder copies the command's name, which is then
        // moved into the invocation.
        inv.responder = Responder(command, std::move(deliver));
        inv.command = std::move(command);
        // Anything but an object becomes an empty one, so the argument readers report a missing
        // name instead of meeting an array or a number.
        inv.args = args.is_object() ? std::move(args) : Json::object();
        inv.window_label = label;
        inv.channels = std::move(channels);
        // A throw becomes a failure answer. If the command had already answered, this second
        // answer is ignored by the responder.
        try {
            route(inv);
        } catch (const std::exception& e) {
            inv.respond(Answer::failure("Command " + inv.command + " failed: " + e.what()));
        } catch (...) {
            inv.respond(Answer::failure("Command " + inv.command + " failed"));
        }
    }

    // Lookup, then the authorizer for a plugin's command (before its row, so that a window
    // learns nothing of the commands it may not call), then the row: see run_command.
    void route(Invocation& inv) {
        static constexpr std::string_view kPrefix = "plugin:";
        const std::string& name = inv.command;
        // Borrowed from the command tables, which are filled by the builder before the App exists.
        const CommandSpec* spec = nullptr;
        if (name.rfind(kPrefix, 0) == 0) {
            // "plugin:event|listen" splits into the plugin "event" and the command "listen".
            // Without a bar the name matches no plugin and ends as not found.
            auto bar = name.find('|');
            auto rows = bar == std::string::npos
                            ? plugin_commands.end()
                            : plugin_commands.find(name.substr(kPrefix.size(), bar - kPrefix.size()));
            if (rows != plugin_commands.end()) {
                std::string cmd = name.substr(bar + 1);
                if (authorizer) {
                    if (auto ok = authorizer(inv.window_label, rows->first, cmd); !ok) {
                        inv.respond(failure_of(ok));
                        return;
                    }
                }
                if (auto row = rows->second.find(cmd); row != rows->second.end()) spec = &row->second;
            }
        } else if (auto row = app_commands.find(name); row != app_commands.end()) {
            spec = &row->second;
        }
        // A name without a bar, an unknown plugin and an unknown row all end in this same answer.
        if (!spec) {
            inv.respond(Answer::failure("Command " + name + " not found"));
            return;
        }
        run_command(handle(), *spec, inv);
    }

    void on_exit_requested(int code) override {
        // exchange returns the previous value, so only the first request gets past this line and
        // its code is the one used.
        if (exit_requested.exchange(true)) return;
        // The handler hears of the exit before the backend is told to quit. It has no way to
        // refuse: its outcome is not looked at.
        fire(RunEvent{RunEventKind::ExitRequested, code});
        backend->quit(code);
    }

    void on_window_destroyed(const std::string& label) override {
        fire(RunEvent{RunEventKind::WindowDestroyed, 0, label});
    }

    // Tells whether all workers finished within exit_wait. If not, the states stay in the core,
    // because the bodies left running may still use them.
    bool shut_down() {
        if (shut) return drained;
        shut = true;
        // Exit is never held up for long: a body blocked behind something outside (a keyring
        // prompt, a stuck disk) is left running, and its answer is dropped with the loop.
        if (pool && !pool->stop(exit_wait)) {
            drained = false;
            log::warn("vt::app",
                      std::to_string(pool->busy()) +
                          " command(s) still running at exit were left unfinished; their answers are dropped");
            pool.reset();  // its detached workers keep their own state
            return false;
        }
        pool.reset();
        // Swapped out under the lock but destroyed after it is released: a state's destructor may
        // look up another state, and taking the same mutex again would deadlock.
        std::vector<std::pair<std::type_index, std::shared_ptr<void>>> doomed;
        {
            std::lock_guard<std::mutex> lock(states_mutex);
            doomed.swap(states);
        }
        while (!doomed.empty()) doomed.pop_back();  // last registered, first dropped
        return true;
    }
    // Keeps the first call's result for the later ones.
    bool drained = true;
};

// ---- AppHandle ----

std::shared_ptr<void> AppHandle::state_by_type(const std::type_info& type) const {
    // The pointer returned shares ownership, so a state taken before shut_down lives on until its
    // last user lets go. A type that was not registered gives null.
    std::lock_guard<std::mutex> lock(core_->states_mutex);
    for (auto& [t, s] : core_->states) {
        if (t == std::type_index(type)) return s;
    }
    return nullptr;
}

const AppInfo& AppHandle::info() const { return core_->context.info; }
const Paths& AppHandle::paths() const { return core_->paths; }
const Context& AppHandle::context() const { return core_->context; }
Backend& AppHandle::backend() const { return *core_->backend; }

void AppHandle::emit(const std::string& event, const Json& payload) const { emit_to(std::string(), event, payload); }

// The event is captured by value because the posted task may run after the caller's arguments are
// gone.
void AppHandle::emit_to(const std::string& label, const std::string& event, const Json& payload) const {
    Backend* b = core_->backend.get();
    b->post([b, label, event, payload] { b->deliver_event(label, event, payload); });
}

void AppHandle::spawn(std::function<void()> task) const {
    if (!core_->pool || !core_->pool->submit(std::move(task))) {
        log::warn("vt::app", "A background task was dropped because the application is ending");
    }
}

void AppHandle::spawn_command(Invocation inv, std::function<Reply(Invocation&)> body) const {
    // Shared because both the task and its failure path need the invocation, and std::function
    // requires closures that can be copied.
    auto shared = std::make_shared<Invocation>(std::move(inv));
    auto fail = [shared](const std::string& why) {
        shared->respond(Answer::failure("Command " + shared->command + " failed: " + why));
    };
    auto task = [shared, body = std::move(body)] {
        // No answer here means that the body has kept the responder and answers later. If no copy
        // of it ever does, the responder's state sends a failure when the last one goes.
        if (auto answer = body(*shared)) shared->respond(std::move(*answer));
    };
    // A pool that is gone or refuses the task still leads to an answer, so the page is not left
    // waiting.
    if (!core_->pool || !core_->pool->submit(task, fail)) fail("the application is ending");
}

void AppHandle::post_to_main(std::function<void()> task) const { core_->backend->post(std::move(task)); }

void AppHandle::request_exit(int code) const {
    // The closure holds its own reference, so the core is still there when the task runs even if
    // this handle is gone.
    auto core = core_;
    core->backend->post([core, code] { core->on_exit_requested(code); });
}

void AppHandle::request_restart() const {
    // Stored before the exit is posted, so run finds the flag set once the loop returns.
    core_->restart.store(true);
    request_exit(0);
}

bool AppHandle::restart_requested() const { return core_->restart.load(); }

// ---- AppBuilder ----

AppBuilder::AppBuilder() : core_(std::make_shared<AppCore>()) {}

// Order matters: build initializes the plugins in this order, and the first one of a name owns the
// commands under it.
AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> p) {
    core_->plugins.push_back(std::move(p));
    return *this;
}

// One state per type: a second one could never be reached by a lookup, so registering it aborts
// the process.
AppBuilder& AppBuilder::manage_erased(const std::type_info& type, std::shared_ptr<void> state) {
    for (auto& [t, s] : core_->states) {
        if (t == std::type_index(type)) {
            std::fprintf(stderr, "state of type %s is already managed\n", type.name());
            std::abort();
        }
    }
    core_->states.emplace_back(std::type_index(type), std::move(state));
    return *this;
}

AppBuilder& AppBuilder::commands(CommandTable table) {
    // emplace leaves an existing row alone, so the first command of a name wins. The key is copied
    // from the row before the row itself is moved, as a pair builds its first member first.
    for (auto& row : table) core_->app_commands.emplace(row.name, std::move(row));
    return *this;
}
AppBuilder& AppBuilder::setup(SetupHook h) {
    core_->setup = std::move(h);
    return *this;
}
AppBuilder& AppBuilder::authorizer(Authorizer a) {
    core_->authorizer = std::move(a);
    return *this;
}
AppBuilder& AppBuilder::worker_threads(std::size_t count) {
    core_->worker_count = count;
    return *this;
}
AppBuilder& AppBuilder::exit_wait(std::chrono::milliseconds wait) {
    core_->exit_wait = wait;
    return *this;
}
AppBuilder& AppBuilder::paths(Paths p) {
    core_->paths = std::move(p);
    paths_given_ = true;
    return *this;
}

Result<App> AppBuilder::build(Context context, std::unique_ptr<Backend> backend) {
    if (!backend) return err("no backend");
    auto core = std::move(core_);
    // The builder gets a new core, so later calls on it do not reach into the application being
    // built.
    core_ = std::make_shared<AppCore>();
    core->context = std::move(context);
    if (!paths_given_) {
        auto p = Paths::resolve(core->context.info.identifier);
        if (!p) return err("Cannot resolve the application paths: " + p.error());
        core->paths = std::move(p.value());
    }
    // Appended last, so an application's plugin with the same name takes precedence over a core
    // one.
    for (auto& p : make_core_plugins()) core->plugins.push_back(std::move(p));
    for (auto& p : core->plugins) {
        auto [rows, fresh] = core->plugin_commands.try_emplace(p->name());
        if (!fresh) continue;  // a second plugin of one name is never reached
        for (auto& row : p->commands()) rows->second.emplace(row.name, std::move(row));
    }
    core->backend = std::move(backend);
    core->backend->attach(core.get());
    core->pool = std::make_unique<WorkerPool>(core->worker_count);
    // Initialization comes after paths, backend and pool are in place, because plugins may use all
    // of them through the handle. It also runs for a plugin whose commands were skipped above. The
    // first failure ends the build.
    AppHandle handle(core);
    for (auto& p : core->plugins) {
        if (auto r = p->initialize(handle); !r) return err("plugin " + p->name() + ": " + r.error());
    }
    return App(std::move(core));
}

// ---- App ----

App::App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() {
    // A moved-from App has no core and nothing to shut down.
    if (core_) shut_down();
}

AppHandle App::handle() const { return core_->handle(); }

namespace {
// `executable` is the program's path as it was at start: after an update renamed a new file
// over it, /proc/self/exe still names the old, replaced one.
void restart_process(const std::string& executable) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> parts;
    std::string cur;
    // Each argument in cmdline ends with a zero byte: "app\0--x\0" gives the two parts "app" and
    // "--x".
    for (char c : all) {
        if (c == '\0') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // Points into the strings of parts, which must not change from here on. execv needs the
    // closing null pointer.
    std::vector<char*> argv;
    for (auto& s : parts) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execv(executable.empty() ? "/proc/self/exe" : executable.c_str(), argv.data());
    // Reached only if execv failed, as on success it does not return; run then ends in the usual
    // way.
    std::fprintf(stderr, "restart failed\n");
}
}  // namespace

int App::run(RunEventHandler on_event) {
    core_->on_event = std::move(on_event);
    std::error_code unresolved;
    // Read before the loop starts. On failure the path is empty and restart_process falls back to
    // /proc/self/exe.
    std::string executable = std::filesystem::read_symlink("/proc/self/exe", unresolved).string();
    int code = core_->backend->run();
    // Fired before shut_down, so the handler can still use the states and the pool.
    core_->fire(RunEvent{RunEventKind::Exit, code});
    bool restart = core_->restart.load();
    bool drained = shut_down();
    // Comes before the drained check: a successful exec replaces the process, along with any
    // workers still running.
    if (restart) restart_process(executable);
    if (!drained) {
        // Returning would run the process's destructors under the bodies still running. What
        // they write is never half-done on disk (stores and exports go through a temporary
        // file and a rename, the keyring's items change atomically), so ending now is safe.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

// Does the start-up work in the calling thread. No Exit event follows on this path, and shut_down
// is left to the caller or the destructor.
Result<void> App::start_without_loop(RunEventHandler on_event) {
    core_->on_event = std::move(on_event);
    return core_->ready();
}

bool App::shut_down() { return core_->shut_down(); }

}  // namespace vt::fw
