// vt-invoke: calls the host's real commands on the in-process backend, as any window label.
//   vt-invoke [--label LABEL] [--window LABEL]... COMMAND [JSON-ARGS]
//   vt-invoke [--window LABEL]...            (reads "LABEL COMMAND [JSON-ARGS]" lines from stdin)
//   --channel NAME (repeatable) opens a streaming channel on the calling window's page and
//   passes it as the argument NAME of every call.
// Prints one line per answer ("answer: <json>", "bytes: <count>", "error: <text>",
// "error: <json>" for a structured error), one line per event delivered
// ("event: <window> <name> <payload>") and one line per channel message received
// ("channel: <name> json <value>" or "channel: <name> bytes <count>"), in arrival order.
// The application paths come from the environment.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <sstream>
#include <string>

#include "config.h"
#include "fake_backend.h"
#include "application.h"

namespace {

void print_answer(const vt::fw::Answer& a) {
    using K = vt::fw::Answer::Kind;
    switch (a.kind) {
        case K::Json: std::cout << "answer: " << a.json.dump() << "\n"; break;
        case K::Bytes: std::cout << "bytes: " << a.raw_bytes().size() << "\n"; break;
        case K::Error: std::cout << "error: " << a.error << "\n"; break;
        case K::StructuredError: std::cout << "error: " << a.json.dump() << "\n"; break;
    }
}

struct OpenChannel {
    std::string name;
    std::string label;
    std::uint64_t id = 0;
    std::size_t seen = 0;
};

// What arrived since the last look: events, then each channel's messages.
void print_news(vt::fw::FakeBackend& backend, std::size_t& events_seen, std::vector<OpenChannel>& channels) {
    backend.drain();
    auto events = backend.events();
    for (; events_seen < events.size(); ++events_seen) {
        const auto& e = events[events_seen];
        std::cout << "event: " << e.window << " " << e.event << " " << e.payload.dump() << "\n";
    }
    for (auto& channel : channels) {
        auto messages = backend.channel_messages(channel.id);
        for (; channel.seen < messages.size(); ++channel.seen) {
            const auto& m = messages[channel.seen].message;
            if (m.binary) {
                std::cout << "channel: " << channel.name << " bytes " << m.bytes.size() << "\n";
            } else {
                std::cout << "channel: " << channel.name << " json " << m.json.dump() << "\n";
            }
        }
    }
    std::cout.flush();
}

bool call(vt::fw::FakeBackend& backend, const std::string& label, const std::string& command,
          const std::string& json_args, std::size_t& events_seen, std::vector<OpenChannel>& channels) {
    vt::fw::Json args = vt::fw::Json::object();
    if (!json_args.empty()) {
        args = vt::fw::Json::parse(json_args, nullptr, false);
        if (args.is_discarded() || !args.is_object()) {
            std::cout << "error: the arguments are not a JSON object\n";
            return false;
        }
    }
    for (auto& channel : channels) {
        // A channel belongs to one page: each calling window gets its own.
        if (channel.label != label) {
            channel.label = label;
            channel.id = backend.open_channel(label);
            channel.seen = 0;
        }
        args[channel.name] = vt::fw::Json{{"__vtChannel", channel.id}};
    }
    print_answer(backend.invoke_and_wait(label, command, args));
    print_news(backend, events_seen, channels);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string label = "main";
    std::vector<std::string> windows;
    std::vector<std::string> rest;
    std::vector<OpenChannel> channels;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--label" || a == "--window") && i + 1 < argc) {
            (a == "--label" ? label : windows.emplace_back()) = argv[++i];
        } else if (a == "--channel" && i + 1 < argc) {
            channels.push_back(OpenChannel{argv[++i], "", 0, 0});
        } else {
            rest.push_back(a);
        }
    }
    auto context = app_lib::config::build_context();
    for (const auto& w : windows) context.windows.push_back(vt::fw::WindowConfig{.label = w});
    auto backend = std::make_unique<vt::fw::FakeBackend>();
    auto* fake = backend.get();
    auto app = app_lib::build_app(std::move(context), std::move(backend));
    if (!app) {
        std::cerr << "cannot build the application: " << app.error() << "\n";
        return 2;
    }
    if (auto r = app->start_without_loop(app_lib::on_run_event); !r) {
        std::cerr << "Failed to setup app: " << r.error() << "\n";
        return 2;
    }
    std::size_t events_seen = 0;
    if (!rest.empty()) {
        call(*fake, label, rest[0], rest.size() > 1 ? rest[1] : "", events_seen, channels);
    } else {
        // Between lines, whatever arrives (events, channel messages) is printed as it comes.
        std::string pending;
        bool open = true;
        while (open || !pending.empty()) {
            const auto newline = pending.find('\n');
            if (newline == std::string::npos && open) {
                pollfd in{STDIN_FILENO, POLLIN, 0};
                if (::poll(&in, 1, 50) > 0) {
                    char buffer[4096];
                    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                    if (n > 0) {
                        pending.append(buffer, static_cast<std::size_t>(n));
                    } else if (n == 0 || errno != EINTR) {
                        open = false;
                    }
                }
                print_news(*fake, events_seen, channels);
                continue;
            }
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline == std::string::npos ? pending.size() : newline + 1);
            std::istringstream in(line);
            std::string l, cmd, json;
            if (!(in >> l >> cmd)) continue;
            std::getline(in >> std::ws, json);
            call(*fake, l, cmd, json, events_seen, channels);
        }
    }
    print_news(*fake, events_seen, channels);
    app->shut_down();
    return 0;
}
