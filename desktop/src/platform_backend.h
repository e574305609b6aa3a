#pragma once
#include <memory>

#include "vt/fw/app.h"

namespace app_lib {

// The backend the application runs on: the real window system when it is built in.
std::unique_ptr<vt::fw::Backend> make_platform_backend(const vt::fw::Context& context);

}  // namespace app_lib
