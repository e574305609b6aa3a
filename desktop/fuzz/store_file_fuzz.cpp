// The store's file loader over whatever a store file may hold (edited by hand, cut short, from
// elsewhere): a store loaded once, then each input written as its file and reloaded.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fake_backend.h"
#include "plugins/store.h"
#include "vt/fw/app.h"

namespace {

namespace fs = std::filesystem;
using vt::fw::Json;

struct StoreApp {
    fs::path dir = fs::temp_directory_path() / ("vt-fuzz-store-" + std::to_string(::getpid()));
    vt::fw::FakeBackend* backend = nullptr;
    std::optional<vt::fw::App> app;
    Json rid;

    StoreApp() {
        fs::create_directories(dir);
        vt::fw::Paths paths;
        paths.home = dir;
        paths.app_data = dir;
        vt::fw::AppBuilder builder;
        builder.plugin(app_lib::plugins::make_store_plugin(std::make_shared<app_lib::plugins::ResourceTable>()))
            .paths(paths);
        vt::fw::Context ctx;
        ctx.windows = {vt::fw::WindowConfig{.label = "main"}};
        auto b = std::make_unique<vt::fw::FakeBackend>();
        backend = b.get();
        auto built = builder.build(std::move(ctx), std::move(b));
        if (!built) std::abort();
        app.emplace(std::move(*built));
        if (!app->start_without_loop()) std::abort();
        auto loaded = call("load", {{"path", "fuzz.json"}});
        if (loaded.is_error()) std::abort();
        rid = loaded.json;
    }
    ~StoreApp() {
        app->shut_down();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    vt::fw::Answer call(const std::string& command, Json args) {
        return backend->invoke_and_wait("main", "plugin:store|" + command, std::move(args));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static StoreApp store;
    std::ofstream(store.dir / "fuzz.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto reloaded = store.call("reload", {{"rid", store.rid}});
    // A file that is no JSON object is set aside and the store starts empty; it never fails.
    if (reloaded.is_error()) std::abort();
    auto entries = store.call("entries", {{"rid", store.rid}});
    if (entries.is_error() || !entries.json.is_array()) std::abort();
    auto length = store.call("length", {{"rid", store.rid}});
    if (length.json != Json(entries.json.size())) std::abort();
    return 0;
}
