#pragma once
// One running host per user. The first launch holds a lock in the application data folder and
// listens on a local socket beside it (a user-only folder; each peer's user is checked on both
// ends). A later launch hands its links (or, without links, a request to come forward) to that
// instance and ends with status 0. Links reach the running instance only this way on Linux: the
// desktop starts a new process for every link it opens.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vt/fw/app.h"

namespace app_lib::single_instance {

// The instance's files in the application data folder.
inline constexpr const char* kLockName = "instance.lock";
inline constexpr const char* kSocketName = "instance.sock";

// What a later launch hands over: its links, or none to bring the main window forward.
struct Request {
    std::vector<std::string> urls;
};
using Receiver = std::function<void(Request)>;

struct Timings {
    std::chrono::milliseconds connect_budget{1000};  // the first instance may still be starting
    std::chrono::milliseconds reply_wait{1000};
};

class Instance {
public:
    Instance();
    Instance(Instance&&) noexcept;
    Instance& operator=(Instance&&) noexcept;
    ~Instance();  // stops listening and lets go of the receiver

    // True when this launch handed over to a running instance: start-up ends with exit_code().
    bool forwarded() const;
    int exit_code() const;

    struct State;

private:
    friend Instance claim(const std::filesystem::path&, const std::vector<std::string>&, Timings);
    std::unique_ptr<State> state_;
};

// Becomes the running instance for `dir`, or hands `urls` to the one that is.
Instance claim(const std::filesystem::path& dir, const std::vector<std::string>& urls, Timings timings = {});

// Start-up's entry: the data folder from the environment and the links of the configured
// deep-link schemes from the command line. The running instance also (re)writes the desktop
// entry that makes the system hand it those links.
Instance claim_for_launch(const vt::fw::Context& context);

// In the running instance, requests go to `receiver` on the listening thread; those that came
// before it was attached are handed over at once. Returns false (keeping nothing) when this
// process is not listening.
bool attach_receiver(Receiver receiver);

// The arguments of this process after the program name.
std::vector<std::string> process_arguments();

}  // namespace app_lib::single_instance
