/*
 * Works out the application's folders from HOME, the XDG variables and their defaults. Variables
 * are read through the lookup passed in, so a caller can supply its own in place of the process
 * environment. Only an unusable HOME makes resolve fail; an export folder that does not qualify is
 * left empty. Folders are neither created nor checked for existence here.
 */
#include "vt/fw/paths.h"

#include <cstdlib>
#include <fstream>

namespace vt::fw {
namespace fs = std::filesystem;
namespace {

// A variable set to an empty string counts as unset.
std::optional<std::string> non_empty(const EnvLookup& env, const std::string& key) {
    auto v = env(key);
    if (!v || v->empty()) return std::nullopt;
    return v;
}

// Normal form without a trailing separator, so "/home/u/" and "/home/u" compare equal.
fs::path clean(const fs::path& p) {
    fs::path n = p.lexically_normal();
    // "/home/u/" keeps its last separator when normalized and so has no filename; its parent is
    // "/home/u". The root has no filename either and is left as it is.
    if (!n.has_filename() && n != n.root_path()) n = n.parent_path();
    return n;
}

// Reads XDG_<NAME>_DIR from ~/.config/user-dirs.dirs ("$HOME/..." or absolute, quoted).
std::optional<std::string> user_dirs_entry(const fs::path& config_home, const std::string& key, const fs::path& home) {
    std::ifstream in(config_home / "user-dirs.dirs");
    std::string line;
    // If the file cannot be opened, no line is read and the result is empty. The first line that
    // starts with the key decides; comment lines do not match.
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // 5 is the length of "$HOME": with the home /home/u, "$HOME/Music" becomes
        // "/home/u/Music".
        if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
        return value;
    }
    return std::nullopt;
}

// An export folder counts only if it is an absolute path other than $HOME and "/".
std::optional<fs::path> export_root(const EnvLookup& env, const fs::path& config_home, const fs::path& home,
                                    const std::string& key, const char* fallback) {
    // The environment comes first, then the user-dirs file, then the fallback name under home.
    std::optional<std::string> raw = non_empty(env, key);
    if (!raw) raw = user_dirs_entry(config_home, key, home);
    fs::path p = raw ? fs::path(*raw) : home / fallback;
    if (!p.is_absolute()) return std::nullopt;
    p = clean(p);
    // An entry of "$HOME/" cleans to the home folder itself and therefore gives no export folder.
    if (p == p.root_path() || p == clean(home)) return std::nullopt;
    return p;
}

}  // namespace

EnvLookup process_env() {
    return [](const std::string& key) -> std::optional<std::string> {
        const char* v = std::getenv(key.c_str());
        if (!v) return std::nullopt;
        // Copied at once, because a later change to the environment may invalidate getenv's
        // pointer.
        return std::string(v);
    };
}

Result<Paths> Paths::resolve(const std::string& identifier, const EnvLookup& env) {
    auto home = non_empty(env, "HOME");
    if (!home || !fs::path(*home).is_absolute()) return err("HOME is not set to an absolute path");
    Paths p;
    p.home = clean(fs::path(*home));
    auto data_home = non_empty(env, "XDG_DATA_HOME");
    auto state_home = non_empty(env, "XDG_STATE_HOME");
    auto config_home = non_empty(env, "XDG_CONFIG_HOME");
    // Relative XDG values are invalid by the standard and ignored.
    fs::path data_root =
        data_home && fs::path(*data_home).is_absolute() ? fs::path(*data_home) : p.home / ".local/share";
    fs::path state_root =
        state_home && fs::path(*state_home).is_absolute() ? fs::path(*state_home) : p.home / ".local/state";
    // Needed before the export folders below, whose entries are read from a file in it.
    fs::path config_root =
        config_home && fs::path(*config_home).is_absolute() ? fs::path(*config_home) : p.home / ".config";
    p.app_data = data_root / identifier;
    p.app_log = state_root / identifier / "logs";
    p.downloads = export_root(env, config_root, p.home, "XDG_DOWNLOAD_DIR", "Downloads");
    p.documents = export_root(env, config_root, p.home, "XDG_DOCUMENTS_DIR", "Documents");
    p.desktop = export_root(env, config_root, p.home, "XDG_DESKTOP_DIR", "Desktop");
    return p;
}

}  // namespace vt::fw
