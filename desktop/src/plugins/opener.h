#pragma once
// The URL opener plugin ("plugin:opener|..."):
//   open_url {url}                        -> null; only URLs the plugin's scope admits (web, mail
//                                           and telephone links), else "Not allowed to open url <url>"
//   reveal_item_in_dir {path} or {paths}  -> null; shows an existing item in the file manager
#include <memory>

#include "plugins/capabilities.h"
#include "plugins/launcher.h"
#include "vt/fw/app.h"

namespace app_lib::plugins {

// `url_scope` is the plugin's global scope from the capability table; null admits nothing.
std::unique_ptr<vt::fw::Plugin> make_opener_plugin(std::shared_ptr<Launcher> launcher,
                                                   const capabilities::Scope* url_scope);

// Whether the scope admits the URL: each {"url": pattern} entry is a glob where "*" matches any
// run of characters, compared exactly (a scheme in capitals is another URL).
bool url_allowed(const capabilities::Scope* scope, std::string_view url);

}  // namespace app_lib::plugins
