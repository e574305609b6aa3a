// Keyring: run by run-with-keyring.sh on a private bus with an unlocked throwaway keyring.
// NoBus: run with the session bus address pointing nowhere.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <future>
#include <mutex>

#include "app_fixture.h"
#include "vt/fw/log.h"

using vt::fw::Answer;
using vt::fw::Json;

namespace {

// The two pairs differ in both tokens, so a mixed or stale pair can't pass for either of them.
const Json kPairA = {{"accessToken", "access-A-4f1c"}, {"refreshToken", "refresh-A-9d2e"}};
const Json kPairB = {{"accessToken", "access-B-77aa"}, {"refreshToken", "refresh-B-0b3c"}};

// An error also carries no value, so the kind is checked as well. This is how a successful store
// or clear answers, and a load that finds nothing.
bool is_null(const Answer& a) { return a.kind == Answer::Kind::Json && a.json.is_null(); }

// Keeps the text of every message so a test can search it afterwards. The mutex is there because
// messages may come from several threads.
struct CapturingSink : vt::log::Sink {
    std::mutex m;
    std::string all;
    void write(const vt::log::Record& r) override {
        std::lock_guard<std::mutex> lock(m);
        all += std::string(r.message) + "\n";
    }
};

// The throwaway keyring's login collection, locked or unlocked as a user would (the unlock with
// the password run-with-keyring.sh gave it, through the daemon's own interface, as no prompt can
// be shown here).
void set_login_locked(bool locked) {
    GError* error = nullptr;
    // The session is opened here because encoding the password below needs one.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    ASSERT_TRUE(service) << (error ? error->message : "");
    const char* login = "/org/freedesktop/secrets/collection/login";
    if (locked) {
        const gchar* paths[] = {login, nullptr};
        gchar** done = nullptr;
        // An error from the lock call is cleared without a check; the Locked property read back
        // below decides whether it worked.
        secret_service_lock_dbus_paths_sync(service, paths, nullptr, &done, &error);
        g_strfreev(done);
        if (error) g_clear_error(&error);
    } else {
        // A length of -1 tells libsecret that the text ends at its NUL.
        SecretValue* password = secret_value_new("throwaway", -1, "text/plain");
        GVariant* encoded = secret_service_encode_dbus_secret(service, password);
        secret_value_unref(password);
        GVariant* reply = g_dbus_connection_call_sync(
            g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), "org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
            g_variant_new("(o@(oayays))", login, encoded), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        ASSERT_TRUE(reply) << (error ? error->message : "");
        g_variant_unref(reply);
    }
    // Asks the daemon for the collection's real state, so both branches are judged by the result
    // and not by their calls.
    GVariant* state = g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), "org.freedesktop.secrets", login,
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    ASSERT_TRUE(state) << (error ? error->message : "");
    GVariant* value = nullptr;
    // Get wraps its answer in a variant inside a tuple. This takes out the inner value, which has
    // a reference of its own to release.
    g_variant_get(state, "(v)", &value);
    EXPECT_EQ(static_cast<bool>(g_variant_get_boolean(value)), locked);
    g_variant_unref(value);
    g_variant_unref(state);
    g_object_unref(service);
}

}  // namespace

// An app that took a locked keyring for an empty one would treat a signed-in user as signed out.
// All three commands must therefore answer with an error, from the main window and from a panel.
TEST(Keyring, ALockedKeyringIsAnErrorNeverNoTokens) {
    vt_test::AppFixture f({"panel-s1-notes"});
    ASSERT_TRUE(is_null(f.call("main", "store_auth_tokens", kPairA)));
    set_login_locked(true);
    struct Case {
        const char* cmd;
        Json args;
        const char* text;
    } cases[] = {
        {"load_auth_tokens", Json::object(), "Cannot load the sign-in tokens from the keyring: the keyring is locked"},
        {"clear_auth_tokens", Json::object(),
         "Cannot remove the sign-in tokens from the keyring: the keyring is locked"},
        {"store_auth_tokens", kPairB, "Cannot store the sign-in tokens in the keyring: the keyring is locked"},
    };
    for (const char* window : {"main", "panel-s1-notes"}) {
        for (const auto& c : cases) {
            Answer a = f.call(window, c.cmd, c.args);
            ASSERT_EQ(a.kind, Answer::Kind::Error) << c.cmd << " from " << window << " answered " << a.json.dump();
            // Only the beginning is compared, so more detail may follow the fixed text.
            EXPECT_EQ(a.error.rfind(c.text, 0), 0u) << a.error;
        }
    }
    // Unlocked again, the pair is the one stored before: the refused clear and store changed nothing.
    set_login_locked(false);
    EXPECT_EQ(f.call("main", "load_auth_tokens").json, kPairA);
    // The keyring outlives the app fixture, so the pair is removed here.
    // StoreLoadClearAcrossWindows expects to find nothing at its start.
    EXPECT_TRUE(is_null(f.call("main", "clear_auth_tokens")));
    EXPECT_TRUE(is_null(f.call("main", "load_auth_tokens")));
}

// Both windows work on the same single entry: a pair stored from one is read, replaced and removed
// from the other.
TEST(Keyring, StoreLoadClearAcrossWindows) {
    vt_test::AppFixture f({"panel-s1-notes", "other"});
    EXPECT_TRUE(is_null(f.call("main", "load_auth_tokens"))) << "nothing stored yet";

    EXPECT_TRUE(is_null(f.call("main", "store_auth_tokens", kPairA)));
    EXPECT_TRUE(is_null(f.call("panel-s1-notes", "store_auth_tokens", kPairB)));
    EXPECT_EQ(f.call("main", "load_auth_tokens").json, kPairB) << "the second store replaces the first";
    EXPECT_EQ(f.call("panel-s1-notes", "load_auth_tokens").json, kPairB);

    // The window exists but is neither main nor a panel. The store gets a valid pair, so its
    // refusal can only come from the window check.
    for (const char* cmd : {"store_auth_tokens", "load_auth_tokens", "clear_auth_tokens"}) {
        Answer a = f.call("other", cmd, std::string(cmd) == "store_auth_tokens" ? kPairA : Json::object());
        EXPECT_EQ(a.error,
                  "The sign-in tokens may only be used from the 'main' window or a pop-out window, not 'other'.");
    }
    EXPECT_EQ(f.call("main", "load_auth_tokens").json, kPairB) << "a refused caller changes nothing";

    EXPECT_TRUE(is_null(f.call("panel-s1-notes", "clear_auth_tokens")));
    EXPECT_TRUE(is_null(f.call("main", "clear_auth_tokens"))) << "removing an absent pair succeeds";
    EXPECT_TRUE(is_null(f.call("main", "load_auth_tokens")));
}

// The stores overlap and any of them may come last, so the test does not expect a certain pair,
// only that both halves come from the same store.
TEST(Keyring, ConcurrentStoresNeverMixTwoPairs) {
    vt_test::AppFixture f;
    std::vector<std::future<Answer>> stores;
    for (int i = 0; i < 6; ++i) {
        std::string n = std::to_string(i);
        Json pair = {{"accessToken", "a" + n}, {"refreshToken", "r" + n}};
        stores.push_back(f.backend->invoke("main", "store_auth_tokens", pair));
    }
    // Waits for all six stores, so the load below can't run in the middle of one.
    for (auto& s : stores) EXPECT_TRUE(is_null(s.get()));
    Json pair = f.call("main", "load_auth_tokens").json;
    ASSERT_TRUE(pair.is_object()) << pair.dump();
    // Without the first letter both tokens must give the same number: "a3" and "r3" both leave
    // "3", while "a3" with "r5" would fail.
    EXPECT_EQ(pair["accessToken"].get<std::string>().substr(1), pair["refreshToken"].get<std::string>().substr(1));
    EXPECT_TRUE(is_null(f.call("main", "clear_auth_tokens")));
}

// Writes straight to the keyring, past the app, to plant contents its own store command would not
// produce. They read as null, not as an error.
TEST(Keyring, AnItemThatIsNotACompletePairReadsAsAbsent) {
    vt_test::AppFixture f;
    // The schema name and both attributes have to match what the app searches for. Otherwise it
    // would not find the item, and the test would pass without reading it.
    SecretSchema* schema =
        secret_schema_new("com.vantrel.desktop.AuthTokens", SECRET_SCHEMA_NONE, "application",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "kind", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    // In turn: text that is not JSON, a pair without its refresh token, and a refresh token that
    // is a number.
    for (const char* secret : {"not json", R"({"accessToken":"a"})", R"({"accessToken":"a","refreshToken":7})"}) {
        GError* error = nullptr;
        // The attributes stay the same, so each store replaces the item of the round before.
        ASSERT_TRUE(secret_password_store_sync(schema, SECRET_COLLECTION_DEFAULT, "x", secret, nullptr, &error,
                                               "application", "com.vantrel.desktop", "kind", "auth-tokens", nullptr));
        EXPECT_TRUE(is_null(f.call("main", "load_auth_tokens"))) << secret;
    }
    secret_schema_unref(schema);
    EXPECT_TRUE(is_null(f.call("main", "clear_auth_tokens")));
}

// With no bus to reach, every command must fail with its own prefix and a reason. Neither the
// answers nor the log may contain the tokens handed to the store.
TEST(NoBus, AKeyringFailureIsAnErrorThatCarriesNoToken) {
    auto sink = std::make_shared<CapturingSink>();
    {
        // The inner scope destroys the app before the log is read, so messages from its shutdown
        // are searched too.
        vt_test::AppFixture f;
        vt::log::set_sink(sink, vt::log::Level::Debug);  // in place of the log file the set-up installed
        struct Case {
            const char* cmd;
            Json args;
            const char* prefix;
        } cases[] = {
            {"store_auth_tokens", kPairA, "Cannot store the sign-in tokens in the keyring: "},
            {"load_auth_tokens", Json::object(), "Cannot load the sign-in tokens from the keyring: "},
            {"clear_auth_tokens", Json::object(), "Cannot remove the sign-in tokens from the keyring: "},
        };
        for (const auto& c : cases) {
            Answer a = f.call("main", c.cmd, c.args);
            ASSERT_EQ(a.kind, Answer::Kind::Error) << c.cmd << " must not answer as if nothing were stored";
            EXPECT_EQ(a.error.rfind(c.prefix, 0), 0u) << a.error;
            // An answer equal to the prefix would say that something failed but not why.
            EXPECT_GT(a.error.size(), std::string(c.prefix).size()) << "the keyring's own message follows";
            for (const auto& token : {kPairA["accessToken"], kPairA["refreshToken"]}) {
                EXPECT_EQ(a.error.find(token.get<std::string>()), std::string::npos);
            }
        }
    }
    // After this no more messages arrive, so the text can be read below without taking the mutex.
    vt::log::clear_sink();
    // Shows that the sink did receive the failure. Without it, the two searches below would also
    // pass on an empty log.
    EXPECT_NE(sink->all.find("Cannot store the sign-in tokens"), std::string::npos) << sink->all;
    // Searches for the start of the token, so a shortened one would be found as well.
    EXPECT_EQ(sink->all.find("access-A"), std::string::npos) << sink->all;
    EXPECT_EQ(sink->all.find("refresh-A"), std::string::npos) << sink->all;
}
