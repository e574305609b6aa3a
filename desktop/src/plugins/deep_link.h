#pragma once
// The deep-link plugin ("plugin:deep-link|..."): links of the application's schemes ("vantrel")
// that started the host or reached it later.
//   get_current {}  -> the list of links that started the application or reached it last, or null
// A later link is emitted to the main window only (the only window that handles them) as
// "deep-link://new-url" with the list of links as payload.
#include <memory>
#include <string>
#include <vector>

#include "vt/fw/app.h"

namespace app_lib::plugins {

// The schemes of the plugin settings: "deep-link" → desktop → schemes.
std::vector<std::string> deep_link_schemes(const vt::fw::Context& context);

// The arguments that are links of one of the schemes (scheme compared without case), in order.
std::vector<std::string> links_in(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

std::unique_ptr<vt::fw::Plugin> make_deep_link_plugin(std::vector<std::string> schemes,
                                                      std::vector<std::string> launch_links);

}  // namespace app_lib::plugins
