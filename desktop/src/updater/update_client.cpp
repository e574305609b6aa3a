/*
 * Looks up a newer release in a JSON manifest and, for a record it returned, downloads the bundle,
 * verifies it and puts it in place of the executable. Both steps go through fetch, which hands the
 * body to a sink that can stop the transfer. The record holds the address, signature and settings
 * that the install needs. The download goes to a temporary file beside the target and is renamed
 * over it only after the signature check and the caller's hook have passed; an early return before
 * the rename deletes that file.
 */
#include "updater/update_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "updater/minisign.h"
#include "updater/semver.h"

namespace app_lib::updater {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxManifestBytes = 1 << 20;

UpdateError error(UpdateErrorKind kind, std::string text) { return update_error(kind, std::move(text)); }

// Only HTTPS addresses are ever fetched; the rest of the address is checked by libcurl's parser.
Failure check_url(const std::string& url, const char* what) {
    CURLU* parsed = curl_url();
    // Flags of 0 ask for no default scheme, so a text without one fails to parse.
    CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
    char* scheme = nullptr;
    if (rc == CURLUE_OK) rc = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
    std::string s = scheme ? scheme : "";
    curl_free(scheme);
    curl_url_cleanup(parsed);
    if (rc != CURLUE_OK) return error(UpdateErrorKind::BadUrl, std::string("the ") + what + " cannot be parsed");
    if (s != "https") return error(UpdateErrorKind::Insecure, std::string("the ") + what + " is not HTTPS: " + url);
    return std::nullopt;
}

// Receives the body in chunks; answers false to stop the transfer.
using Sink = std::function<bool(const char* data, std::size_t len, std::optional<std::uint64_t> total)>;

struct Transfer {
    CURL* curl = nullptr;
    Sink sink;
    bool stopped = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * count;
    curl_off_t announced = -1;
    // libcurl gives -1 when the server announced no length; the sink then gets no total.
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    std::optional<std::uint64_t> total;
    if (announced >= 0) total = static_cast<std::uint64_t>(announced);
    if (!t->sink(data, len, total)) {
        t->stopped = true;
        // Makes curl_easy_perform end with an error; the flag set above lets fetch recognise it as
        // the sink's decision.
        return CURL_WRITEFUNC_ERROR;
    }
    return len;
}

// A GET over HTTPS only (redirects included). `stopped` tells a sink's refusal apart from a
// transport failure.
Failure fetch(const std::string& url, const UpdateSettings& settings, Sink sink, bool& stopped) {
    static std::once_flag init;
    // libcurl needs its global set-up before the first handle, and the once_flag keeps concurrent
    // calls from running it twice.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Transfer t{curl_easy_init(), std::move(sink)};
    if (!t.curl) return error(UpdateErrorKind::Transport, "cannot start an HTTP transfer");
    char reason[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(t.curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t.curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(t.curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(t.curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(t.curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(t.curl, CURLOPT_NOSIGNAL, 1L);
    // Statuses of 400 and above end the transfer with an error, so an error page does not reach
    // the sink as if it were a manifest or bundle.
    curl_easy_setopt(t.curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(t.curl, CURLOPT_CONNECTTIMEOUT, settings.connect_timeout_s);
    curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit of 1 byte per second this ends a stalled transfer. No limit is set
    // on the total time, so a large bundle over a slow link can finish.
    curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_TIME, settings.stall_timeout_s);
    curl_easy_setopt(t.curl, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
    if (!settings.ca_file.empty()) curl_easy_setopt(t.curl, CURLOPT_CAINFO, settings.ca_file.c_str());
    std::string agent = "Vantrel/" + settings.current_version;
    curl_easy_setopt(t.curl, CURLOPT_USERAGENT, agent.c_str());
    CURLcode rc = curl_easy_perform(t.curl);
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(t.curl);
    stopped = t.stopped;
    if (rc == CURLE_OK || t.stopped) return std::nullopt;
    std::string why = reason[0] ? reason : curl_easy_strerror(rc);
    if (rc == CURLE_HTTP_RETURNED_ERROR) {
        return error(UpdateErrorKind::HttpStatus, url + " answered status " + std::to_string(status));
    }
    // Also what a redirect to a plain HTTP address ends in, given the protocol lists above.
    if (rc == CURLE_UNSUPPORTED_PROTOCOL) return error(UpdateErrorKind::Insecure, url + ": " + why);
    return error(UpdateErrorKind::Transport, url + ": " + why);
}

Fallible<fs::path> install_target(const UpdateSettings& settings) {
    if (!settings.install_target.empty()) return settings.install_target;
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return error(UpdateErrorKind::FileSystem, "cannot find the running executable: " + ec.message());
    return exe;
}

// A file created exclusively beside the target (same file system, so the rename is atomic);
// removed again unless it was installed.
class TempBundle {
public:
    static Fallible<std::shared_ptr<TempBundle>> create(const fs::path& target) {
        // For a target named host the pattern is .host.update-XXXXXX in the same folder; mkostemp
        // overwrites the X characters in place, so pattern then holds the real name.
        std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
        int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            return error(UpdateErrorKind::FileSystem, "cannot create a temporary file in " +
                                                          target.parent_path().string() + ": " + std::strerror(errno));
        }
        return std::shared_ptr<TempBundle>(new TempBundle(fd, pattern));
    }
    ~TempBundle() {
        if (fd_ >= 0) ::close(fd_);
        // After the rename the temporary name no longer belongs to this object, so only a file
        // that was not installed is removed.
        if (!installed_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }

    Failure install_over(const fs::path& target) {
        struct stat st {};
        // Takes over the permission bits of the executable being replaced, or 0755 when there is
        // none; mkostemp created the file readable and writable by its owner only, so without this
        // it could not be run.
        mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
        // The content must be on disk before the rename, or a crash could leave the target name
        // pointing at an incomplete file.
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) return fs_error("cannot prepare the new executable");
        if (::rename(path_.c_str(), target.c_str()) != 0) return fs_error("cannot replace " + target.string());
        installed_ = true;
        // Flushes the folder so the rename itself survives a crash. The result is ignored, because
        // the new executable is already in place.
        int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return std::nullopt;
    }

private:
    TempBundle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    static UpdateError fs_error(std::string what) {
        return error(UpdateErrorKind::FileSystem, what + ": " + std::strerror(errno));
    }
    int fd_;
    fs::path path_;
    bool installed_ = false;
};

bool write_all(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        // write may take only part of the data, so the loop goes on with the rest, and it repeats
        // a call that a signal interrupted.
        ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> text_field(const vt::fw::Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string this_platform() {
#if defined(__linux__) && defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
    return "linux-aarch64";
#else
    return "";
#endif
}

// Missing or mistyped entries keep their defaults, and check reports the gap later. Of several
// endpoints only the first is used.
UpdateSettings settings_from(const vt::fw::Json& plugin_settings, std::string current_version) {
    UpdateSettings s;
    s.current_version = std::move(current_version);
    s.platform = this_platform();
    auto updater = plugin_settings.find("updater");
    if (updater == plugin_settings.end() || !updater->is_object()) return s;
    if (auto e = updater->find("endpoints");
        e != updater->end() && e->is_array() && !e->empty() && (*e)[0].is_string()) {
        s.endpoint = (*e)[0].get<std::string>();
    }
    if (auto k = text_field(*updater, "pubkey")) s.pubkey = *k;
    return s;
}

Fallible<std::optional<UpdateRecord>> check(const UpdateSettings& settings) {
    if (settings.endpoint.empty()) return error(UpdateErrorKind::NoEndpoint, "no update endpoint is configured");
    if (auto bad = check_url(settings.endpoint, "update endpoint")) return *bad;
    // Without a usable key nothing could ever be installed: fail closed before any request.
    if (auto key = parse_public_key(settings.pubkey); !key.ok()) return key.error();
    if (settings.platform.empty())
        return error(UpdateErrorKind::Platform, "this operating system or architecture has no updates");
    auto running = Version::parse(settings.current_version);
    if (!running)
        return error(UpdateErrorKind::Version,
                     "the running version is not a semantic version: " + settings.current_version);

    std::string body;
    bool too_big = false;
    auto sink = [&](const char* data, std::size_t len, std::optional<std::uint64_t>) {
        // Tested before appending, so body stays within the limit. The assignment raises the flag,
        // and its negation is the false that stops the transfer.
        if (body.size() + len > kMaxManifestBytes) return !(too_big = true);
        body.append(data, len);
        return true;
    };
    bool stopped = false;
    if (auto failed = fetch(settings.endpoint, settings, sink, stopped)) return *failed;
    if (too_big) return error(UpdateErrorKind::Oversized, "the update manifest is larger than 1 MiB");

    auto manifest = vt::fw::Json::parse(body, nullptr, false);
    if (manifest.is_discarded()) return error(UpdateErrorKind::Manifest, "the update manifest is not JSON");
    if (!manifest.is_object()) return error(UpdateErrorKind::Manifest, "the update manifest is not a JSON object");
    auto version_text = text_field(manifest, "version");
    if (!version_text) return error(UpdateErrorKind::Manifest, "the update manifest has no version");
    auto offered = Version::parse(*version_text);
    if (!offered)
        return error(UpdateErrorKind::Version, "the offered version is not a semantic version: " + *version_text);
    // An equal or older version is a success with an empty record. This comes before the platform
    // entry is looked up, so a manifest without this platform is an error only when it offers
    // something newer.
    if (compare(*offered, *running) <= 0) return std::optional<UpdateRecord>{};

    auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object()) {
        return error(UpdateErrorKind::Manifest, "the update manifest has no platforms");
    }
    auto entry = platforms->find(settings.platform);
    if (entry == platforms->end()) {
        return error(UpdateErrorKind::Platform, "the update manifest has no entry for " + settings.platform);
    }
    auto url = entry->is_object() ? text_field(*entry, "url") : std::nullopt;
    auto signature = entry->is_object() ? text_field(*entry, "signature") : std::nullopt;
    if (!url || !signature) {
        return error(UpdateErrorKind::Manifest,
                     "the manifest entry for " + settings.platform + " lacks its url or signature");
    }
    if (auto bad = check_url(*url, "download address")) return *bad;
    // The settings travel with the record, so the install uses the same key and limits as the
    // check.
    return std::optional<UpdateRecord>(
        UpdateRecord{*version_text, text_field(manifest, "notes"), *url, *signature, settings});
}

std::variant<std::monostate, UpdateError, Refused> download_and_install(const UpdateRecord& record,
                                                                        const InstallHooks& hooks) {
    const auto& settings = record.settings;
    auto key = parse_public_key(settings.pubkey);
    if (!key.ok()) return key.error();
    if (auto bad = check_url(record.url, "download address")) return *bad;
    auto target = install_target(settings);
    if (!target.ok()) return target.error();
    auto temp = TempBundle::create(target.value());
    if (!temp.ok()) return temp.error();
    auto& bundle = *temp.value();

    std::uint64_t received = 0;
    std::optional<UpdateError> stop;
    auto sink = [&](const char* data, std::size_t len, std::optional<std::uint64_t> total) {
        // The smaller of announced and configured size applies. With 500 announced and 1000
        // allowed, 450 received plus a chunk of 100 makes 550 and stops.
        std::uint64_t limit = total ? std::min(*total, settings.max_bundle_bytes) : settings.max_bundle_bytes;
        if (received + len > limit) {
            stop = error(UpdateErrorKind::Oversized, "the download exceeds " + std::to_string(limit) + " bytes");
            return false;
        }
        if (!write_all(bundle.fd(), data, len)) {
            stop =
                error(UpdateErrorKind::FileSystem, std::string("cannot write the download: ") + std::strerror(errno));
            return false;
        }
        received += len;
        if (hooks.on_chunk) hooks.on_chunk(len, total);
        return true;
    };
    bool stopped = false;
    if (auto failed = fetch(record.url, settings, sink, stopped)) return *failed;
    // fetch reports a stop by the sink as no failure, so the reason is picked up here; without
    // this a truncated file would go on to verification.
    if (stop) return *stop;
    if (::fsync(bundle.fd()) != 0) return error(UpdateErrorKind::FileSystem, "cannot flush the download");

    // Reads the finished file back by its path. Must stay ahead of install_over, which does no
    // check of its own.
    if (auto bad = verify_file(key.value(), record.signature, bundle.path())) return *bad;
    // Asked last, after the long download, so that the caller's answer is current when the
    // executable is replaced.
    if (hooks.before_install) {
        if (auto refusal = hooks.before_install()) return Refused{*refusal};
    }
    if (auto failed = bundle.install_over(target.value())) return *failed;
    return std::monostate{};
}

}  // namespace app_lib::updater
