// The token pair in the user's default Secret Service keyring: one item whose secret is the
// pair as JSON, so a store replaces both tokens at once and a load never mixes two stores.
#include <libsecret/secret.h>

#include "keychain.h"

namespace app_lib::keychain {
namespace {

constexpr const char* kKindValue = "auth-tokens";

std::string take_message(GError* error) {
    std::string text = error && error->message ? error->message : "unknown keyring error";
    if (error) g_error_free(error);
    return text;
}

class SecretServiceVault final : public TokenVault {
public:
    SecretServiceVault(std::string identifier, std::string product_name)
        : identifier_(std::move(identifier)),
          label_(std::move(product_name) + " sign-in tokens"),
          schema_(secret_schema_new((identifier_ + ".AuthTokens").c_str(), SECRET_SCHEMA_NONE, "application",
                                    SECRET_SCHEMA_ATTRIBUTE_STRING, "kind", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr)) {}
    ~SecretServiceVault() override { secret_schema_unref(schema_); }
    SecretServiceVault(const SecretServiceVault&) = delete;
    SecretServiceVault& operator=(const SecretServiceVault&) = delete;

    vt::Result<void> store(const TokenPair& pair) override {
        std::string secret = Json{{"accessToken", pair.access_token}, {"refreshToken", pair.refresh_token}}.dump();
        GError* error = nullptr;
        // The item's attributes are its identity: storing again replaces the item in place.
        gboolean ok =
            secret_password_store_sync(schema_, SECRET_COLLECTION_DEFAULT, label_.c_str(), secret.c_str(), nullptr,
                                       &error, "application", identifier_.c_str(), "kind", kKindValue, nullptr);
        if (!ok || error) return vt::err(take_message(error));
        return {};
    }

    vt::Result<std::optional<TokenPair>> load() override {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema_, nullptr, &error, "application", identifier_.c_str(),
                                                    "kind", kKindValue, nullptr);
        if (error) {
            secret_password_free(secret);
            return vt::err(take_message(error));
        }
        if (!secret) return std::optional<TokenPair>{};
        Json parsed = Json::parse(secret, nullptr, false);
        secret_password_free(secret);
        auto text_at = [&](const char* key) -> const std::string* {
            if (!parsed.is_object()) return nullptr;
            auto it = parsed.find(key);
            return it != parsed.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
        };
        const std::string* access = text_at("accessToken");
        const std::string* refresh = text_at("refreshToken");
        if (!access || !refresh) return std::optional<TokenPair>{};  // not a complete pair: absent
        return std::optional<TokenPair>{TokenPair{*access, *refresh}};
    }

    vt::Result<void> clear() override {
        GError* error = nullptr;
        // FALSE without an error means there was nothing to remove.
        secret_password_clear_sync(schema_, nullptr, &error, "application", identifier_.c_str(), "kind", kKindValue,
                                   nullptr);
        if (error) return vt::err(take_message(error));
        return {};
    }

private:
    std::string identifier_;
    std::string label_;
    SecretSchema* schema_;
};

}  // namespace

std::shared_ptr<TokenVault> secret_service_vault(const std::string& identifier, const std::string& product_name) {
    return std::make_shared<SecretServiceVault>(identifier, product_name);
}

}  // namespace app_lib::keychain
