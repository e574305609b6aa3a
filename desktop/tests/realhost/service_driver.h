#pragma once
// The fake Vantrel service of testing/real-host/service.ts as a child process, steered by one
// JSON line per command over its standard streams. It is started on free loopback ports, ended
// by its process id (and by the close of its input, and when the thread that started it ends),
// so no port is fixed and nothing outlives the test.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vt/fw/result.h"

namespace vt_test {

class ServiceDriver {
public:
    struct Origins {
        std::string api;      // "http://127.0.0.1:PORT/api"
        std::string origin;   // "http://127.0.0.1:PORT"
        std::string storage;  // where presigned URLs point
        std::string parts;    // where part URLs point
    };

    ServiceDriver() = default;
    ~ServiceDriver() { stop(); }
    ServiceDriver(const ServiceDriver&) = delete;
    ServiceDriver& operator=(const ServiceDriver&) = delete;

    // `media`: test media the service makes before it reports ready (testing/media names).
    bool start(const std::vector<std::string>& media, std::string* why);
    void stop();
    const Origins& origins() const { return origins_; }

    // One command and its answer; an error when the service does not answer in time. One
    // caller at a time.
    vt::Result<nlohmann::json> ask(const nlohmann::json& command,
                                   std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    std::string read_line(std::chrono::milliseconds limit);
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buffered_;
    Origins origins_;
};

}  // namespace vt_test
