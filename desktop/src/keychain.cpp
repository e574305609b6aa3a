/*
 * Stores, loads and clears the sign-in token pair for the windows allowed to use it. Each command
 * picks its vault at call time, the override if one is set and the keyring otherwise, then passes
 * the vault's result through one helper that logs a failure and words it for the caller. The
 * override is the shared state here, guarded by a mutex.
 */
#include "keychain.h"

#include <mutex>

#include "vt/fw/args.h"
#include "vt/fw/log.h"

namespace app_lib::keychain {
namespace {

constexpr const char* kTarget = "app_lib::keychain";

std::mutex vault_mutex;
std::shared_ptr<TokenVault> vault_override;

// The returned pointer shares ownership, so a vault stays alive through a call even if use_vault
// replaces it meanwhile.
std::shared_ptr<TokenVault> vault_for(const AppHandle& app) {
    {
        std::lock_guard<std::mutex> lock(vault_mutex);
        if (vault_override) return vault_override;
    }
    return secret_service_vault(app.info().identifier, app.info().name);
}

// A keyring failure is an error, never "no tokens": a signed-in user must not look signed out.
template <class T>
vt::Result<T> logged(vt::Result<T> r, const char* doing) {
    if (r) return r;
    // The phrase must end in its preposition: "store the sign-in tokens in" gives "Cannot store
    // the sign-in tokens in the keyring: " and the cause.
    std::string text = std::string("Cannot ") + doing + " the keyring: " + r.error();
    vt::log::warn(kTarget, text);
    return vt::err(std::move(text));
}

Answer store(const AppHandle& app, Invocation& inv) {
    // Both arguments are read before the vault is touched, so a missing one leaves the stored pair
    // as it was.
    auto access = vt::fw::args::string(inv, "accessToken");
    if (!access) return failure_of(access);
    auto refresh = vt::fw::args::string(inv, "refreshToken");
    if (!refresh) return failure_of(refresh);
    auto stored = vault_for(app)->store(TokenPair{std::move(*access), std::move(*refresh)});
    return answer_of(logged(std::move(stored), "store the sign-in tokens in"));
}

Answer load(const AppHandle& app, Invocation&) {
    auto pair = logged(vault_for(app)->load(), "load the sign-in tokens from");
    if (!pair) return failure_of(pair);
    // The call succeeded but found no pair, which is answered as null and not as an error.
    if (!*pair) return Answer::null();
    return Answer::value(Json{{"accessToken", (*pair)->access_token}, {"refreshToken", (*pair)->refresh_token}});
}

Answer clear(const AppHandle& app, Invocation&) {
    return answer_of(logged(vault_for(app)->clear(), "remove the sign-in tokens from"));
}

}  // namespace

void use_vault(std::shared_ptr<TokenVault> vault) {
    std::lock_guard<std::mutex> lock(vault_mutex);
    vault_override = std::move(vault);
}

vt::Result<void> token_caller_rule(const std::string& label) {
    // "panel-2" passes, while "panel" and "main-2" are refused.
    if (label == "main" || label.starts_with("panel-")) return {};
    return vt::err("The sign-in tokens may only be used from the 'main' window or a pop-out window, not '" + label +
                   "'.");
}

CommandTable commands() {
    return {
        {"store_auth_tokens", Mode::Async, store, token_caller_rule,
         vt::fw::reads(
             {vt::fw::arg(vt::fw::args::string, "accessToken"), vt::fw::arg(vt::fw::args::string, "refreshToken")})},
        {"load_auth_tokens", Mode::Async, load, token_caller_rule},
        {"clear_auth_tokens", Mode::Async, clear, token_caller_rule},
    };
}

}  // namespace app_lib::keychain
