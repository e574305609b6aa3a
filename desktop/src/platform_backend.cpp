#include "platform_backend.h"

#include <cstdio>

#include "fake_backend.h"
#include "vt/fw/webkitgtk/webkitgtk_backend.h"
#include "vt_app_assets.h"

namespace app_lib {

// The window system backend with the embedded interface; its web-view storage lives in the
// application's data directory, shared by every window. Without a display the host still
// answers commands headless and ends on SIGINT/SIGTERM.
std::unique_ptr<vt::fw::Backend> make_platform_backend(const vt::fw::Context& context) {
    vt::fw::WebKitGtkOptions options;
    options.web = embedded_web();
    options.app_id = context.info.identifier;
    if (auto paths = vt::fw::Paths::resolve(context.info.identifier)) options.storage_dir = paths->app_data / "webview";
    auto backend = vt::fw::WebKitGtkBackend::create(std::move(options));
    if (backend) return std::move(backend.value());
    std::fprintf(stderr, "Vantrel: %s; running headless\n", backend.error().c_str());
    return std::make_unique<vt::fw::FakeBackend>();
}

}  // namespace app_lib
