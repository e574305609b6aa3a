// instance_probe DIR [ARG...]: one launch against the single-instance layer. The running instance
// prints "primary", then one JSON line per request it receives, until its standard input ends.
// A later launch hands over ARGs that are vantrel: links and exits with the outcome's status.
#include <iostream>
#include <string>

#include "plugins/deep_link.h"
#include "single_instance.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<std::string> args(argv + 2, argv + argc);
    auto instance = app_lib::single_instance::claim(argv[1], app_lib::plugins::links_in(args, {"vantrel"}));
    if (instance.forwarded()) return instance.exit_code();
    app_lib::single_instance::attach_receiver(
        [](app_lib::single_instance::Request r) { std::cout << vt::fw::Json(r.urls).dump() << std::endl; });
    std::cout << "primary" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
