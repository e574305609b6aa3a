/*
 * Registers the running executable as the desktop's handler for a set of link schemes. The
 * installer finds the executable through /proc, has the entry text built and checked, and writes
 * it only if the file on disk differs. Each failure ends the work before the entry is written.
 */
#include "plugins/scheme_handler_entry.h"

#include <unistd.h>

#include "plugins/atomic_file.h"

namespace app_lib::plugins {

vt::Result<std::string> scheme_handler_entry(const std::string& product_name, const std::string& executable,
                                             const std::vector<std::string>& schemes) {
    if (executable.empty() || executable.front() != '/') return vt::err("the executable path is not absolute");
    // Characters that need escaping inside a quoted Exec argument, or that end the line, are
    // refused rather than escaped: the launcher parses this line into an argv.
    if (executable.find_first_of("\"`$\\\n\r") != std::string::npos) {
        return vt::err("the executable path has characters an Exec line cannot carry");
    }
    std::string exec = executable;
    std::string::size_type pos = 0;
    // A single percent sign starts a field code in an Exec line, so it is doubled: "/opt/50%/app"
    // becomes "/opt/50%%/app". Stepping by 2 passes both signs; a smaller step would find the
    // second one and never finish.
    while ((pos = exec.find('%', pos)) != std::string::npos) {
        exec.insert(pos, "%");
        pos += 2;
    }
    // These characters are reserved in an Exec line, so a path such as "/opt/my app/run" is quoted
    // to stay one argument. The "%u" for the link is added later, outside the quotes.
    if (exec.find_first_of(" \t'><~|&;*?#()") != std::string::npos) exec = "\"" + exec + "\"";
    std::string mime;
    for (const auto& s : schemes) {
        for (char c : s) {
            // Upper case is refused, and so is ";", which would split the MimeType list.
            bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
            if (!ok) return vt::err("the scheme " + s + " is not a plain scheme name");
        }
        mime += "x-scheme-handler/" + s + ";";
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           product_name +
           "\n"
           "Exec=" +
           exec +
           " %u\n"
           "Terminal=false\n"
           "StartupNotify=true\n"
           "Categories=Education;\n"
           "MimeType=" +
           mime + "\n";
}

vt::Result<void> install_scheme_handler(const std::filesystem::path& applications_dir, const vt::fw::Context& context,
                                        const std::vector<std::string>& schemes) {
    // With no schemes an entry already on disk is left as it is.
    if (schemes.empty()) return {};
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return vt::err("cannot find the executable: " + ec.message());
    // A replaced binary (" (deleted)") must not be registered.
    if (!std::filesystem::exists(exe, ec)) return vt::err("the executable no longer exists");
    auto text = scheme_handler_entry(context.info.name, exe.string(), schemes);
    if (!text) return std::move(text).take_error();
    std::filesystem::create_directories(applications_dir, ec);
    if (ec) return vt::err("cannot create " + applications_dir.string() + ": " + ec.message());
    std::string name = context.info.identifier + ".desktop";
    auto existing = read_whole(applications_dir, name, 1 << 16);
    // Three layers are tested: the read worked, the file exists, the text matches. A failed read
    // falls through to a fresh write.
    if (existing && *existing && **existing == *text) return {};
    return write_atomically(applications_dir, name, *text, 0644);
}

}  // namespace app_lib::plugins
