#include "plugins.h"

#include "plugins/capabilities.h"
#include "plugins/deep_link.h"
#include "plugins/dialogs.h"
#include "plugins/file_access.h"
#include "plugins/opener.h"
#include "plugins/path.h"
#include "plugins/resources.h"
#include "plugins/store.h"
#include "single_instance.h"

namespace app_lib {
namespace {

// Self-update runs through the host's own commands; the plugin is registered for its place in
// the order and answers nothing (the capability table grants it no command either).
class UpdaterPlaceholder final : public vt::fw::Plugin {
public:
    std::string name() const override { return "updater"; }
    vt::fw::CommandTable commands() override { return {}; }
};

}  // namespace

std::vector<std::unique_ptr<vt::fw::Plugin>> make_plugins(const vt::fw::Context& context) {
    const auto& table = capabilities::embedded();
    const capabilities::Table* acl = table ? &*table : nullptr;
    auto resources = std::make_shared<plugins::ResourceTable>();
    auto schemes = plugins::deep_link_schemes(context);

    std::vector<std::unique_ptr<vt::fw::Plugin>> out;
    out.push_back(
        plugins::make_deep_link_plugin(schemes, plugins::links_in(single_instance::process_arguments(), schemes)));
    out.push_back(
        plugins::make_opener_plugin(plugins::make_system_launcher(), acl ? acl->global_scope("opener") : nullptr));
    out.push_back(plugins::make_store_plugin(resources));
    out.push_back(std::make_unique<UpdaterPlaceholder>());
    out.push_back(plugins::make_dialog_plugin(plugins::make_gtk_dialog_presenter()));
    out.push_back(plugins::make_file_access_plugin(resources, acl));
    // Framework facilities that the interface uses and the framework core does not provide yet.
    out.push_back(plugins::make_path_plugin());
    out.push_back(plugins::make_resources_plugin(resources));
    return out;
}

}  // namespace app_lib
