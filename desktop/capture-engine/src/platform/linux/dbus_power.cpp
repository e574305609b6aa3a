/*
 * Keeps the display awake and reports wake-ups by talking to D-Bus over private connections. Each
 * assertion or wake watch owns its own connection, and destroying that object is what undoes it.
 * An assertion tries the session's screensaver first and falls back to a logind lock, while a
 * watch runs a main loop on its own thread and calls its handler from there. Both classes keep
 * their objects in a map under mutex_, and removal moves the object out first so the bus traffic
 * of its teardown happens without the lock.
 */
#include "platform/linux/dbus_power.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "runtime/diagnostics_log.h"

namespace vt::capture {
namespace {

// Bounds the wait for a reply in the inhibit and uninhibit calls, so an unresponsive service holds
// the caller for two seconds per call.
constexpr int kCallTimeoutMs = 2'000;

// The environment variable wins and is returned unchecked; a variable that is set but blank counts
// as unset. The socket path is used just when something exists there, which spares a connection
// attempt that cannot succeed.
std::string addressOr(const char* variable, const std::string& socketPath) {
    if (const char* value = std::getenv(variable); value && *value) return value;
    if (!socketPath.empty() && ::access(socketPath.c_str(), F_OK) == 0) return "unix:path=" + socketPath;
    return "";
}

// A private connection to the bus at `address`, or nothing (with the error's code).
GDBusConnection* connectTo(const std::string& address, int64_t* errorCode) {
    // errorCode stays untouched here, so the caller keeps its starting value or the code of an
    // earlier attempt.
    if (address.empty()) return nullptr;
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        *errorCode = error ? error->code : -1;
        g_clear_error(&error);
        return nullptr;
    }
    // GLib ends the whole process when the bus drops a connection that has this flag set, so it is
    // switched off for a host that must survive a bus restart.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

}  // namespace

// With XDG_RUNTIME_DIR set to /run/user/1000 and no address in the environment, the result is
// unix:path=/run/user/1000/bus, provided that socket exists.
std::string sessionBusAddress() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return addressOr("DBUS_SESSION_BUS_ADDRESS", runtime ? std::string(runtime) + "/bus" : "");
}

std::string systemBusAddress() { return addressOr("DBUS_SYSTEM_BUS_ADDRESS", "/run/dbus/system_bus_socket"); }

// What keeps one assertion in force: either a screensaver cookie on the session bus or a logind
// lock descriptor on the system bus. The connection stays open as long as the assertion does.
struct DbusPowerAssertions::Held {
    GDBusConnection* connection = nullptr;
    std::optional<uint32_t> screensaverCookie;
    int inhibitorFd = -1;

    ~Held() {
        // The cookie has to be given back while the connection is still open, so this comes before
        // the close below. A failed reply is ignored because the connection is closed next in
        // either case.
        if (screensaverCookie && connection) {
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                "org.freedesktop.ScreenSaver", "UnInhibit", g_variant_new("(u)", *screensaverCookie), nullptr,
                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
            if (reply) g_variant_unref(reply);
        }
        if (inhibitorFd >= 0) ::close(inhibitorFd);  // closing the lock releases it
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
    }
};

DbusPowerAssertions::DbusPowerAssertions() = default;
DbusPowerAssertions::~DbusPowerAssertions() = default;

// Makes the bus calls without holding mutex_, so a slow service does not block release() of
// another assertion. The lock is taken just to store the finished Held under a new id.
Expected<uint32_t, int64_t> DbusPowerAssertions::preventDisplaySleep(const std::string& reason) {
    int64_t code = -1;
    auto held = std::make_unique<Held>();
    if (GDBusConnection* session = connectTo(sessionBusAddress(), &code)) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
            "Inhibit", g_variant_new("(ss)", "Vantrel", reason.c_str()), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
        if (reply) {
            guint32 cookie = 0;
            g_variant_get(reply, "(u)", &cookie);
            g_variant_unref(reply);
            // From here Held owns the connection and closes it; on the failure branch it was never
            // handed over and is closed by hand.
            held->connection = session;
            held->screensaverCookie = cookie;
        } else {
            code = error ? error->code : -1;
            g_clear_error(&error);
            g_dbus_connection_close_sync(session, nullptr, nullptr);
            g_object_unref(session);
        }
    }
    // The logind attempt runs when the session bus was absent or refused. Its error code then
    // replaces the one from the session bus.
    if (!held->connection) {
        if (GDBusConnection* system = connectTo(systemBusAddress(), &code)) {
            GError* error = nullptr;
            GUnixFDList* fds = nullptr;
            GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
                system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                "Inhibit", g_variant_new("(ssss)", "idle", "Vantrel", reason.c_str(), "block"), G_VARIANT_TYPE("(h)"),
                G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &fds, nullptr, &error);
            if (reply && fds) {
                gint32 index = -1;
                // The "h" value is an index into the descriptor list that came with the reply, not
                // a descriptor itself.
                g_variant_get(reply, "(h)", &index);
                // The list hands out a duplicate, so it can be released below while inhibitorFd
                // stays open. On failure this yields -1, which the check below treats as a
                // refusal.
                held->inhibitorFd = g_unix_fd_list_get(fds, index, nullptr);
            }
            if (reply) g_variant_unref(reply);
            if (fds) g_object_unref(fds);
            if (held->inhibitorFd >= 0) {
                held->connection = system;
            } else {
                code = error ? error->code : -1;
                g_clear_error(&error);
                g_dbus_connection_close_sync(system, nullptr, nullptr);
                g_object_unref(system);
            }
        }
    }
    if (!held->connection) return code;
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t id = next_++;
    held_.emplace(id, std::move(held));
    return id;
}

void DbusPowerAssertions::release(uint32_t assertionId) {
    // Declared outside the locked block so that ~Held, with its blocking bus calls, runs after
    // mutex_ is free again. An unknown or already released id does nothing.
    std::unique_ptr<Held> held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = held_.find(assertionId);
        if (found == held_.end()) return;
        held = std::move(found->second);
        held_.erase(found);
    }
}

// One subscription with its own thread and main context, so the signal is
// heard whatever the host's own main loop does.
struct DbusWakeNotifications::Watch {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* connection = nullptr;
    guint subscription = 0;
    std::function<void()> handler;
    std::thread thread;

    ~Watch() {
        // The thread goes first, because onSignal() runs on it and uses this object. Only then are
        // the subscription, the connection and finally the loop and context it ran on taken down.
        if (thread.joinable()) {
            g_main_loop_quit(loop);
            thread.join();
        }
        if (connection) {
            if (subscription) g_dbus_connection_signal_unsubscribe(connection, subscription);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                         gpointer data) {
        gboolean sleeping = TRUE;
        // Reading a variant with a format that does not match its type is a GLib usage error, so a
        // signal with another signature is ignored.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        g_variant_get(parameters, "(b)", &sleeping);
        // logind sends true before going to sleep and false after waking; only the latter reaches
        // the handler, on the watch's thread.
        if (!sleeping) static_cast<Watch*>(data)->handler();
    }
};

DbusWakeNotifications::DbusWakeNotifications() = default;
DbusWakeNotifications::~DbusWakeNotifications() = default;

// Returns a token even when there is no system bus; the stored watch then has no thread and its
// handler stays silent.
uint64_t DbusWakeNotifications::observeWake(std::function<void()> handler) {
    auto watch = std::make_unique<Watch>();
    watch->handler = std::move(handler);
    // GLib delivers a subscription's signals to the context that is the thread's default at the
    // time of subscribing, so the push must come before it.
    g_main_context_push_thread_default(watch->context);
    int64_t code = 0;
    watch->connection = connectTo(systemBusAddress(), &code);
    if (watch->connection) {
        // The connection's signals are dispatched in this context, on the watch's thread.
        watch->subscription = g_dbus_connection_signal_subscribe(
            watch->connection, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
            "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Watch::onSignal, watch.get(), nullptr);
    }
    // Pushing a context also acquires it for this thread. It must be popped here before the
    // watch's thread can push and run it.
    g_main_context_pop_thread_default(watch->context);
    if (watch->connection) {
        // The raw pointer stays valid when the unique_ptr moves into the map, and ~Watch joins the
        // thread before the object goes.
        Watch* raw = watch.get();
        watch->thread = std::thread([raw] {
            g_main_context_push_thread_default(raw->context);
            g_main_loop_run(raw->loop);
            g_main_context_pop_thread_default(raw->context);
        });
    } else {
        diagnosticsLog(LogComponent::ScreenRecorder, "no system bus; wake-ups from sleep are not watched");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t token = next_++;
    watches_.emplace(token, std::move(watch));
    return token;
}

void DbusWakeNotifications::remove(uint64_t token) {
    // As with assertions, the watch is destroyed after the lock is released, since ~Watch waits
    // for its thread and closes the connection.
    std::unique_ptr<Watch> watch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = watches_.find(token);
        if (found == watches_.end()) return;
        watch = std::move(found->second);
        watches_.erase(found);
    }
}

}  // namespace vt::capture
