#include "keychain.h"

#include "vt/fw/args.h"

namespace app_lib::keychain {

CommandTable commands() {
    auto unavailable = [](const AppHandle&, Invocation&) { return Answer::failure("The keychain is not available"); };
    return {
        {"store_auth_tokens", Mode::Async,
         [](const AppHandle&, Invocation& inv) {
             auto access = vt::fw::args::string(inv, "accessToken");
             if (!access) return failure_of(access);
             auto refresh = vt::fw::args::string(inv, "refreshToken");
             if (!refresh) return failure_of(refresh);
             return Answer::failure("The keychain is not available");
         }},
        {"load_auth_tokens", Mode::Async, unavailable},
        {"clear_auth_tokens", Mode::Async, unavailable},
    };
}

}  // namespace app_lib::keychain
