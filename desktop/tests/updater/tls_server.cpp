/*
 * Runs a small HTTPS server on a thread of its own, giving prepared answers to the test thread.
 * The constructor makes the certificates with the openssl tool, binds a free loopback port and
 * starts the thread, which then handles one connection at a time. Answers, request counts and the
 * two flags are shared under one mutex, and a condition variable wakes an answer held in the
 * middle of its body.
 */
#include "tls_server.h"

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace vt_test {
namespace {

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

SSL_CTX* as_ctx(void* p) { return static_cast<SSL_CTX*>(p); }

}  // namespace

TlsServer::TlsServer(const std::filesystem::path& dir) : ca_file_(dir / "ca.pem") {
    ::signal(SIGPIPE, SIG_IGN);  // a client that hung up must not end the test
    auto d = dir.string();
    // The authority comes first, since the next command signs the server's certificate with its
    // key.
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=update-test-ca"
        " -addext basicConstraints=critical,CA:TRUE -keyout " +
        d + "/ca.key -out " + d + "/ca.pem");
    // Clients that connect to an IP address match it against the certificate's subjectAltName, so
    // the address is given there as well as in the CN.
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -CA " +
        d + "/ca.pem -CAkey " + d + "/ca.key -keyout " + d + "/server.key -out " + d + "/server.pem");
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_file(ctx, (d + "/server.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, (d + "/server.key").c_str(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("cannot load the test server's certificate");
    }
    ctx_ = ctx;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one, and getsockname reads it back for url().
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("cannot listen on the loopback");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, because serve() uses the context, the listener and the members declared after
    // thread_.
    thread_ = std::thread([this] { serve(); });
}

TlsServer::~TlsServer() {
    {
        // Set under the lock so that a held answer cannot miss the change between testing the flag
        // and going to sleep.
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = true;
        released_ = true;
    }
    cv_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // Shutting down the listener wakes a blocked accept. The descriptor and the context are freed
    // only after the join, as the thread uses both.
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(as_ctx(ctx_));
}

std::string TlsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void TlsServer::answer(const std::string& path, CannedAnswer canned) {
    std::lock_guard<std::mutex> lock(m_);
    answers_[path] = std::move(canned);
}

int TlsServer::requests(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    // An unseen path gets an entry of 0, so this cannot be const.
    return requests_[path];
}

void TlsServer::release() {
    {
        std::lock_guard<std::mutex> lock(m_);
        // Never set back to false: after one release, later holds pass at once.
        released_ = true;
    }
    cv_.notify_all();
}

void TlsServer::serve() {
    while (true) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        // Handled on this same thread, so while one answer is held, new connections wait.
        handle(fd);
        ::close(fd);
        std::lock_guard<std::mutex> lock(m_);
        if (stopping_) return;
    }
}

// One request per connection, answered and closed.
void TlsServer::handle(int fd) {
    SSL* ssl = SSL_new(as_ctx(ctx_));
    SSL_set_fd(ssl, fd);
    std::string request;
    if (SSL_accept(ssl) == 1) {
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
    }
    // For "GET /latest.json HTTP/1.1" the spaces are at 3 and 16, which gives the 12 characters of
    // the path.
    auto sp1 = request.find(' ');
    auto sp2 = request.find(' ', sp1 + 1);
    if (sp1 != std::string::npos && sp2 != std::string::npos) {
        std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        CannedAnswer canned;
        {
            std::lock_guard<std::mutex> lock(m_);
            ++requests_[path];
            auto it = answers_.find(path);
            // Copied, so the lock is not held during the writes and the test can replace the
            // answer meanwhile.
            canned = it != answers_.end() ? it->second : CannedAnswer{404, {"not found"}};
        }
        std::size_t length = 0;
        for (auto& c : canned.chunks) length += c.size();
        std::string head = "HTTP/1.1 " + std::to_string(canned.status) + " Canned\r\nConnection: close\r\n";
        if (canned.announce_length) head += "Content-Length: " + std::to_string(length) + "\r\n";
        head += "\r\n";
        SSL_write(ssl, head.data(), static_cast<int>(head.size()));
        for (std::size_t i = 0; i < canned.chunks.size(); ++i) {
            // Counts from 0, so a hold of 1 sends the first chunk and then waits. An empty
            // optional equals no index.
            if (canned.hold_before_chunk == i) {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [this] { return released_; });
            }
            const auto& c = canned.chunks[i];
            if (SSL_write(ssl, c.data(), static_cast<int>(c.size())) <= 0) break;
        }
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
    // OpenSSL keeps its error queue per thread, and this thread goes on to serve the next
    // connection.
    ERR_clear_error();
}

}  // namespace vt_test
