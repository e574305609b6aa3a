// vt-invoke: calls the host's real commands on the in-process backend, as any window label.
//   vt-invoke [--label LABEL] [--window LABEL]... COMMAND [JSON-ARGS]
//   vt-invoke [--window LABEL]...            (reads "LABEL COMMAND [JSON-ARGS]" lines from stdin)
// Prints one line per answer ("answer: <json>", "bytes: <count>", "error: <text>",
// "error: <json>" for a structured error) and one line per event delivered
// ("event: <window> <name> <payload>"). The application paths come from the environment.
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
        case K::Bytes: std::cout << "bytes: " << a.bytes.size() << "\n"; break;
        case K::Error: std::cout << "error: " << a.error << "\n"; break;
        case K::StructuredError: std::cout << "error: " << a.json.dump() << "\n"; break;
    }
}

bool call(vt::fw::FakeBackend& backend, const std::string& label, const std::string& command,
          const std::string& json_args, std::size_t& events_seen) {
    vt::fw::Json args = vt::fw::Json::object();
    if (!json_args.empty()) {
        args = vt::fw::Json::parse(json_args, nullptr, false);
        if (args.is_discarded()) {
            std::cout << "error: the arguments are not JSON\n";
            return false;
        }
    }
    print_answer(backend.invoke_and_wait(label, command, args));
    auto events = backend.events();
    for (; events_seen < events.size(); ++events_seen) {
        const auto& e = events[events_seen];
        std::cout << "event: " << e.window << " " << e.event << " " << e.payload.dump() << "\n";
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string label = "main";
    std::vector<std::string> windows;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--label" || a == "--window") && i + 1 < argc) {
            (a == "--label" ? label : windows.emplace_back()) = argv[++i];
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
        call(*fake, label, rest[0], rest.size() > 1 ? rest[1] : "", events_seen);
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream in(line);
            std::string l, cmd, json;
            if (!(in >> l >> cmd)) continue;
            std::getline(in >> std::ws, json);
            call(*fake, l, cmd, json, events_seen);
        }
    }
    app->shut_down();
    return 0;
}
