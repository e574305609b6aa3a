#pragma once
// The application's built-in configuration: identity, the one window that exists at start,
// plugin settings. Fixed at build time from desktop/config/app.json and the build settings
// for the update host and key.
#include <functional>

#include "vt/fw/app.h"

namespace app_lib::config {

// The configuration text as compiled in (build settings already substituted).
std::string_view embedded_json();

// Builds the framework context from the embedded configuration. Throws only on a corrupt
// build (the text is fixed and always parses).
vt::fw::Context build_context();

// Runs build_context on a thread of its own with an 8 MiB stack and waits for it, as start-up
// requires. Exits the process with status 101 when building panics.
vt::fw::Context build_context_on_large_stack(const std::function<vt::fw::Context()>& builder = build_context);

}  // namespace app_lib::config
