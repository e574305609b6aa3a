#include "platform_backend.h"

#include "vt/fw/webkitgtk/webkitgtk_backend.h"
#include "vt_app_assets.h"

namespace app_lib {

vt::Result<void> open_platform_display(const vt::fw::Context& context) {
    return vt::fw::WebKitGtkBackend::open_display(context.info.identifier);
}

// The window system backend with the embedded interface; its web-view storage lives in the
// application's data directory, shared by every window.
vt::Result<std::unique_ptr<vt::fw::Backend>> make_platform_backend(const vt::fw::Context& context) {
    vt::fw::WebKitGtkOptions options;
    options.web = embedded_web();
    options.app_id = context.info.identifier;
    if (auto paths = vt::fw::Paths::resolve(context.info.identifier)) options.storage_dir = paths->app_data / "webview";
    auto backend = vt::fw::WebKitGtkBackend::create(std::move(options));
    if (!backend) return std::move(backend).take_error();
    return std::unique_ptr<vt::fw::Backend>(std::move(backend.value()));
}

}  // namespace app_lib
