#pragma once
// Where the application keeps its files on Linux. Every location can be moved by the usual
// XDG environment variables (tests point them at temporary folders).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "result.h"

namespace vt::fw {

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup process_env();

struct Paths {
    std::filesystem::path home;
    std::filesystem::path app_data;  // ${XDG_DATA_HOME:-~/.local/share}/<identifier>
    std::filesystem::path app_log;   // ${XDG_STATE_HOME:-~/.local/state}/<identifier>/logs
    // The user's export folders; empty when unset or when they would be $HOME or "/".
    std::optional<std::filesystem::path> downloads;
    std::optional<std::filesystem::path> documents;
    std::optional<std::filesystem::path> desktop;

    static Result<Paths> resolve(const std::string& identifier, const EnvLookup& env = process_env());
};

}  // namespace vt::fw
