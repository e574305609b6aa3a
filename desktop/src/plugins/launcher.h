#pragma once
// Hands links and files to other programs of the desktop. Never through a shell: the link is one
// argument of an argv, so nothing in it is interpreted.
#include <filesystem>
#include <memory>
#include <string>

#include "vt/fw/result.h"

namespace app_lib::plugins {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Opens the URL in the user's default application for its scheme.
    virtual vt::Result<void> open_uri(const std::string& uri) = 0;
    // Shows the item in its folder in the file manager (never opens the item itself).
    virtual vt::Result<void> show_item(const std::filesystem::path& item) = 0;
};

// xdg-open found on PATH, run as {"xdg-open", uri}; showing an item asks the file manager over
// D-Bus (org.freedesktop.FileManager1) and falls back to opening the item's folder.
std::shared_ptr<Launcher> make_system_launcher();

}  // namespace app_lib::plugins
