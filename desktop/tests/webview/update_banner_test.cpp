// The interface's update banner in the real application: the loopback HTTPS server offers a
// newer version, the main window shows the offer a few seconds after start.
#include <filesystem>
#include <fstream>

#include "application.h"
#include "config.h"
#include "live_host.h"
#include "tls_server.h"
#include "vt_app_assets.h"

using vt::fw::Json;

namespace {

// With -w0 the text comes out as one unbroken line, so it can go into a JSON string or a setting
// as it is.
std::string base64_of_file(const std::filesystem::path& p) { return vt_test::shell_output("base64 -w0 " + p.string()); }

}  // namespace

TEST(UpdateBanner, TheMainWindowShowsTheOfferedVersionAndItsNotes) {
    auto root = vt_test::temp_dir("update-banner");
    vt_test::TlsServer server(root);
    // An unencrypted minisign key pair; the banner only needs the offer, which the key must accept.
    auto pub = root / "key.pub", sec = root / "key.sec";
    // -W makes the key pair without a password; otherwise minisign would stop and ask for one.
    ASSERT_EQ(std::system(("minisign -G -W -p " + pub.string() + " -s " + sec.string() + " >/dev/null 2>&1").c_str()),
              0);
    std::ofstream(root / "bundle") << "bundle";
    ASSERT_EQ(std::system(("minisign -S -s " + sec.string() + " -x " + (root / "bundle.minisig").string() + " -m " +
                           (root / "bundle").string() + " >/dev/null 2>&1")
                              .c_str()),
              0);
    // The signature field holds the whole .minisig file in base64, not just the signature line
    // inside it. The version and the notes are the texts that the page is searched for below, so
    // they must change together.
    Json manifest = {
        {"version", "2.3.0"},
        {"notes", "Faster uploads over slow connections and a new level meter."},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64", {{"signature", base64_of_file(root / "bundle.minisig")}, {"url", server.url("/bundle")}}}}}};
    server.answer("/latest.json", {200, {manifest.dump()}});

    // Home, data and logs all lie under the test's own folder, which keeps the run away from the
    // user's files and lets one removal at the end clear them.
    vt::fw::Paths paths;
    paths.home = root;
    paths.app_data = root / "data";
    paths.app_log = root / "logs";
    app_lib::BuildOptions options{paths};
    const std::string pubkey = base64_of_file(pub);
    // The callback holds references to the server, the key text and the folder. They are locals of
    // this test declared before the application, so they outlive it.
    options.update_settings = [&](app_lib::updater::UpdateSettings& s) {
        s.endpoint = server.url("/latest.json");
        s.pubkey = pubkey;
        s.ca_file = server.ca_file();
        s.install_target = root / "install" / "vantrel";
    };
    auto backend = vt_test::make_test_backend(app_lib::embedded_web(), paths.app_data / "webview");
    ASSERT_TRUE(backend);
    // The plain pointer must be taken before the backend is moved into the application, which owns
    // it from then on; LiveHost needs it to run scripts.
    auto* raw = backend.get();
    auto app = app_lib::build_app(app_lib::config::build_context(), std::move(backend), std::move(options));
    ASSERT_TRUE(app.ok()) << app.error();
    vt_test::LiveHost live(std::move(app.value()), raw);
    bool shown = false, notes = false;
    live.run(
        [&](vt_test::LiveHost& h) {
            ASSERT_TRUE(h.wait_ready("main"));
            // The heading must match exactly, version included, so a banner for another version
            // does not count. The results go into locals and are checked once the loop has ended.
            shown = h.wait_true("main",
                                "return [...document.querySelectorAll('section h2')].some((h) => h.textContent === "
                                "'Update available (v2.3.0)');",
                                std::chrono::seconds(30));
            auto r = h.eval("main", "return document.body.innerText.includes('Faster uploads over slow connections');");
            notes = r.ok() && r.value() == true;
            // Give the banner a frame to settle, then keep a picture of the window.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            // The process id and the anchored title narrow the search to this run's main window.
            // An empty answer only skips the picture; the checks below do not depend on it.
            auto id = vt_test::shell_output("xdotool search --all --pid " + std::to_string(::getpid()) +
                                            " --name '^Vantrel$' 2>/dev/null | head -n1");
            while (!id.empty() && id.back() == '\n') id.pop_back();
            if (!id.empty())
                vt_test::shell_output("import -window " + id + " " VT_UPDATE_SCREENSHOT_PATH " 2>/dev/null");
        },
        std::chrono::seconds(60), app_lib::on_run_event);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(notes);
    // The manifest is fetched exactly once in the run: a second check while the banner is showing
    // would fail here.
    EXPECT_EQ(server.requests("/latest.json"), 1);
    vt_test::remove_quietly(root);
}
