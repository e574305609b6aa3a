// The token pair in the user's default Secret Service keyring: one item whose secret is the
// pair as JSON, so a store replaces both tokens at once and a load never mixes two stores.
#include <libsecret/secret.h>

#include <memory>
#include <vector>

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
        auto service = unlocked_service();
        if (!service) return std::move(service).take_error();
        std::string secret = Json{{"accessToken", pair.access_token}, {"refreshToken", pair.refresh_token}}.dump();
        GError* error = nullptr;
        // The item's attributes are its identity: storing again replaces the item in place.
        gboolean ok =
            secret_password_store_sync(schema_, SECRET_COLLECTION_DEFAULT, label_.c_str(), secret.c_str(), nullptr,
                                       &error, "application", identifier_.c_str(), "kind", kKindValue, nullptr);
        if (!ok || error) return vt::err(error ? take_message(error) : "the keyring did not store the item");
        return {};
    }

    vt::Result<std::optional<TokenPair>> load() override {
        auto items = find_items();
        if (!items) return std::move(items).take_error();
        if (items->empty()) return std::optional<TokenPair>{};
        SecretItem* item = items->front().get();
        SecretValue* value = secret_item_get_secret(item);
        GError* error = nullptr;
        if (!value && secret_item_load_secret_sync(item, nullptr, &error)) value = secret_item_get_secret(item);
        if (!value) return vt::err(error ? take_message(error) : "the keyring did not hand out the stored item");
        if (error) g_error_free(error);
        const gchar* text = secret_value_get_text(value);
        Json parsed = text ? Json::parse(text, nullptr, false) : Json();
        secret_value_unref(value);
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
        auto items = find_items();
        if (!items) return std::move(items).take_error();
        for (const auto& item : *items) {
            GError* error = nullptr;
            if (!secret_item_delete_sync(item.get(), nullptr, &error) || error) {
                return vt::err(error ? take_message(error) : "the keyring did not remove the item");
            }
        }
        return {};
    }

private:
    using Item = std::unique_ptr<SecretItem, decltype(&g_object_unref)>;
    using Service = std::unique_ptr<SecretService, decltype(&g_object_unref)>;

    vt::Result<Service> service() {
        GError* error = nullptr;
        auto flags = static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS);
        Service service(secret_service_get_sync(flags, nullptr, &error), &g_object_unref);
        if (!service || error) return vt::err(take_message(error));
        return service;
    }

    // The Secret Service with its default collection, where a store writes, unlocked. A locked
    // collection is offered to the service's own unlock prompt; one that stays locked is an error.
    vt::Result<Service> unlocked_service() {
        auto service = this->service();
        if (!service) return service;
        GError* error = nullptr;
        SecretCollection* collection = secret_collection_for_alias_sync(service->get(), SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE, nullptr, &error);
        if (error) {
            if (collection) g_object_unref(collection);
            return vt::err(take_message(error));
        }
        if (!collection) return service;  // no default keyring yet: the store creates it
        bool locked = is_locked(G_DBUS_PROXY(collection), "org.freedesktop.Secret.Collection");
        if (locked) {
            GList* objects = g_list_append(nullptr, collection);
            GList* unlocked = nullptr;
            secret_service_unlock_sync(service->get(), objects, nullptr, &unlocked, &error);
            g_list_free_full(unlocked, g_object_unref);
            g_list_free(objects);
            locked = is_locked(G_DBUS_PROXY(collection), "org.freedesktop.Secret.Collection");
        }
        g_object_unref(collection);
        if (locked) return vt::err(locked_text(error));
        if (error) g_error_free(error);
        return service;
    }

    static std::string locked_text(GError* error) {
        return "the keyring is locked" + (error ? ": " + take_message(error) : std::string());
    }

    // Asked of the service each time: a proxy's cached state may be older than a lock or an
    // unlock made since (by the screen locker, the user, or a prompt).
    static bool is_locked(GDBusProxy* proxy, const char* interface) {
        GVariant* reply = g_dbus_connection_call_sync(
            g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), g_dbus_proxy_get_object_path(proxy),
            "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, "Locked"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return true;  // unknown: not readable
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        bool locked = !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        return locked;
    }

    // The pair's items with their secrets. Locked ones are offered to the unlock prompt (only
    // when there is a pair to read or remove); any that stay locked are an error, never absent.
    vt::Result<std::vector<Item>> find_items() {
        auto service = this->service();
        if (!service) return std::move(service).take_error();
        GHashTable* attributes =
            secret_attributes_build(schema_, "application", identifier_.c_str(), "kind", kKindValue, nullptr);
        GError* error = nullptr;
        auto flags =
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
        GList* found = secret_service_search_sync(service->get(), schema_, attributes, flags, nullptr, &error);
        g_hash_table_unref(attributes);
        std::vector<Item> items;
        for (GList* l = found; l; l = l->next) items.emplace_back(static_cast<SecretItem*>(l->data), &g_object_unref);
        g_list_free(found);
        if (error) return vt::err(take_message(error));
        for (const auto& item : items) {
            if (is_locked(G_DBUS_PROXY(item.get()), "org.freedesktop.Secret.Item"))
                return vt::err(locked_text(nullptr));
        }
        return items;
    }

    std::string identifier_;
    std::string label_;
    SecretSchema* schema_;
};

}  // namespace

std::shared_ptr<TokenVault> secret_service_vault(const std::string& identifier, const std::string& product_name) {
    return std::make_shared<SecretServiceVault>(identifier, product_name);
}

}  // namespace app_lib::keychain
