/*
 * Opens URIs by running xdg-open and shows items by asking the file manager over D-Bus. show_item
 * turns the path into a file URI and tries the bus first; if that fails, it opens the parent
 * folder through the same run_launcher path that open_uri uses. These calls block while they wait
 * for the other program, so they do not belong on the main thread.
 */
#include "plugins/launcher.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace app_lib::plugins {
namespace {

// xdg-open normally hands over and ends at once; one that lingers is left to finish alone.
constexpr auto kLauncherWait = std::chrono::seconds(5);

// Success means the program exited with 0, was still running after the wait, or could no longer be
// waited for. A failed start, a non-zero status or death by a signal is an error.
vt::Result<void> run_launcher(const std::string& program, const std::string& argument) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The launched program inherits none of the host's descriptors (sockets, lock, files).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string arg0 = program;
    std::string arg1 = argument;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and need not set errno, so rc is what gets
    // described.
    if (rc != 0) return vt::err("Cannot start " + program + ": " + std::strerror(rc));
    auto deadline = std::chrono::steady_clock::now() + kLauncherWait;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
            if (WIFEXITED(status))
                return vt::err(program + " failed with status " + std::to_string(WEXITSTATUS(status)));
            return vt::err(program + " ended abnormally");
        }
        if (done < 0) return {};  // someone else reaped it; it ran
        if (std::chrono::steady_clock::now() > deadline) {
            // The child still has to be waited for when it ends, or it would stay a zombie for as
            // long as the host runs. A detached thread does that without holding up the caller.
            std::thread([pid] {
                int ignored = 0;
                ::waitpid(pid, &ignored, 0);
            }).detach();
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

vt::Result<std::string> file_uri(const std::filesystem::path& p) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(p.c_str(), nullptr, &error);
    if (!uri) {
        std::string why = error ? error->message : "invalid path";
        if (error) g_error_free(error);
        return vt::err(why);
    }
    std::string out = uri;
    g_free(uri);
    return out;
}

// Returns false on any failure, so the caller can fall back. The call does not start a file
// manager that is not running, and gives up after 3000 milliseconds.
bool show_in_file_manager(const std::string& uri) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error) g_error_free(error);
        return false;
    }
    const gchar* uris[] = {uri.c_str(), nullptr};
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                                    nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        if (error) g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

class SystemLauncher final : public Launcher {
public:
    vt::Result<void> open_uri(const std::string& uri) override { return run_launcher("xdg-open", uri); }

    vt::Result<void> show_item(const std::filesystem::path& item) override {
        auto uri = file_uri(item);
        if (!uri) return std::move(uri).take_error();
        if (show_in_file_manager(*uri)) return {};
        // A bare file name has an empty parent path, so the item itself is used in its place.
        auto folder = file_uri(item.parent_path().empty() ? item : item.parent_path());
        if (!folder) return std::move(folder).take_error();
        return open_uri(*folder);
    }
};

}  // namespace

std::shared_ptr<Launcher> make_system_launcher() { return std::make_shared<SystemLauncher>(); }

}  // namespace app_lib::plugins
