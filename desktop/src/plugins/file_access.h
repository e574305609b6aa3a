#pragma once
// The file-access plugin ("plugin:fs|..."): writing exports only, below the folders its grant's
// scope admits (the user's Downloads, Documents and Desktop). Commands:
//   write_file {path, data, options?: {append?}}            -> null
//   open {path, options: {write?, append?, truncate?, create?, createNew?}} -> resource id
//   write {rid, data}                                       -> number of bytes written
// `data` is an array of byte values or a Base64 text. Nothing here reads, lists or removes files.
#include <memory>

#include "plugins/capabilities.h"
#include "plugins/resources.h"

namespace app_lib::plugins {

// `table` gives each call its scope; without one every write is refused.
std::unique_ptr<vt::fw::Plugin> make_file_access_plugin(std::shared_ptr<ResourceTable> resources,
                                                        const capabilities::Table* table);

// Strict Base64 (standard alphabet, padding optional); nullopt on any other character.
std::optional<vt::fw::Bytes> decode_base64(std::string_view text);

}  // namespace app_lib::plugins
