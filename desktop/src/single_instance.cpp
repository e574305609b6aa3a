/*
 * Lets one process per data folder act as the running instance and hands it the links of later
 * launches. claim tries a file lock: the winner binds a Unix socket and serves it on a thread,
 * while a loser sends its URLs there as one JSON line and waits for "ok". Accepted requests pass
 * through a process-wide relay, which queues them until attach_receiver supplies a receiver. The
 * Instance has to be kept for as long as launches should be received, since destroying it signals
 * the thread to end and removes the socket.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "plugins/atomic_file.h"
#include "plugins/confined_path.h"
#include "plugins/deep_link.h"
#include "plugins/scheme_handler_entry.h"
#include "vt/fw/log.h"

namespace app_lib::single_instance {
namespace {

namespace fs = std::filesystem;
using plugins::UniqueFd;
using vt::fw::Json;

constexpr std::string_view kTarget = "app_lib::single_instance";
constexpr std::size_t kMaxMessage = 64 * 1024;
constexpr std::size_t kMaxUrls = 16;
constexpr std::size_t kMaxUrlBytes = 4096;
constexpr std::size_t kMaxPending = 16;

// ---- where requests go in the running instance ----

struct Relay {
    // Guards the fields below, which the listening thread and the thread attaching a receiver both
    // use.
    std::mutex mutex;
    // True while an instance's socket is up; attach_receiver refuses a receiver otherwise.
    bool listening = false;
    Receiver receiver;
    std::deque<Request> pending;
};

Relay& relay() {
    static Relay r;
    return r;
}

// Runs on the listening thread. The receiver is copied under the lock but called after it is
// released, so a receiver that comes back to the relay does not deadlock on the mutex.
void deliver(Request request) {
    Receiver receiver;
    {
        std::lock_guard<std::mutex> lock(relay().mutex);
        if (!relay().receiver) {
            // Up to 16 requests wait for a receiver; further ones are dropped, which bounds the
            // memory used before one is attached.
            if (relay().pending.size() < kMaxPending) relay().pending.push_back(std::move(request));
            return;
        }
        receiver = relay().receiver;
    }
    receiver(std::move(request));
}

// ---- the socket ----

// Same user on the other end, from the kernel's record of the peer rather than anything it sent.
bool peer_is_this_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

// A wait of 2500 ms becomes 2 s and 500000 µs. The limit applies to each send or recv call, not to
// the exchange as a whole.
void set_timeouts(int fd, std::chrono::milliseconds wait) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(wait.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A socket address for dir/instance.sock. A path too long for sun_path is reached through the
// folder's descriptor instead.
struct SocketAddress {
    sockaddr_un addr{};
    // Has to stay open while the address is in use, because the /proc/self/fd path in it resolves
    // through this descriptor.
    UniqueFd dir_fd;
    bool ok = false;
};

SocketAddress socket_address(const fs::path& dir) {
    SocketAddress out;
    out.addr.sun_family = AF_UNIX;
    std::string path = (dir / kSocketName).string();
    // The comparison is >= because sun_path also has to hold the terminating null that is copied
    // below.
    if (path.size() >= sizeof(out.addr.sun_path)) {
        out.dir_fd = UniqueFd(::open(dir.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
        if (out.dir_fd.get() < 0) return out;
        path = "/proc/self/fd/" + std::to_string(out.dir_fd.get()) + "/" + kSocketName;
    }
    std::memcpy(out.addr.sun_path, path.c_str(), path.size() + 1);
    out.ok = true;
    return out;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would by
        // default end the process. A send may take only part of the bytes, hence the loop.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads up to the first newline; nullopt on a time-out, an early end or an oversized message.
std::optional<std::string> read_line(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the peer closed before sending a newline; a negative value includes the
        // receive time-out.
        if (n <= 0) return std::nullopt;
        out.append(buf, static_cast<std::size_t>(n));
        // Bytes after the newline are discarded, so a connection carries one message in each
        // direction.
        if (auto nl = out.find('\n'); nl != std::string::npos) return out.substr(0, nl);
        // Tested after the newline search, so a line completed by the last chunk is still
        // accepted. The buffer never exceeds the limit by more than one 4096-byte chunk.
        if (out.size() > kMaxMessage) return std::nullopt;
    }
}

std::optional<Request> parse_request(const std::string& line) {
    // The false argument makes a syntax error yield a discarded value instead of an exception.
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("urls") || !j["urls"].is_array()) return std::nullopt;
    if (j["urls"].size() > kMaxUrls) return std::nullopt;
    Request r;
    // One unsuitable entry rejects the whole request. An empty list is valid, so a later launch
    // without links still reaches the receiver.
    for (const auto& u : j["urls"]) {
        if (!u.is_string() || u.get_ref<const std::string&>().size() > kMaxUrlBytes) return std::nullopt;
        r.urls.push_back(u.get<std::string>());
    }
    return r;
}

void serve_one(int fd) {
    if (!peer_is_this_user(fd)) {
        vt::log::warn(kTarget, "Refused a connection from another user");
        return;
    }
    // Clients are served one after another on the listening thread, so a silent one must not hold
    // it for long.
    set_timeouts(fd, std::chrono::milliseconds(1000));
    auto line = read_line(fd);
    if (!line) return;
    auto request = parse_request(*line);
    if (!request) {
        vt::log::warn(kTarget, "Ignored a malformed request from a later launch");
        return;
    }
    // Sent before delivery, so the later launch does not wait for the receiver. "ok" means the
    // request was understood, not that it was handled.
    send_all(fd, "ok\n");
    deliver(std::move(*request));
}

vt::Result<std::string> forward(const fs::path& dir, const std::vector<std::string>& urls, Timings timings) {
    auto address = socket_address(dir);
    if (!address.ok) return vt::err("cannot reach " + dir.string());
    // Limits the connecting phase only; the reply has its own time-out, set further down.
    auto deadline = std::chrono::steady_clock::now() + timings.connect_budget;
    UniqueFd fd;
    for (;;) {
        // Each attempt uses a new socket, since POSIX leaves the state of a socket unspecified
        // after a failed connect.
        fd = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.get() < 0) return vt::err(std::strerror(errno));
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.addr), sizeof address.addr) == 0) break;
        // Saved before later calls can change errno. ENOENT means the socket file is not there
        // yet, ECONNREFUSED that nobody listens on it, EAGAIN that the queue of waiting
        // connections is full.
        int e = errno;
        // The running instance holds the lock before it listens; give it a moment.
        if ((e != ENOENT && e != ECONNREFUSED && e != EAGAIN) || std::chrono::steady_clock::now() > deadline) {
            return vt::err(std::strerror(e));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A link may carry a sign-in key: it goes only to a process of this same user.
    if (!peer_is_this_user(fd.get())) return vt::err("the listening process belongs to another user");
    set_timeouts(fd.get(), timings.reply_wait);
    // dump escapes line breaks inside strings, so the newline added after it is the only one and
    // marks the end of the message.
    Json message = {{"urls", urls}};
    if (!send_all(fd.get(), message.dump() + "\n")) return vt::err("the running instance did not take the request");
    auto reply = read_line(fd.get());
    if (!reply || *reply != "ok") return vt::err("the running instance did not answer");
    return std::string("ok");
}

}  // namespace

// ---- Instance ----

struct Instance::State {
    bool forwarded = false;
    int exit_code = 0;
    fs::path socket_path;
    UniqueFd lock;
    UniqueFd listener;
    UniqueFd stop;  // an eventfd that ends the listening thread
    std::thread thread;

    // The thread is ended first because listen_loop still uses the descriptors and the relay. A
    // valid listener marks the instance that set up the relay and socket; a forwarding one has
    // none and leaves both alone.
    ~State() {
        if (thread.joinable()) {
            std::uint64_t one = 1;
            // The write makes the eventfd readable, which wakes the poll in listen_loop.
            if (::write(stop.get(), &one, sizeof one) < 0) {
                // Nothing else can end the thread; it stops with the process.
                thread.detach();
            } else {
                thread.join();
            }
        }
        if (listener.get() >= 0) {
            {
                std::lock_guard<std::mutex> l(relay().mutex);
                relay().listening = false;
                relay().receiver = nullptr;
                relay().pending.clear();
            }
            // Still under the lock, so this is our socket and not a successor's.
            ::unlink(socket_path.c_str());
        }
    }

    void listen_loop() {
        pollfd fds[2] = {{listener.get(), POLLIN, 0}, {stop.get(), POLLIN, 0}};
        for (;;) {
            int n = ::poll(fds, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            // The stop signal is looked at before the listener, so a connection that is waiting at
            // shutdown is not served.
            if (n < 0 || (fds[1].revents & POLLIN)) return;
            if (!(fds[0].revents & POLLIN)) continue;
            UniqueFd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.get() >= 0) serve_one(client.get());
        }
    }
};

// The state lives on the heap, so moving an Instance does not move what the listening thread
// points to.
Instance::Instance() : state_(std::make_unique<State>()) {}
Instance::Instance(Instance&&) noexcept = default;
Instance& Instance::operator=(Instance&&) noexcept = default;
Instance::~Instance() = default;
// A moved-from Instance has no state and reports not forwarded, with exit code 0.
bool Instance::forwarded() const { return state_ && state_->forwarded; }
int Instance::exit_code() const { return state_ ? state_->exit_code : 0; }

Instance claim(const fs::path& dir, const std::vector<std::string>& urls, Timings timings) {
    Instance instance;
    auto& s = *instance.state_;
    // Failing to prepare the folder or open the lock file does not stop the launch: the returned
    // instance is not forwarded and has no listener.
    if (auto r = plugins::ensure_private_dir(dir); !r) {
        vt::log::warn(kTarget, "Running without the single-instance lock: " + r.error());
        return instance;
    }
    // A flock belongs to the open file description, so a started program that inherited this
    // descriptor could keep the lock held after this process ends. O_CLOEXEC prevents that.
    s.lock = UniqueFd(::open((dir / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (s.lock.get() < 0) {
        vt::log::warn(kTarget, std::string("Running without the single-instance lock: ") + std::strerror(errno));
        return instance;
    }
    if (::flock(s.lock.get(), LOCK_EX | LOCK_NB) != 0) {
        s.lock = UniqueFd();
        // Stays set even if sending fails, so the caller still learns that it is not the running
        // instance; exit code 1 marks the failure.
        s.forwarded = true;
        auto sent = forward(dir, urls, timings);
        if (!sent) {
            std::fprintf(stderr, "Vantrel is already running but did not answer: %s\n", sent.error().c_str());
            s.exit_code = 1;
        }
        return instance;
    }

    // This process is the running instance: a socket left by one that died goes first.
    auto address = socket_address(dir);
    // The real path, used for unlink and chmod even when the address goes through /proc. The old
    // file has to go because bind fails on an existing one.
    s.socket_path = dir / kSocketName;
    ::unlink(s.socket_path.c_str());
    s.listener = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    s.stop = UniqueFd(::eventfd(0, EFD_CLOEXEC));
    // The order matters: connections are refused until listen, so the 0600 mode is in place before
    // anyone can connect.
    bool up = address.ok && s.listener.get() >= 0 && s.stop.get() >= 0 &&
              ::bind(s.listener.get(), reinterpret_cast<const sockaddr*>(&address.addr), sizeof address.addr) == 0 &&
              ::chmod(s.socket_path.c_str(), 0600) == 0 && ::listen(s.listener.get(), 8) == 0;
    if (!up) {
        vt::log::warn(kTarget, std::string("Later launches cannot reach this instance: ") + std::strerror(errno));
        // An empty listener tells ~State to leave the relay and the socket path alone. The lock is
        // kept, so later launches still see a running instance.
        s.listener = UniqueFd();
        return instance;
    }
    {
        // Reset before the thread starts, so no early request meets an old receiver or is cleared
        // from the queue.
        std::lock_guard<std::mutex> l(relay().mutex);
        relay().listening = true;
        relay().receiver = nullptr;
        relay().pending.clear();
    }
    Instance::State* raw = &s;
    s.thread = std::thread([raw] { raw->listen_loop(); });
    return instance;
}

Instance claim_for_launch(const vt::fw::Context& context) {
    auto paths = vt::fw::Paths::resolve(context.info.identifier);
    // Without resolved paths there is nowhere to lock, and the default instance lets the launch go
    // on.
    if (!paths) return Instance();
    auto schemes = plugins::deep_link_schemes(context);
    Instance instance = claim(paths->app_data, plugins::links_in(process_arguments(), schemes));
    // A process that has forwarded its links skips the registration; one running without the lock
    // still does it.
    if (!instance.forwarded()) {
        auto r = plugins::install_scheme_handler(paths->app_data.parent_path() / "applications", context, schemes);
        if (!r) vt::log::warn(kTarget, "Cannot register the link handler: " + r.error());
    }
    return instance;
}

// Queued requests are taken out under the lock and handed over after it, on the calling thread.
// The listening thread may deliver a new request at the same time, so the receiver has to cope
// with calls from both.
bool attach_receiver(Receiver receiver) {
    std::deque<Request> waiting;
    {
        std::lock_guard<std::mutex> lock(relay().mutex);
        if (!relay().listening) return false;
        relay().receiver = receiver;
        waiting.swap(relay().pending);
    }
    for (auto& r : waiting) receiver(std::move(r));
    return true;
}

// The kernel separates arguments with null bytes: "app\0a\0\0b\0" splits into "app", "a", "" and
// "b", and the program name is dropped. Empty arguments are kept, and an unreadable file gives an
// empty list.
std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        // Text without a closing null byte still counts as a last argument.
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (!args.empty()) args.erase(args.begin());
    return args;
}

}  // namespace app_lib::single_instance
