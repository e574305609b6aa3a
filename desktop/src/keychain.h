#pragma once
// The desktop sign-in's access and refresh tokens, kept as one pair in the user's keyring
// (Secret Service) so they are written, read and removed together.
#include <memory>
#include <optional>
#include <string>

#include "command_spec.h"

namespace app_lib::keychain {

struct TokenPair {
    std::string access_token;
    std::string refresh_token;
};

// Where the pair lives. Errors carry the keyring's own message and never a token.
class TokenVault {
public:
    virtual ~TokenVault() = default;
    virtual vt::Result<void> store(const TokenPair& pair) = 0;
    // nullopt when no pair is stored, or the stored item is not a complete pair.
    virtual vt::Result<std::optional<TokenPair>> load() = 0;
    // Removing an absent pair succeeds.
    virtual vt::Result<void> clear() = 0;
};

// The user's default keyring; the item is keyed by the application identifier.
std::shared_ptr<TokenVault> secret_service_vault(const std::string& identifier, const std::string& product_name);

// Puts `vault` behind the commands in place of the keyring (tests); null restores the keyring.
void use_vault(std::shared_ptr<TokenVault> vault);

// The windows that may use the pair: "main" and the pop-outs ("panel-…").
vt::Result<void> token_caller_rule(const std::string& label);

CommandTable commands();  // store_auth_tokens, load_auth_tokens, clear_auth_tokens

}  // namespace app_lib::keychain
