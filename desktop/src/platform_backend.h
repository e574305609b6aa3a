#pragma once
#include <memory>

#include "vt/fw/app.h"

namespace app_lib {

// Connects to the window system; fails when there is no display to open windows on.
vt::Result<void> open_platform_display(const vt::fw::Context& context);

// The backend the application runs on: the window system with the embedded interface.
vt::Result<std::unique_ptr<vt::fw::Backend>> make_platform_backend(const vt::fw::Context& context);

}  // namespace app_lib
