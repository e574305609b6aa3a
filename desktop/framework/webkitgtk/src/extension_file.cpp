/*
 * Puts the extension's bytes on disk and returns the folder that holds them. The folder's name
 * contains a hash of the bytes, so different contents normally land in different folders. Both
 * folder levels are checked before anything is read or written, and a file that already matches is
 * kept.
 */
#include "extension_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vt::fw::wk {

extern const unsigned char kWebviewExtension[];
extern const std::size_t kWebviewExtension_size;

namespace {

// The multiplication wraps modulo 2^64. The hash only names the folder; `install_extension`
// compares the contents in full. The buffer holds 16 digits and the terminating null.
std::string fnv1a_hex(std::string_view data) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

Result<void> private_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct stat st {};
    // Creating an existing folder is no error, so what stands there is examined. `lstat` does not
    // follow a symbolic link, which therefore fails the directory test.
    if (ec || ::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return err("cannot make the private folder " + dir.string());
    }
    ::chmod(dir.c_str(), 0700);
    return {};
}

}  // namespace

Result<std::filesystem::path> install_extension(const std::filesystem::path& runtime_root) {
    std::string_view blob(reinterpret_cast<const char*>(kWebviewExtension), kWebviewExtension_size);
    VT_TRY(private_dir(runtime_root));
    auto dir = runtime_root / ("webview-extension-" + fnv1a_hex(blob));
    VT_TRY(private_dir(dir));
    auto file = dir / "vt-webview-extension.so";
    {
        // A missing file reads as empty and so differs from the blob, as a damaged one does; both
        // are written anew.
        std::ifstream in(file, std::ios::binary);
        std::string existing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (existing == blob) return dir;
    }
    // Written beside and renamed, so a web process never loads half a file.
    auto temp = dir / ("vt-webview-extension.so." + std::to_string(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(blob.data(), static_cast<std::streamsize>(blob.size()));
        if (!out) return err("cannot write " + temp.string());
    }
    std::error_code ec;
    // Source and target share a folder, so the rename replaces an existing file in one step.
    std::filesystem::rename(temp, file, ec);
    if (ec) return err("cannot install " + file.string() + ": " + ec.message());
    return dir;
}

}  // namespace vt::fw::wk
