#pragma once
// The real application on the in-process backend with the windows "main", "panel-x" and "other",
// and a home folder of its own with Downloads and Documents (no Desktop folder).
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "app_fixture.h"
#include "plugins/capabilities.h"

namespace vt_test {

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any existing content. The stream is a temporary, so the file is flushed and closed when
// the statement ends and other processes can read it.
inline void spit(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

inline vt::fw::Paths home_paths(const std::filesystem::path& root) {
    vt::fw::Paths p;
    p.home = root / "home";
    p.app_data = p.home / ".local/share/com.vantrel.desktop";
    p.app_log = p.home / ".local/state/com.vantrel.desktop/logs";
    p.downloads = p.home / "Downloads";
    p.documents = p.home / "Documents";
    std::filesystem::create_directories(*p.downloads);
    std::filesystem::create_directories(*p.documents);
    return p;
}

struct PluginFixture {
    // Declared first because `paths` is computed from it.
    std::filesystem::path root = fresh_dir("plugins");
    vt::fw::Paths paths;
    // Optional so that it can be built after the hook has run and ended before the folder is
    // removed.
    std::optional<AppFixture> app;

    explicit PluginFixture(std::function<void(vt::fw::Paths&)> adjust = {}) : paths(home_paths(root)) {
        if (adjust) adjust(paths);
        app_lib::BuildOptions options;
        options.paths = paths;
        app.emplace(std::vector<std::string>{"panel-x", "other"}, std::move(options));
    }
    ~PluginFixture() {
        // Members are destroyed after this body, which would be too late: the application has to
        // be gone before its folder is.
        app.reset();
        std::filesystem::remove_all(root);
    }
    vt::fw::Answer call(const std::string& label, const std::string& cmd, vt::fw::Json args = vt::fw::Json::object()) {
        return app->call(label, cmd, std::move(args));
    }
};

// One plugin alone behind the real capability table, windows "main" and "panel-x".
struct SinglePluginApp {
    std::filesystem::path root = fresh_dir("plugin");
    vt::fw::Paths paths = home_paths(root);
    // Not owned: the application takes over the backend, so this pointer is good only as long as
    // `app` lives.
    vt::fw::FakeBackend* backend = nullptr;
    std::optional<vt::fw::App> app;

    explicit SinglePluginApp(std::unique_ptr<vt::fw::Plugin> plugin) {
        vt::fw::AppBuilder builder;
        builder.plugin(std::move(plugin)).authorizer(app_lib::capabilities::make_authorizer()).paths(paths);
        vt::fw::Context ctx;
        ctx.windows = {vt::fw::WindowConfig{.label = "main"}, vt::fw::WindowConfig{.label = "panel-x"}};
        auto b = std::make_unique<vt::fw::FakeBackend>();
        // Taken before the move below leaves `b` empty.
        backend = b.get();
        auto built = builder.build(std::move(ctx), std::move(b));
        EXPECT_TRUE(built.ok());
        app.emplace(std::move(*built));
        EXPECT_TRUE(app->start_without_loop().ok());
    }
    ~SinglePluginApp() {
        // Shut down while its folder still exists.
        app->shut_down();
        std::filesystem::remove_all(root);
    }
    vt::fw::Answer call(const std::string& cmd, vt::fw::Json args, const std::string& label = "main") {
        return backend->invoke_and_wait(label, cmd, std::move(args));
    }
};

inline bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace vt_test
