#pragma once
#include <memory>
#include <vector>

#include "vt/fw/app.h"

namespace vt::fw {

// The framework's own facilities, registered after the application's plugins.
std::vector<std::unique_ptr<Plugin>> make_core_plugins();

std::unique_ptr<Plugin> make_window_plugin();
std::unique_ptr<Plugin> make_webview_plugin();

// Event names are limited to letters, digits and "-", "/", ":", "_".
bool valid_event_name(const std::string& name);

}  // namespace vt::fw
