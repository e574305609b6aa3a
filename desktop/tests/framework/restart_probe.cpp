// Replaces its own executable with the script beside it, asks for a restart and runs the loop:
// the restart must start the new file. Started a second time as itself (the old file), it
// leaves "old" in the marker instead.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fake_backend.h"
#include "vt/fw/app.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::filesystem::path dir = argv[1];
    if (!std::filesystem::exists(dir / "replacement.sh")) {
        std::ofstream(dir / "marker") << "old\n";
        return 0;
    }
    vt::fw::Context ctx;
    ctx.info = {"Probe", "1.0.0", "com.example.probe"};
    auto built = vt::fw::AppBuilder().paths(vt::fw::Paths{}).build(ctx, std::make_unique<vt::fw::FakeBackend>());
    if (!built.ok()) return 3;
    auto app = built->handle();
    // As an update does: while the loop runs, a new file takes the executable's place.
    app.post_to_main([app, dir] {
        std::error_code ec;
        std::filesystem::rename(dir / "replacement.sh", std::filesystem::read_symlink("/proc/self/exe"), ec);
        app.request_restart();
    });
    return built->run({});
}
