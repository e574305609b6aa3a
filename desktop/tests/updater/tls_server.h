#pragma once
// A loopback HTTPS server for the update tests: a certificate authority and a server
// certificate for 127.0.0.1 made when the server starts, and canned answers by path. Each body
// chunk goes out as a TLS record of its own, so the client receives the chunks as sent.
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vt_test {

struct CannedAnswer {
    int status = 200;
    std::vector<std::string> chunks;
    bool announce_length = true;                   // without it the body ends when the connection closes
    std::optional<std::size_t> hold_before_chunk;  // waits for release() before sending this chunk
};

class TlsServer {
public:
    explicit TlsServer(const std::filesystem::path& dir);  // certificates are written there
    ~TlsServer();

    std::string url(const std::string& path) const;
    const std::filesystem::path& ca_file() const { return ca_file_; }
    void answer(const std::string& path, CannedAnswer canned);
    int requests(const std::string& path);
    void release();

private:
    void serve();
    void handle(int fd);

    std::filesystem::path ca_file_;
    void* ctx_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    bool released_ = false;
    bool stopping_ = false;
    std::map<std::string, CannedAnswer> answers_;
    std::map<std::string, int> requests_;
};

}  // namespace vt_test
