// The display-sleep inhibition and the wake-up signal over a real session bus
// (a private dbus-daemon per test), with the screensaver and logind played
// by a service in this process. logind is reached on the session bus by
// pointing the system bus address at it.
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/linux/dbus_power.h"

using namespace vt::capture;

namespace {

// GDBus checks calls against these signatures. The order of the interfaces matters: the
// constructor registers interfaces[0] as the screensaver and interfaces[1] as logind.
const char* kServiceXml = R"(<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="out"/></method>
    <method name="UnInhibit"><arg type="u" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="h" direction="out"/></method>
    <signal name="PrepareForSleep"><arg type="b"/></signal>
  </interface>
</node>)";

// A bus service on its own connection, thread and main context.
class FakeSessionServices {
public:
    // Guards calls and inhibitorReadEnd, which the service thread writes while the test thread
    // reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    // Read end of the pipe whose write end went to the caller as its inhibitor lock. It reports a
    // hang-up once the caller closes that lock. The destructor closes it.
    int inhibitorReadEnd = -1;

    // Either service can be left out, which lets a test choose what the client finds on the bus.
    // Each object is registered before its name is requested, so a client that sees the name also
    // finds the object.
    FakeSessionServices(bool screensaver, bool logind) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        // GDBus delivers method calls to the context that is the thread's default at registration.
        // Pushing context_ here makes onCall run on thread_, which runs the loop for it, and not
        // on the test's thread.
        g_main_context_push_thread_default(context_);
        // Opens a connection of its own instead of the process-wide shared one, so the service and
        // the client under test talk over the bus as separate peers.
        connection_ = g_dbus_connection_new_for_address_sync(
            sessionBusAddress().c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (connection_) {
            info_ = g_dbus_node_info_new_for_xml(kServiceXml, nullptr);
            static const GDBusInterfaceVTable vtable{&FakeSessionServices::onCall, nullptr, nullptr, {}};
            if (screensaver) {
                g_dbus_connection_register_object(connection_, "/org/freedesktop/ScreenSaver", info_->interfaces[0],
                                                  &vtable, this, nullptr, nullptr);
                own("org.freedesktop.ScreenSaver");
            }
            if (logind) {
                g_dbus_connection_register_object(connection_, "/org/freedesktop/login1", info_->interfaces[1], &vtable,
                                                  this, nullptr, nullptr);
                own("org.freedesktop.login1");
            }
        }
        g_main_context_pop_thread_default(context_);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    // The loop is stopped and its thread joined first, so onCall no longer runs when the
    // connection and the members it uses go away.
    ~FakeSessionServices() {
        g_main_loop_quit(loop_);
        thread_.join();
        if (connection_) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        if (info_) g_dbus_node_info_unref(info_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        if (inhibitorReadEnd >= 0) ::close(inhibitorReadEnd);
    }
    bool connected() const { return connection_ != nullptr; }

    // Broadcasts logind's signal: true before the machine sleeps, false after it wakes. The flush
    // sends it out before the call returns.
    void sleepSignal(bool sleeping) {
        g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                      "PrepareForSleep", g_variant_new("(b)", sleeping), nullptr);
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }
    // Waits for at least n calls in total, not n new ones, and answers false after 30 seconds.
    bool waitForCalls(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return calls.size() >= n; });
    }
    std::vector<std::string> callsNow() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    void own(const char* name) {
        // The call is synchronous, so the bus has answered the request before the constructor
        // returns and a test creates its client.
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", name, 4u /* do not queue */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5'000,
            nullptr, nullptr);
        guint32 answer = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &answer);
            g_variant_unref(reply);
        }
        owned_ = owned_ && answer == 1;
    }

    // Runs on the service thread. It answers each call and records it as one string of interface,
    // method and arguments, which the tests compare whole. The record is added after the reply, so
    // a client may go on before its call is listed; hence waitForCalls.
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeSessionServices*>(data);
        std::string call = std::string(interface) + "." + method;
        if (call == "org.freedesktop.ScreenSaver.Inhibit") {
            const gchar *app = nullptr, *reason = nullptr;
            // The & form borrows the strings from parameters, so they are not freed here and are
            // valid only as long as it is.
            g_variant_get(parameters, "(&s&s)", &app, &reason);
            call += std::string(" ") + app + " / " + reason;
            // A fixed cookie, which lets the test recognise the same number in the later
            // UnInhibit.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 42u));
        } else if (call == "org.freedesktop.ScreenSaver.UnInhibit") {
            guint32 cookie = 0;
            g_variant_get(parameters, "(u)", &cookie);
            call += " " + std::to_string(cookie);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else {
            const gchar *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
            g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
            call += std::string(" ") + what + " / " + who + " / " + why + " / " + mode;
            int fds[2];
            // Without a pipe the caller gets a D-Bus error, and the call is not recorded.
            if (::pipe(fds) != 0) return g_dbus_method_invocation_return_dbus_error(invocation, "x.Failed", "pipe");
            // The list owns the write end from here on. Once the reply is sent and the list
            // released, this side holds no copy, so the caller's descriptor alone keeps the pipe
            // open.
            GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);  // takes the write end
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                self->inhibitorReadEnd = fds[0];
            }
            // The 0 is an index into the descriptor list, not a descriptor.
            g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), list);
            g_object_unref(list);
        }
        std::lock_guard<std::mutex> lock(self->mutex);
        self->calls.push_back(call);
        self->changed.notify_all();
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    bool owned_ = true;
    std::thread thread_;
};

// Sets an environment variable for the test's duration.
struct ScopedEnv {
    std::string name;
    // Empty when the variable was not set before, in which case the destructor unsets it instead
    // of leaving an empty value. The old value is copied because setenv may invalidate what getenv
    // returned.
    std::optional<std::string> previous;
    ScopedEnv(const char* n, const std::string& value) : name(n) {
        if (const char* old = std::getenv(n)) previous = old;
        ::setenv(n, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (previous) {
            ::setenv(name.c_str(), previous->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
};

// A session bus of the test's own. On the test command's shared bus, tests running beside this
// one (another of these, or a host recording, which inhibits the screensaver too) would reach
// this test's services, or own their names first.
class PrivateBus {
public:
    // Starts the daemon in a child process, which prints its address to descriptor 3, and reads
    // that address up to the line end. If the pipe, the fork or the exec fails, no address
    // arrives, the environment stays as it was and ok() is false.
    PrivateBus() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            // When the write end already is descriptor 3 it must be left alone, as closing it
            // would lose the only way to report the address.
            if (fds[1] != 3) {
                ::dup2(fds[1], 3);
                ::close(fds[1]);
            }
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its own write end by now. Otherwise the read loop would wait
        // forever if the daemon ended without printing an address.
        std::string address;
        char c;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') address.push_back(c);
        ::close(fds[0]);
        if (!address.empty()) env_.emplace("DBUS_SESSION_BUS_ADDRESS", address);
    }
    ~PrivateBus() {
        // The old address comes back before the daemon is stopped, so the variable never names a
        // bus that is gone.
        env_.reset();
        // After a failed fork pid_ is -1, and kill with -1 would signal every process this user
        // may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would stop and wait for the same daemon twice.
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    bool ok() const { return env_.has_value(); }

private:
    pid_t pid_ = -1;
    std::optional<ScopedEnv> env_;
};

// Nothing is ever written to the pipe, so an event on its read end means that the last write end
// was closed. Waits up to 5 seconds for it.
bool closedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5'000) == 1 && (p.revents & (POLLHUP | POLLIN)) != 0;
}

}  // namespace

TEST(DisplaySleepInhibition, TheScreensaverIsInhibitedUntilTheRelease) {
    // Declared first and so destroyed last: the service and the client disconnect while the daemon
    // still runs.
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    FakeSessionServices services(true, false);
    ASSERT_TRUE(services.connected());
    DbusPowerAssertions power;
    auto granted = power.preventDisplaySleep("Vantrel is recording the screen");
    ASSERT_TRUE(granted.ok()) << granted.error();
    power.release(granted.value());
    // The release need not have reached the service when it returns, so the test waits for both
    // calls before comparing.
    ASSERT_TRUE(services.waitForCalls(2));
    EXPECT_EQ(services.callsNow(),
              (std::vector<std::string>{"org.freedesktop.ScreenSaver.Inhibit Vantrel / Vantrel is recording the screen",
                                        "org.freedesktop.ScreenSaver.UnInhibit 42"}));
}

TEST(DisplaySleepInhibition, WithoutAScreensaverLogindHoldsAnIdleLockUntilTheRelease) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", sessionBusAddress());
    FakeSessionServices services(false, true);
    ASSERT_TRUE(services.connected());
    DbusPowerAssertions power;
    // No one owns the screensaver's name on this bus, so the request has to fall back to logind.
    auto granted = power.preventDisplaySleep("Vantrel is recording the screen");
    ASSERT_TRUE(granted.ok()) << granted.error();
    // onCall stores the read end before it records the call, so the descriptor can be read once
    // this wait succeeds.
    ASSERT_TRUE(services.waitForCalls(1));
    EXPECT_EQ(services.callsNow().at(0),
              "org.freedesktop.login1.Manager.Inhibit idle / Vantrel / Vantrel is recording the screen / block");
    int readEnd = -1;
    {
        std::lock_guard<std::mutex> lock(services.mutex);
        readEnd = services.inhibitorReadEnd;
    }
    ASSERT_GE(readEnd, 0);
    pollfd p{readEnd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);  // still held
    power.release(granted.value());
    EXPECT_TRUE(closedByPeer(readEnd));
}

TEST(DisplaySleepInhibition, WithoutABusTheAssertionIsRefusedAndNoWakeIsHeard) {
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vt-bus");
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vt-bus");
    DbusPowerAssertions power;
    EXPECT_FALSE(power.preventDisplaySleep("Vantrel is recording the screen").ok());
    DbusWakeNotifications wake;
    // Without a bus, observing still gives a token, and removing it must work like any other.
    const uint64_t token = wake.observeWake([] {});
    wake.remove(token);
}

TEST(WakeNotifications, OnlyTheEndOfASleepIsAWakeAndARemovedObserverHearsNothing) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", sessionBusAddress());
    FakeSessionServices services(false, true);
    ASSERT_TRUE(services.connected());
    std::mutex mutex;
    std::condition_variable changed;
    int wakes = 0;
    // Declared after the mutex, the condition and the counter, so it is destroyed before them; its
    // callback refers to all three.
    DbusWakeNotifications wake;
    const uint64_t token = wake.observeWake([&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++wakes;
        changed.notify_all();
    });
    auto wakesNow = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return wakes;
    };
    // The subscription reaches the bus a little later: announce until one is heard.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A signal sent before the subscription is in place is lost, so a single one could leave the
    // test waiting in vain.
    while (wakesNow() == 0 && std::chrono::steady_clock::now() < deadline) {
        services.sleepSignal(false);
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return wakes > 0; });
    }
    ASSERT_GT(wakesNow(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // stragglers of the loop above
    // The loop may have sent several signals, so the count starts from here and not from 1.
    const int before = wakesNow();
    services.sleepSignal(true);   // going to sleep: not a wake
    services.sleepSignal(false);  // signals of one sender arrive in order
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return wakes > before; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The true signal was sent first, so it has been delivered by the time the false one is heard.
    // Had it counted as a wake, the total would be two higher.
    EXPECT_EQ(wakesNow(), before + 1);
    wake.remove(token);
    services.sleepSignal(false);
    // That nothing arrives can only be seen by waiting a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(wakesNow(), before + 1);
}
