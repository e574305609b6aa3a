// The URL opener: only web, mail and telephone links leave the host, each as one argument of the
// launcher and never through a shell.
#include <gtest/gtest.h>

#include <mutex>

#include "plugin_fixture.h"
#include "plugins/capabilities.h"
#include "plugins/opener.h"

using vt::fw::Json;

namespace {

// Checks which links and items the opener accepts and what then reaches the system. The first two
// tests put RecordingLauncher behind the plugin: it opens nothing and notes each request, so an
// unchanged list proves that a refusal stopped before the launcher. The last test uses the full
// application and its own launcher, with a script on PATH receiving the link, so the hand-over is
// checked across a real process start.
struct RecordingLauncher : app_lib::plugins::Launcher {
    // Guards both lists while the launcher appends; the tests read them without it, after the
    // command has been answered.
    std::mutex m;
    std::vector<std::string> opened;
    std::vector<std::string> shown;
    vt::Result<void> open_uri(const std::string& uri) override {
        std::lock_guard<std::mutex> lock(m);
        opened.push_back(uri);
        return {};
    }
    vt::Result<void> show_item(const std::filesystem::path& item) override {
        std::lock_guard<std::mutex> lock(m);
        shown.push_back(item.string());
        return {};
    }
};

// Just the opener, behind the real capability table, with a launcher that records.
struct OpenerApp {
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    // The URL scope comes from the embedded capability table, so the tests check the rules the
    // application carries and not a list of their own.
    vt_test::SinglePluginApp app{
        app_lib::plugins::make_opener_plugin(launcher, app_lib::capabilities::embedded()->global_scope("opener"))};

    vt::fw::Answer open(const std::string& url, const std::string& label = "main") {
        return app.call("plugin:opener|open_url", {{"url", url}}, label);
    }
    vt::fw::Answer reveal(const std::string& path) {
        return app.call("plugin:opener|reveal_item_in_dir", {{"path", path}});
    }
};

}  // namespace

TEST(Opener, WebMailAndTelephoneLinksReachTheLauncherUnchanged) {
    OpenerApp o;
    // The first link contains shell syntax on purpose; it is valid in a URL and must arrive letter
    // for letter.
    const std::string allowed[] = {"https://vantrel.example/pay?x=1&y=$(touch pwned)", "http://localhost:5173/",
                                   "mailto:help@vantrel.example", "tel:+15551234"};
    for (const auto& url : allowed) {
        auto a = o.open(url);
        EXPECT_FALSE(a.is_error()) << url << ": " << a.error;
    }
    EXPECT_EQ(o.launcher->opened, std::vector<std::string>(std::begin(allowed), std::end(allowed)));

    // Two of these are near misses: upper-case "HTTPS" shows that the scheme is matched by case,
    // and a line break spoils a link that otherwise starts correctly.
    const std::string refused[] = {
        "file:///etc/passwd",    "javascript:alert(1)",   "/home/user/notes.docx", "HTTPS://vantrel.example",
        "vantrel://session/abc", "https://a.example/\nx", "ftp://files.example",   ""};
    for (const auto& url : refused) {
        EXPECT_EQ(o.open(url).error, "Not allowed to open url " + url) << url;
    }
    // The URL is fine by itself; naming the program to open it with is what gets the call refused.
    auto with = o.app.call("plugin:opener|open_url", {{"url", "https://vantrel.example"}, {"with", "/bin/sh"}});
    EXPECT_TRUE(with.is_error());
    EXPECT_TRUE(vt_test::ends_with(o.open("https://vantrel.example", "panel-x").error, " not allowed by ACL"));
    // Still the four allowed links, so none of the refused calls reached the launcher.
    EXPECT_EQ(o.launcher->opened.size(), 4u);
}

TEST(Opener, RevealShowsExistingItemsOnly) {
    OpenerApp o;
    auto file = *o.app.paths.downloads / "n.docx";
    vt_test::spit(file, "x");
    auto a = o.reveal(file.string());
    EXPECT_FALSE(a.is_error()) << a.error;
    // A missing item, a relative path, and a path with "..". The last one does resolve to the
    // existing file and is refused for its spelling.
    for (const std::string& bad : {(o.app.root / "missing").string(), std::string("home/Downloads/n.docx"),
                                   (*o.app.paths.downloads / "../Downloads/n.docx").string()}) {
        EXPECT_TRUE(o.reveal(bad).is_error()) << bad;
    }
    EXPECT_EQ(o.launcher->shown, std::vector<std::string>{file.string()});
}

TEST(Opener, TheSystemLauncherPassesTheLinkAsOneArgument) {
    // A stand-in xdg-open first on PATH records its arguments, one per line.
    vt_test::PluginFixture f;
    auto bin = f.root / "bin";
    std::filesystem::create_directories(bin);
    auto log = f.root / "args.txt";
    // Prints one line per argument and appends, so a link that was split into several arguments,
    // or a second start, would show up as extra lines.
    vt_test::spit(bin / "xdg-open",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.string() + "'; done\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    std::string path = bin.string() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);

    // A shell would run the `$(...)` and backtick parts and split the text at "&" and ";". The
    // `touch` leaves visible proof if that happens.
    std::string url = "https://vantrel.example/?q=$(touch " + (f.root / "pwned").string() + ")&r=`id`;x";
    auto a = f.call("main", "plugin:opener|open_url", {{"url", url}});
    EXPECT_FALSE(a.is_error()) << a.error;
    EXPECT_EQ(vt_test::slurp(log), url + "\n");
    EXPECT_FALSE(std::filesystem::exists(f.root / "pwned"));

    // Rewriting the existing file keeps the execute permission set above. The expected error names
    // the exit status, so the call has to wait for the program to end.
    vt_test::spit(bin / "xdg-open", "#!/bin/sh\nexit 4\n");
    a = f.call("main", "plugin:opener|open_url", {{"url", "https://vantrel.example/"}});
    EXPECT_TRUE(a.is_error());
    EXPECT_NE(a.error.find("status 4"), std::string::npos) << a.error;
}
