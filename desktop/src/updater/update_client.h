#pragma once
// The self-update facility: the manifest check against the configured endpoint, and the
// download, verification and installation of the bundle it announced. On Linux the bundle is
// the host executable itself.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "updater/update_error.h"
#include "vt/fw/answer.h"

namespace app_lib::updater {

// Where updates come from and go to. The endpoint and key are build settings; the rest are
// fixed here and replaced by tests.
struct UpdateSettings {
    std::string endpoint;  // the manifest's address ("https://<update host>/latest.json")
    std::string pubkey;    // Base64 text of the minisign public-key file
    std::string current_version;
    std::string platform;                  // default: this build's "<os>-<arch>"
    std::filesystem::path ca_file;         // extra trusted certificates; default: the system's
    std::filesystem::path install_target;  // default: the running executable
    std::uint64_t max_bundle_bytes = std::uint64_t{1} << 30;
    long connect_timeout_s = 30;
    long stall_timeout_s = 60;  // a download with no progress for this long fails
};

// Fills the endpoint and key from the "updater" plugin settings of the configuration.
UpdateSettings settings_from(const vt::fw::Json& plugin_settings, std::string current_version);

// This build's platform key, e.g. "linux-x86_64"; empty when the build cannot name one.
std::string this_platform();

struct UpdateRecord {
    std::string version;
    std::optional<std::string> notes;
    std::string url;
    std::string signature;
    UpdateSettings settings;
};

// None when the manifest offers nothing newer than the running version.
Fallible<std::optional<UpdateRecord>> check(const UpdateSettings& settings);

struct InstallHooks {
    // Once per received chunk, in order: its length and the announced total (none if unknown).
    std::function<void(std::uint64_t chunk, std::optional<std::uint64_t> total)> on_chunk;
    // After the bundle was downloaded and verified, just before it replaces the executable:
    // a text refuses the install, which then leaves everything as it was.
    std::function<std::optional<std::string>()> before_install;
};

struct Refused {
    std::string text;
};

// Downloads into a temporary file beside the target, verifies it, then renames it over the
// target in one step. On any failure the target is untouched and the temporary file is gone.
std::variant<std::monostate, UpdateError, Refused> download_and_install(const UpdateRecord& record,
                                                                        const InstallHooks& hooks);

}  // namespace app_lib::updater
