#pragma once
// The key-value store plugin ("plugin:store|..."): JSON files in the application data directory,
// one in memory per file and shared by every window. "load" and "get_store" answer a resource id
// for a store name ("auth.json"); the other commands take {rid, ...} or {path, ...}. "get"
// answers [value, exists]. With automatic saving (the default) every change is on disk before its
// command answers.
#include <memory>

#include "plugins/resources.h"

namespace app_lib::plugins {

// A store name is one plain file name of the data directory: letters, digits, '.', '_', '-',
// not beginning with '.', at most 128 characters.
bool valid_store_name(std::string_view name);
// A name in the data directory that belongs to the host (the single-instance files, the web
// view's storage, the recordings): never a store.
bool host_owned_name(std::string_view name);

std::unique_ptr<vt::fw::Plugin> make_store_plugin(std::shared_ptr<ResourceTable> resources);

}  // namespace app_lib::plugins
