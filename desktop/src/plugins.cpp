#include "plugins.h"

namespace app_lib {

std::vector<std::unique_ptr<vt::fw::Plugin>> make_plugins(const vt::fw::Context&) { return {}; }

}  // namespace app_lib
