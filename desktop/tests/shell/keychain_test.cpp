// Keyring: run by run-with-keyring.sh on a private bus with an unlocked throwaway keyring.
// NoBus: run with the session bus address pointing nowhere.
#include <libsecret/secret.h>

#include <future>
#include <mutex>

#include "app_fixture.h"
#include "vt/fw/log.h"

using vt::fw::Answer;
using vt::fw::Json;

namespace {

const Json kPairA = {{"accessToken", "access-A-4f1c"}, {"refreshToken", "refresh-A-9d2e"}};
const Json kPairB = {{"accessToken", "access-B-77aa"}, {"refreshToken", "refresh-B-0b3c"}};

bool is_null(const Answer& a) { return a.kind == Answer::Kind::Json && a.json.is_null(); }

struct CapturingSink : vt::log::Sink {
    std::mutex m;
    std::string all;
    void write(const vt::log::Record& r) override {
        std::lock_guard<std::mutex> lock(m);
        all += std::string(r.message) + "\n";
    }
};

}  // namespace

TEST(Keyring, StoreLoadClearAcrossWindows) {
    vt_test::AppFixture f({"panel-s1-notes", "other"});
    EXPECT_TRUE(is_null(f.call("main", "load_auth_tokens"))) << "nothing stored yet";

    EXPECT_TRUE(is_null(f.call("main", "store_auth_tokens", kPairA)));
    EXPECT_TRUE(is_null(f.call("panel-s1-notes", "store_auth_tokens", kPairB)));
    EXPECT_EQ(f.call("main", "load_auth_tokens").json, kPairB) << "the second store replaces the first";
    EXPECT_EQ(f.call("panel-s1-notes", "load_auth_tokens").json, kPairB);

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

TEST(Keyring, ConcurrentStoresNeverMixTwoPairs) {
    vt_test::AppFixture f;
    std::vector<std::future<Answer>> stores;
    for (int i = 0; i < 6; ++i) {
        std::string n = std::to_string(i);
        Json pair = {{"accessToken", "a" + n}, {"refreshToken", "r" + n}};
        stores.push_back(f.backend->invoke("main", "store_auth_tokens", pair));
    }
    for (auto& s : stores) EXPECT_TRUE(is_null(s.get()));
    Json pair = f.call("main", "load_auth_tokens").json;
    ASSERT_TRUE(pair.is_object()) << pair.dump();
    EXPECT_EQ(pair["accessToken"].get<std::string>().substr(1), pair["refreshToken"].get<std::string>().substr(1));
    EXPECT_TRUE(is_null(f.call("main", "clear_auth_tokens")));
}

TEST(Keyring, AnItemThatIsNotACompletePairReadsAsAbsent) {
    vt_test::AppFixture f;
    SecretSchema* schema =
        secret_schema_new("com.vantrel.desktop.AuthTokens", SECRET_SCHEMA_NONE, "application",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "kind", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    for (const char* secret : {"not json", R"({"accessToken":"a"})", R"({"accessToken":"a","refreshToken":7})"}) {
        GError* error = nullptr;
        ASSERT_TRUE(secret_password_store_sync(schema, SECRET_COLLECTION_DEFAULT, "x", secret, nullptr, &error,
                                               "application", "com.vantrel.desktop", "kind", "auth-tokens", nullptr));
        EXPECT_TRUE(is_null(f.call("main", "load_auth_tokens"))) << secret;
    }
    secret_schema_unref(schema);
    EXPECT_TRUE(is_null(f.call("main", "clear_auth_tokens")));
}

TEST(NoBus, AKeyringFailureIsAnErrorThatCarriesNoToken) {
    auto sink = std::make_shared<CapturingSink>();
    {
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
            EXPECT_GT(a.error.size(), std::string(c.prefix).size()) << "the keyring's own message follows";
            for (const auto& token : {kPairA["accessToken"], kPairA["refreshToken"]}) {
                EXPECT_EQ(a.error.find(token.get<std::string>()), std::string::npos);
            }
        }
    }
    vt::log::clear_sink();
    EXPECT_NE(sink->all.find("Cannot store the sign-in tokens"), std::string::npos) << sink->all;
    EXPECT_EQ(sink->all.find("access-A"), std::string::npos) << sink->all;
    EXPECT_EQ(sink->all.find("refresh-A"), std::string::npos) << sink->all;
}
