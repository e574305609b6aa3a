// The upload bench's real-host side: the bench page (a build of bench/upload/page) in the
// framework's WebKitGTK web view with the application's own command table, so the interface's
// chunk reads go through the host's read_recording_chunk.
//   upload_bench PAGE_DIR DATA_DIR FRAGMENT
// PAGE_DIR's files are served as the interface is (the asset scheme, the application's document
// policy with the loopback services admitted the way a test build admits them); DATA_DIR is the
// application data folder (the fixture lies in its recordings/); FRAGMENT is the page's settings.
// Prints the page's report as one JSON line once the page is done.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "config.h"
#include "vt/fw/app.h"
#include "vt/fw/webkitgtk/asset_table.h"
#include "vt/fw/webkitgtk/webkitgtk_backend.h"
#include "vt_app_assets.h"

namespace {

namespace fs = std::filesystem;

// A folder's files as an asset table, made at start (the page is built by bench/upload/run).
struct PageTable {
    struct Owned {
        std::string path, compressed;
        std::uint64_t size = 0;
    };
    std::vector<Owned> owned;
    std::vector<vt::fw::AssetEntry> entries;
    std::unique_ptr<vt::fw::AssetTable> table;
};

bool load_page(const fs::path& root, PageTable& out) {
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        std::ifstream in(item.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), {});
        std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
        std::string compressed(size, '\0');
        // A fast level: the table lives for one run.
        if (!BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                   reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                   reinterpret_cast<std::uint8_t*>(compressed.data())))
            return false;
        compressed.resize(size);
        out.owned.push_back({"/" + fs::relative(item.path(), root).generic_string(), std::move(compressed), data.size()});
    }
    std::sort(out.owned.begin(), out.owned.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    for (const auto& o : out.owned) out.entries.push_back({o.path, o.compressed, o.size, {}, {}, {}});
    out.table = std::make_unique<vt::fw::AssetTable>(out.entries);
    return !out.owned.empty();
}

// The application's document policy, with plain HTTP on the loopback host admitted where the
// page fetches (the fake service and its part store), as a test build's policy admits them.
std::string bench_policy() {
    const auto* app = app_lib::embedded_web().assets;
    const auto* index = app ? app->find("/index.html") : nullptr;
    std::string policy = index ? std::string(index->policy) : std::string();
    const std::string directive = "connect-src";
    auto at = policy.find(directive);
    if (at == std::string::npos) return "default-src 'self'; connect-src 'self' vt-ipc: http://127.0.0.1:*";
    policy.insert(at + directive.size(), " http://127.0.0.1:*");
    return policy;
}

constexpr const char* kReport =
    "return document.documentElement.dataset.bench === 'done' ? JSON.stringify(window.__vtUploadBench) : null;";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: upload_bench PAGE_DIR DATA_DIR FRAGMENT\n");
        return 2;
    }
    const fs::path data_dir = argv[2];
    PageTable page;
    if (!load_page(argv[1], page)) {
        std::fprintf(stderr, "cannot load the bench page from %s\n", argv[1]);
        return 1;
    }
    const std::string policy = bench_policy();

    vt::fw::Context context = app_lib::config::build_context_on_large_stack();
    context.windows = {{.label = "main", .url = std::string("/#") + argv[3], .title = "upload bench", .width = 400, .height = 300}};
    vt::fw::WebKitGtkOptions options;
    options.web = {page.table.get(), {}, policy};
    options.app_id = context.info.identifier;
    options.storage_dir = data_dir / "webview";
    auto backend = vt::fw::WebKitGtkBackend::create(std::move(options));
    if (!backend) {
        std::fprintf(stderr, "%s\n", backend.error().c_str());
        return 1;
    }
    auto* web_view = backend.value().get();
    app_lib::BuildOptions build;
    build.paths = vt::fw::Paths{.home = data_dir, .app_data = data_dir, .app_log = data_dir / "logs"};
    auto app = app_lib::build_app(std::move(context), std::move(backend.value()), std::move(build));
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        return 1;
    }
    struct Poll {
        vt::fw::WebKitGtkBackend* web_view;
        vt::fw::AppHandle app;
        bool pending = false;
    };
    Poll poll{web_view, {}};
    return app->run([&poll](const vt::fw::AppHandle& handle, const vt::fw::RunEvent& event) {
        if (event.kind != vt::fw::RunEventKind::Ready) return;
        poll.app = handle;
        // The page reports once its upload has ended; a few looks a second are plenty.
        g_timeout_add(200, [](gpointer data) -> gboolean {
            auto* p = static_cast<Poll*>(data);
            if (p->pending) return G_SOURCE_CONTINUE;
            p->pending = true;
            p->web_view->run_script("main", kReport, [p](vt::Result<vt::fw::Json> report) {
                p->pending = false;
                if (!report || !report.value().is_string()) return;
                std::printf("%s\n", report.value().get<std::string>().c_str());
                std::fflush(stdout);
                p->app.request_exit(0);
            });
            return G_SOURCE_CONTINUE;
        }, &poll);
    });
}
