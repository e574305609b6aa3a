// Self-update end to end: minisign key pairs made here, a loopback HTTPS server with its own
// certificate authority, and the real commands through the application's router.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app_fixture.h"
#include "screen_capture/recorder/state.h"
#include "tls_server.h"
#include "updater.h"
#include "updater/minisign.h"
#include "updater/semver.h"

namespace {

namespace fs = std::filesystem;
using app_lib::updater::PendingUpdate;
using app_lib::updater::RecordingActivity;
using app_lib::updater::UpdateSettings;
using app_lib::updater::Version;
using vt::fw::Answer;
using vt::fw::Json;

// The same text is expected whether a recording is already running when the install is asked for
// or starts during the download.
constexpr const char* kRecordingText = "A recording is in progress. Finish it before updating.";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string base64(const std::string& raw) {
    std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the terminating zero that sodium writes. Three raw bytes give 5,
    // of which 4 are text.
    out.resize(out.size() - 1);
    return out;
}

// A failed ASSERT leaves only this function. The test is marked as failed, but the caller carries
// on.
void run(const std::string& command) { ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command; }

// A minisign key pair made with the minisign tool, without a password.
struct KeyPair {
    fs::path dir;
    explicit KeyPair(fs::path where) : dir(std::move(where)) {
        fs::create_directories(dir);
        run("minisign -G -W -p " + (dir / "key.pub").string() + " -s " + (dir / "key.sec").string());
    }
    // The build setting's form: Base64 of the public-key file.
    std::string pubkey_setting() const { return base64(read_file(dir / "key.pub")); }
    // The manifest's form: Base64 of the signature file.
    std::string sign(const fs::path& file, bool legacy = false) const {
        // Each call overwrites this one file, so it holds the latest signature only. The string
        // returned is the lasting copy.
        auto sig = dir / "bundle.minisig";
        run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + (dir / "key.sec").string() + " -x " +
            sig.string() + " -m " + file.string());
        return base64(read_file(sig));
    }
};

// Folds the outcome into one string: "verified", the coarse word for a refused signature, or the
// "key: " prefix when the trusted key itself does not parse, so a broken set-up cannot pass for a
// bad signature.
std::string signature_error(const KeyPair& trusted, const std::string& signature, const fs::path& file) {
    auto key = app_lib::updater::parse_public_key(trusted.pubkey_setting());
    if (!key.ok()) return "key: " + key.error().text;
    auto failed = app_lib::updater::verify_file(key.value(), signature, file);
    return failed ? app_lib::updater::coarse_error(*failed) : "verified";
}

TEST(UpdateVersion, ComparesByPrecedence) {
    // Rows chosen so that comparing plain text would go wrong: 10 is above 9 and beta.11 above
    // beta.2 because numeric parts compare as numbers. A pre-release comes before its release, a
    // longer list of identifiers wins over its own prefix, and a numeric identifier is below an
    // alphabetic one.
    struct Case {
        const char* lower;
        const char* higher;
    } cases[] = {
        {"2.1.0", "2.1.1"},
        {"2.1.9", "2.2.0"},
        {"2.9.9", "10.0.0"},
        {"1.0.0-alpha", "1.0.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        {"1.0.0-beta.2", "1.0.0-beta.11"},
        {"1.0.0-rc.1", "1.0.0"},
        {"1.0.0-9", "1.0.0-a"},
    };
    for (auto& c : cases) {
        auto a = Version::parse(c.lower), b = Version::parse(c.higher);
        ASSERT_TRUE(a && b) << c.lower << " / " << c.higher;
        EXPECT_LT(compare(*a, *b), 0) << c.lower << " < " << c.higher;
        // Both directions are tested, so a comparison that always answers "less" fails.
        EXPECT_GT(compare(*b, *a), 0) << c.higher << " > " << c.lower;
    }
    EXPECT_EQ(compare(*Version::parse("2.1.0+build.7"), *Version::parse("2.1.0")), 0) << "build metadata is ignored";
    // Covers missing and extra parts, leading zeros, empty suffixes and a major number of twenty
    // nines, which does not fit in 64 bits.
    for (const char* bad : {"", "2.1", "2.1.0.0", "02.1.0", "v2.1.0", "2.1.0-", "2.1.0-01", "2.1.x", "2.1.0+", "2..0",
                            "99999999999999999999.0.0"}) {
        EXPECT_FALSE(Version::parse(bad)) << bad;
    }
}

// Gives each test its own directory, keys, server and installed executable. The members depend on
// their order: root must exist before the keys and the server write into it. A test offers a
// manifest and a bundle, builds an application with make_app, then calls check_for_update and
// install_update, in that order because installing uses the update that the check left pending.
class UpdateTest : public testing::Test {
protected:
    fs::path root = vt_test::fresh_dir("update");
    KeyPair keys{root / "keys"};
    vt_test::TlsServer server{root};
    fs::path install_dir = root / "install";
    fs::path target = install_dir / "vantrel";
    std::string bundle = std::string(1000, 'n');

    void SetUp() override {
        fs::create_directories(install_dir);
        write_file(target, "old executable");
        fs::permissions(target, fs::perms(0755));
        // A repeating alphabet instead of a single letter, so chunks written in the wrong order
        // change the content. Byte 500, for instance, is 'g', as 500 % 26 is 6.
        for (std::size_t i = 0; i < bundle.size(); ++i) bundle[i] = static_cast<char>('a' + i % 26);
        write_file(root / "bundle", bundle);
    }
    // The server still runs here. It loaded its certificate files in its constructor and does not
    // read them again.
    void TearDown() override { fs::remove_all(root); }

    std::unique_ptr<vt_test::AppFixture> make_app(std::function<void(UpdateSettings&)> more = {}) {
        app_lib::BuildOptions options;
        // Copies the extra callback, because the settings function lives on in the application
        // after make_app returns.
        options.update_settings = [this, more](UpdateSettings& s) {
            s.endpoint = server.url("/latest.json");
            s.pubkey = keys.pubkey_setting();
            s.ca_file = server.ca_file();
            s.install_target = target;
            // Runs last, so a test can override the settings above.
            if (more) more(s);
        };
        return std::make_unique<vt_test::AppFixture>(std::vector<std::string>{}, std::move(options));
    }

    static Json manifest(const std::string& version, const std::string& url, const std::string& signature,
                         std::optional<std::string> notes = "Faster uploads") {
        Json m = {{"version", version},
                  {"pub_date", "2026-12-01T10:00:00Z"},
                  {"platforms", {{"linux-x86_64", {{"signature", signature}, {"url", url}}}}}};
        // Without notes the key is left out altogether instead of being set to null, and the check
        // must then answer null for it.
        if (notes) m["notes"] = *notes;
        return m;
    }
    void offer(const Json& m) { server.answer("/latest.json", {200, {m.dump()}}); }
    void offer_bundle(std::vector<std::string> chunks, bool announce_length = true,
                      std::optional<std::size_t> hold = std::nullopt) {
        server.answer("/bundle", {200, std::move(chunks), announce_length, hold});
        // The signature is made over the file root/bundle and not over the chunks, so the chunks
        // must add up to the same bytes for the install to succeed.
        offer(manifest("2.2.0", server.url("/bundle"), keys.sign(root / "bundle")));
    }
    // Cuts the bundle into consecutive pieces: {100, 5, 895} gives the bytes from 0, 100 and 105.
    // The sizes must add up to 1000 to cover it all.
    std::vector<std::string> chunks_of(std::initializer_list<std::size_t> sizes) const {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (auto n : sizes) {
            out.push_back(bundle.substr(at, n));
            at += n;
        }
        return out;
    }
    // Drains first, so that events still queued are counted. The target window is checked here for
    // each caller.
    std::vector<Json> progress(vt_test::AppFixture& f) const {
        f.backend->drain();
        std::vector<Json> out;
        for (auto& e : f.backend->events()) {
            if (e.event == "vt:update-progress") {
                EXPECT_EQ(e.window, "main");
                out.push_back(e.payload);
            }
        }
        return out;
    }
    // The install dir holds the target and nothing else (no temporary file left behind).
    void expect_only_target(const std::string& content) const {
        EXPECT_EQ(read_file(target), content);
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(install_dir)) names.push_back(e.path().filename().string());
        // The names must be exactly this one, so a partial download or a backup left next to the
        // executable fails the test.
        EXPECT_THAT(names, testing::ElementsAre("vantrel"));
    }
};

TEST_F(UpdateTest, SignaturesVerifyOnlyForTheirFileAndKey) {
    KeyPair other(root / "other-keys");
    fs::path file = root / "bundle";
    std::string prehashed = keys.sign(file);
    // The tool signs a hash of the file by default and the file itself with -l. Both forms must
    // verify.
    std::string legacy = keys.sign(file, true);
    std::string foreign = other.sign(file);
    // The trusted comment is covered by the global signature: edit it and keep the rest.
    std::string text = read_file(keys.dir / "bundle.minisig");  // the legacy one, signed last
    // The searched text is 18 characters long with its newline, so this lands on the comment's
    // first character. The leading newline keeps the "untrusted comment" line from matching.
    auto at = text.find("\ntrusted comment: ") + 18;
    std::string edited = base64(text.substr(0, at) + "x" + text.substr(at + 1));

    EXPECT_EQ(signature_error(keys, prehashed, file), "verified");
    EXPECT_EQ(signature_error(keys, legacy, file), "verified");
    EXPECT_EQ(signature_error(keys, foreign, file), "signature");
    EXPECT_EQ(signature_error(keys, edited, file), "signature");
    EXPECT_EQ(signature_error(keys, "not base64!", file), "signature");
    // Valid Base64 around a signature line that is too short to be a signature.
    EXPECT_EQ(signature_error(keys, base64("untrusted comment: x\nAAAA\n"), file), "signature");
    std::string flipped = bundle;
    // Flips the lowest bit, which turns 'g' into 'f' and keeps the length. The signatures were
    // made before this change, so both forms must now fail. It comes last because it overwrites
    // the file that the earlier checks rely on.
    flipped[500] ^= 1;
    write_file(file, flipped);
    EXPECT_EQ(signature_error(keys, prehashed, file), "signature");
    EXPECT_EQ(signature_error(keys, legacy, file), "signature");

    for (const char* bad : {"", "not base64!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKQUFBQQo="}) {
        auto key = app_lib::updater::parse_public_key(bad);
        ASSERT_FALSE(key.ok()) << bad;
        // A bad key counts as a configuration this build cannot use, unlike a bad signature, which
        // has a word of its own.
        EXPECT_EQ(app_lib::updater::coarse_error(key.error()), "unsupported") << bad;
    }
}

TEST_F(UpdateTest, CheckAnswersTheNewerVersionOrNothingOrOneWord) {
    std::string url = server.url("/bundle");
    std::string sig = keys.sign(root / "bundle");
    Json no_platform = manifest("2.2.0", url, sig);
    // Moves the only entry under another platform's name, so the manifest is valid but has nothing
    // for this one.
    no_platform["platforms"] = {{"darwin-x86_64", no_platform["platforms"]["linux-x86_64"]}};
    struct Case {
        const char* name;
        std::optional<vt_test::CannedAnswer> answer;
        // nullptr stands for a check that succeeds and finds nothing newer, so it is compared as a
        // JSON null and not as an error.
        Json expected;  // the answer's value, or a string: the error text
        std::function<void(UpdateSettings&)> settings;
    } cases[] = {
        {"newer", vt_test::CannedAnswer{200, {manifest("2.2.0", url, sig).dump()}},
         Json{{"version", "2.2.0"}, {"notes", "Faster uploads"}}},
        {"newer without notes", vt_test::CannedAnswer{200, {manifest("3.0.0-beta.1", url, sig, std::nullopt).dump()}},
         Json{{"version", "3.0.0-beta.1"}, {"notes", nullptr}}},
        {"equal", vt_test::CannedAnswer{200, {manifest("2.1.0", url, sig).dump()}}, nullptr},
        {"older", vt_test::CannedAnswer{200, {manifest("2.0.9", url, sig).dump()}}, nullptr},
        {"no entry for this platform", vt_test::CannedAnswer{200, {no_platform.dump()}}, "unsupported"},
        {"http download", vt_test::CannedAnswer{200, {manifest("2.2.0", "http://127.0.0.1/b", sig).dump()}},
         "unsupported"},
        {"bad version", vt_test::CannedAnswer{200, {manifest("2.2", url, sig).dump()}}, "unsupported"},
        {"not JSON", vt_test::CannedAnswer{200, {"{\"version\":"}}, "unsupported"},
        {"server error", vt_test::CannedAnswer{500, {"oops"}}, "network"},
        {"http endpoint", std::nullopt, "unsupported",
         [](UpdateSettings& s) { s.endpoint = "http://127.0.0.1:9/latest.json"; }},
        {"no key", std::nullopt, "unsupported", [](UpdateSettings& s) { s.pubkey.clear(); }},
        {"invalid key", std::nullopt, "unsupported",
         [](UpdateSettings& s) { s.pubkey = base64("untrusted comment: k\nRWQ=\n"); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without an answer leave the previous one in place, which is the 500 of "server
        // error". The two key rows still point at this server, so if the request went out before
        // the key was checked, they would get "network" instead of "unsupported".
        if (c.answer) server.answer("/latest.json", *c.answer);
        auto f = make_app(c.settings);
        Answer a = f->call("main", "check_for_update");
        if (c.expected.is_string()) {
            EXPECT_EQ(a.error, c.expected.get<std::string>());
        } else {
            EXPECT_EQ(a.kind, Answer::Kind::Json) << a.error;
            EXPECT_EQ(a.json, c.expected);
        }
    }
}

TEST_F(UpdateTest, UnreachableEndpointAnswersNetworkAndKeepsThePendingUpdate) {
    // Binds a port chosen by the kernel, notes its number and closes the socket, which gives an
    // address where a connection is refused.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(probe);  // nothing listens there any more
    std::string closed = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/latest.json";

    bool reachable = true;
    // The flag is captured by reference and flipped between checks. The test relies on the
    // settings being worked out anew for the later checks of the same application.
    auto f = make_app([&](UpdateSettings& s) {
        if (!reachable) s.endpoint = closed;
    });
    offer(manifest("2.2.0", server.url("/bundle"), keys.sign(root / "bundle")));
    ASSERT_EQ(f->call("main", "check_for_update").json["version"], "2.2.0");

    reachable = false;
    auto log = std::make_shared<vt_test::CapturedLog>();
    // Installed only around the failing check, so the single line expected below can come from
    // nothing else.
    vt::log::set_sink(log, vt::log::Level::Warn);
    EXPECT_EQ(f->call("main", "check_for_update").error, "network");
    vt::log::clear_sink();
    auto lines = log->take();
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 tests for a prefix. The reason after the address comes from the
    // network layer and is left open.
    EXPECT_EQ(lines[0].rfind("app_lib::updater WARN Updater failed (network): " + closed, 0), 0u) << lines[0];
    auto pending = f->handle().state<PendingUpdate>()->cloned();
    // cloned() returns a variant, and get_if gives null if it holds another alternative, so both
    // levels are tested before the record is read.
    auto* kept = std::get_if<std::optional<app_lib::updater::UpdateRecord>>(&pending);
    ASSERT_TRUE(kept && kept->has_value());
    EXPECT_EQ((*kept)->version, "2.2.0");

    // A check that finds nothing clears it.
    reachable = true;
    // 2.1.0 is what the application takes for its own version, so this check finds nothing and
    // must also drop the 2.2.0 kept so far.
    offer(manifest("2.1.0", server.url("/bundle"), keys.sign(root / "bundle")));
    EXPECT_TRUE(f->call("main", "check_for_update").json.is_null());
    EXPECT_EQ(f->call("main", "install_update").error, "No update to install. Check for one first.");
}

TEST_F(UpdateTest, InstallReportsWholePercentsReplacesTheExecutableAndRestarts) {
    auto f = make_app();
    // Of 1000 bytes, the chunks end at 10%, 10.5% and 100%. The second stays at 10 whole percent
    // and is not reported, so two events are expected for three chunks.
    offer_bundle(chunks_of({100, 5, 895}));
    ASSERT_EQ(f->call("main", "check_for_update").json["version"], "2.2.0");
    Answer a = f->call("main", "install_update");
    EXPECT_EQ(a.kind, Answer::Kind::Json) << a.error;
    EXPECT_EQ(progress(*f),
              (std::vector<Json>{{{"downloaded", 100}, {"total", 1000}}, {{"downloaded", 1000}, {"total", 1000}}}));
    expect_only_target(bundle);
    // The replacement must stay executable, with the same mode SetUp gave the old file.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_TRUE(f->handle().restart_requested());
    EXPECT_FALSE(f->handle().state<PendingUpdate>()->installing.load());
}

TEST_F(UpdateTest, UnannouncedLengthReportsEveryChunk) {
    auto f = make_app();
    // With no announced length there is no percentage to hold back on, so all three chunks are
    // reported, with a null total.
    offer_bundle(chunks_of({300, 300, 400}), false);
    ASSERT_FALSE(f->call("main", "check_for_update").json.is_null());
    EXPECT_TRUE(f->call("main", "install_update").json.is_null());
    EXPECT_EQ(progress(*f), (std::vector<Json>{{{"downloaded", 300}, {"total", nullptr}},
                                               {{"downloaded", 600}, {"total", nullptr}},
                                               {{"downloaded", 1000}, {"total", nullptr}}}));
    expect_only_target(bundle);
}

TEST_F(UpdateTest, AFailedInstallLeavesTheExecutableAndCanBeRetried) {
    KeyPair other(root / "other-keys");
    std::string flipped = bundle;
    // Turns 'k' into 'j'. The length is unchanged, so only the signature can give it away.
    flipped[10] ^= 1;
    struct Case {
        const char* name;
        vt_test::CannedAnswer bundle_answer;
        std::string signature;  // empty: the trusted key's signature of the real bundle
        const char* word;
        std::uint64_t ceiling = std::uint64_t{1} << 30;
    } cases[] = {
        {"one flipped byte", {200, {flipped}}, "", "signature"},
        {"another key", {200, {bundle}}, other.sign(root / "bundle"), "signature"},
        {"error status", {404, {"gone"}}, "", "network"},
        {"beyond the ceiling", {200, chunks_of({400, 400, 200}), false}, "", "network", 500},
    };
    std::string good = keys.sign(root / "bundle");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = make_app([&](UpdateSettings& s) { s.max_bundle_bytes = c.ceiling; });
        server.answer("/bundle", c.bundle_answer);
        offer(manifest("2.2.0", server.url("/bundle"), c.signature.empty() ? good : c.signature));
        ASSERT_FALSE(f->call("main", "check_for_update").json.is_null());
        EXPECT_EQ(f->call("main", "install_update").error, c.word);
        // Checked for each kind of failure: the old content is intact and nothing is left beside
        // it.
        expect_only_target("old executable");
        EXPECT_FALSE(f->handle().state<PendingUpdate>()->installing.load());
        EXPECT_FALSE(f->handle().restart_requested());
    }

    // The pending update stays: a retry downloads anew without another check.
    auto f = make_app();
    // The manifest's signature belongs to the real bundle, so the first attempt fails on the
    // flipped byte alone. The second gets the right bytes without a new manifest or check.
    server.answer("/bundle", {200, {flipped}});
    offer(manifest("2.2.0", server.url("/bundle"), good));
    ASSERT_FALSE(f->call("main", "check_for_update").json.is_null());
    // The cases above have already fetched this path, so only the difference counts: one download
    // for the failure and one for the retry.
    int before = server.requests("/bundle");
    EXPECT_EQ(f->call("main", "install_update").error, "signature");
    server.answer("/bundle", {200, {bundle}});
    EXPECT_TRUE(f->call("main", "install_update").json.is_null());
    EXPECT_EQ(server.requests("/bundle"), before + 2);
    expect_only_target(bundle);
}

TEST_F(UpdateTest, RecordingRefusesBeforeTheInstallingFlagIsTouched) {
    auto f = make_app();
    offer_bundle({bundle});
    ASSERT_FALSE(f->call("main", "check_for_update").json.is_null());
    auto recorder = f->handle().state<app_lib::screen_capture::recorder::ScreenRecorderState>();
    // Recording is known from two sources. This one is the recorder's own state, and the
    // set_recording_active command below is the other. Either must be enough to refuse the
    // install.
    app_lib::screen_capture::recorder::publish_active_recording(*recorder, "rec-1", root / "rec-1.mov");
    EXPECT_EQ(f->call("main", "install_update").error, kRecordingText);
    // Cleared first, so that the next refusal can come only from the command's flag.
    recorder->active_identity.lock()->reset();
    ASSERT_TRUE(f->call("main", "set_recording_active", {{"active", true}}).json.is_null());
    EXPECT_EQ(f->call("main", "install_update").error, kRecordingText);
    EXPECT_FALSE(f->handle().state<PendingUpdate>()->installing.load());
    // No request for the bundle shows that the refusals came before the download and not after it.
    EXPECT_EQ(server.requests("/bundle"), 0);
    ASSERT_TRUE(f->call("main", "set_recording_active", {{"active", false}}).json.is_null());
    EXPECT_TRUE(f->call("main", "install_update").json.is_null());
    expect_only_target(bundle);
}

// While one install downloads: a second is refused, a check is skipped, and a recording that
// starts before the bundle is installed stops the install.
TEST_F(UpdateTest, WhileDownloadingOthersWaitAndARecordingStillStopsTheInstall) {
    auto f = make_app();
    // Sends the first 500 bytes and holds the second half until release(), which keeps the install
    // in the middle of its download.
    offer_bundle(chunks_of({500, 500}), true, 1);
    ASSERT_FALSE(f->call("main", "check_for_update").json.is_null());
    int checks = server.requests("/latest.json");
    // invoke returns a future, where call would wait for the answer and so never reach release().
    auto first = f->backend->invoke("main", "install_update");
    // Polls for up to 2000 * 5 ms, or 10 seconds, so a download that never starts fails the
    // assertion below instead of hanging.
    for (int i = 0; i < 2000 && progress(*f).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(progress(*f).size(), 1u) << "the first half arrived";

    EXPECT_EQ(f->call("main", "install_update").error, "An update is already installing.");
    EXPECT_TRUE(f->call("main", "check_for_update").json.is_null());
    // The server handles one connection at a time and is busy with the held bundle, so a check
    // that did send a request would also be stuck until the release.
    EXPECT_EQ(server.requests("/latest.json"), checks) << "no check while installing";
    // Set while the second half is still held back, so the install has to look at the recording
    // state again after the download and before it replaces the executable.
    ASSERT_TRUE(f->call("main", "set_recording_active", {{"active", true}}).json.is_null());
    server.release();

    while (first.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) f->backend->drain();
    // The bundle was complete and rightly signed, so the recording is the only reason to stop. The
    // old executable stays, the installing flag is cleared and no restart is requested.
    EXPECT_EQ(first.get().error, kRecordingText);
    expect_only_target("old executable");
    EXPECT_FALSE(f->handle().state<PendingUpdate>()->installing.load());
    EXPECT_FALSE(f->handle().restart_requested());
}

}  // namespace
