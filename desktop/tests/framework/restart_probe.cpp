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
    std::error_code ec;
    std::filesystem::rename(dir / "replacement.sh", std::filesystem::read_symlink("/proc/self/exe"), ec);
    if (ec) {
        std::ofstream(dir / "marker") << "old\n";
        return 0;
    }
    vt::fw::Context ctx;
    ctx.info = {"Probe", "1.0.0", "com.example.probe"};
    auto built = vt::fw::AppBuilder().paths(vt::fw::Paths{}).build(ctx, std::make_unique<vt::fw::FakeBackend>());
    if (!built.ok()) return 3;
    built->handle().request_restart();
    return built->run({});
}
