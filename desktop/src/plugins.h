#pragma once
#include <memory>
#include <vector>

#include "vt/fw/app.h"

namespace app_lib {

// The framework plugins in their registration order: deep links, URL opener (with link-click
// interception), key-value store, self-update, dialogs, file access; then the framework's path
// and resource commands. Every call of theirs passes the capability table first.
std::vector<std::unique_ptr<vt::fw::Plugin>> make_plugins(const vt::fw::Context& context);

}  // namespace app_lib
