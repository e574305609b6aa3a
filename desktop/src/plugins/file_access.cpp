/*
 * Lets a window write files below the folders its capability scope grants. write_file does the job
 * in one call: it checks the arguments, opens the confined path, writes the bytes and answers
 * null. open instead keeps the descriptor as an OpenFile in the shared resource table and answers
 * an id, which later write calls pass back with more data. The folders are consulted when a path
 * is opened, so write works from the id alone. Both routes decode their payload with data_of and
 * end in OpenFile::write_all.
 */
#include "plugins/file_access.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "plugins/confined_path.h"
#include "vt/fw/args.h"

namespace app_lib::plugins {
namespace {

using vt::fw::Answer;
using vt::fw::Bytes;
using vt::fw::Invocation;
using vt::fw::Json;

class OpenFile final : public Resource {
public:
    explicit OpenFile(UniqueFd fd) : fd_(std::move(fd)) {}
    vt::Result<std::size_t> write(const Bytes& data) {
        // Commands run on the worker pool, so two writes to the same id may overlap. The lock
        // keeps the bytes of one call together even when they take several system calls.
        std::lock_guard<std::mutex> lock(mutex_);
        return write_all(fd_.get(), data);
    }
    // Loops because the system may accept only part of the data: if it takes 4 of 10 bytes, done
    // is 4 and the next call offers the other 6. Empty data returns 0 without a system call. After
    // an error, bytes already written stay in the file. It is static so that write_file can use it
    // on a bare descriptor.
    static vt::Result<std::size_t> write_all(int fd, const Bytes& data) {
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            // A signal interrupted the call before it wrote anything, so the same range is offered
            // again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return vt::err(std::string("Cannot write the file: ") + std::strerror(errno));
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

private:
    std::mutex mutex_;
    UniqueFd fd_;
};

// Missing and null data are refused alike, while an empty array is accepted and gives no bytes.
vt::Result<Bytes> data_of(const Invocation& inv) {
    if (!inv.args.contains("data") || inv.args["data"].is_null()) return vt::fw::args::missing(inv, "data");
    const Json& d = inv.args["data"];
    if (d.is_string()) {
        auto bytes = decode_base64(d.get_ref<const std::string&>());
        if (!bytes) return vt::fw::args::invalid(inv, "data", "expected Base64 text");
        return std::move(*bytes);
    }
    if (!d.is_array()) return vt::fw::args::invalid(inv, "data", "expected an array of bytes or Base64 text");
    Bytes out;
    out.reserve(d.size());
    for (const auto& b : d) {
        // The range is checked on the 64-bit value before narrowing; otherwise 256 would turn into
        // the byte 0 and be written without an error.
        if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
            return vt::fw::args::invalid(inv, "data", "expected an array of bytes or Base64 text");
        }
        out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
    }
    return out;
}

// A missing or null option gives the fallback. Another type, such as the number 1 or the text
// "true", is an error and is not converted.
vt::Result<bool> flag(const Invocation& inv, const Json& options, const char* name, bool fallback) {
    if (!options.contains(name) || options[name].is_null()) return fallback;
    if (!options[name].is_boolean()) return vt::fw::args::invalid(inv, "options", std::string(name) + " is a boolean");
    return options[name].get<bool>();
}

class FileAccessPlugin final : public vt::fw::Plugin {
public:
    FileAccessPlugin(std::shared_ptr<ResourceTable> resources, const capabilities::Table* table)
        : resources_(std::move(resources)), table_(table) {}

    std::string name() const override { return "fs"; }

    // On the worker pool: a write may wait for a slow disk.
    vt::fw::CommandTable commands() override {
        using vt::fw::Mode;
        return {
            {"write_file", Mode::Async,
             [this](const vt::fw::AppHandle& app, Invocation& inv) {
                 return write_file(inv, roots(app, inv, "write_file"), app.paths().home);
             }},
            {"open", Mode::Async,
             [this](const vt::fw::AppHandle& app, Invocation& inv) {
                 return open(*resources_, inv, roots(app, inv, "open"), app.paths().home);
             }},
            {"write", Mode::Async,
             [this](const vt::fw::AppHandle&, Invocation& inv) { return write(*resources_, inv); }},
        };
    }

private:
    // The folders the caller's window may write below, from its capability scopes.
    std::vector<std::filesystem::path> roots(const vt::fw::AppHandle& app, const Invocation& inv,
                                             const char* command) const {
        if (!table_) return {};
        return scope_roots(table_->scopes_for(inv.window_label, "fs", command), app.paths());
    }

    static vt::Result<Json> options_of(const Invocation& inv) {
        if (!inv.args.contains("options") || inv.args["options"].is_null()) return Json::object();
        if (!inv.args["options"].is_object()) return vt::fw::args::invalid(inv, "options", "expected an object");
        return inv.args["options"];
    }

    // The arguments are checked in full before the path is opened, so a malformed call leaves the
    // file untouched.
    static Answer write_file(const Invocation& inv, const std::vector<std::filesystem::path>& roots,
                             const std::filesystem::path& home) {
        auto path = vt::fw::args::string(inv, "path");
        if (!path) return Answer::failure(path.error());
        auto data = data_of(inv);
        if (!data) return Answer::failure(data.error());
        auto options = options_of(inv);
        if (!options) return Answer::failure(options.error());
        auto append = flag(inv, *options, "append", false);
        // This tests whether the option could be read, not whether it is true; its value is
        // *append.
        if (!append) return Answer::failure(append.error());
        WriteMode mode;
        mode.append = *append;
        auto file = open_confined_for_write(*path, roots, home, mode);
        if (!file) return Answer::failure(file.error());
        auto written = OpenFile::write_all(file->get(), *data);
        if (!written) return Answer::failure(written.error());
        return Answer::null();
    }

    static Answer open(ResourceTable& resources, const Invocation& inv, const std::vector<std::filesystem::path>& roots,
                       const std::filesystem::path& home) {
        auto path = vt::fw::args::string(inv, "path");
        if (!path) return Answer::failure(path.error());
        auto options = options_of(inv);
        if (!options) return Answer::failure(options.error());
        auto read = flag(inv, *options, "read", false);
        auto write = flag(inv, *options, "write", false);
        auto append = flag(inv, *options, "append", false);
        auto truncate = flag(inv, *options, "truncate", false);
        auto create = flag(inv, *options, "create", false);
        auto create_new = flag(inv, *options, "createNew", false);
        // The flags are parsed first and checked here in list order, so with several bad ones the
        // caller hears about the earliest.
        for (const auto* r : {&read, &write, &append, &truncate, &create, &create_new}) {
            if (!*r) return Answer::failure(r->error());
        }
        if (*read) return Answer::failure("Not allowed to read " + *path + ": files can only be written");
        // create, createNew or truncate alone is not enough to open a file.
        if (!*write && !*append) return Answer::failure("Opening " + *path + " needs write or append");
        // Filled by position, so the order must match the members of WriteMode. The write flag is
        // not passed on; it only serves the check above.
        WriteMode mode{*append, *truncate, *create, *create_new};
        auto file = open_confined_for_write(*path, roots, home, mode);
        if (!file) return Answer::failure(file.error());
        auto rid = resources.add(inv.window_label, std::make_shared<OpenFile>(std::move(*file)));
        if (!rid) return Answer::failure(rid.error());
        return Answer::value(*rid);
    }

    // The id is looked up under the calling window's label, the same label open stored it with.
    static Answer write(ResourceTable& resources, const Invocation& inv) {
        auto rid = vt::fw::args::u64(inv, "rid");
        if (!rid) return Answer::failure(rid.error());
        auto data = data_of(inv);
        if (!data) return Answer::failure(data.error());
        // Must come before the cast: 4294967297 would be cut down to 1 and name a different
        // resource.
        if (*rid > 0xffffffffu) return Answer::failure("Unknown resource id " + std::to_string(*rid));
        auto file = resources.get<OpenFile>(inv.window_label, static_cast<std::uint32_t>(*rid));
        if (!file) return Answer::failure(file.error());
        auto written = (*file)->write(*data);
        if (!written) return Answer::failure(written.error());
        return Answer::value(*written);
    }

    std::shared_ptr<ResourceTable> resources_;
    // Not owned and may be null. It must outlive the plugin, since roots reads it whenever
    // write_file or open is called.
    const capabilities::Table* table_;
};

// Gives the 6-bit value 0 to 63, or -1 outside the alphabet. '=' is outside too, so padding is
// accepted only at the end, where decode_base64 strips it first.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<Bytes> decode_base64(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // Four characters carry three bytes, so a remainder of 2 or 3 gives one or two more bytes, but
    // a single leftover character has only 6 bits and cannot form one.
    if (text.size() % 4 == 1) return std::nullopt;
    Bytes out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = base64_value(c);
        if (v < 0) return std::nullopt;
        // Bits already output shift out at the top, which is well defined for an unsigned type,
        // and the 0xff mask below hides the rest. For "TQ==", T is 19 and Q is 16, so acc is 1232
        // with 12 bits; shifting right by 4 gives 77, the letter M.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
        }
    }
    return out;
}

std::unique_ptr<vt::fw::Plugin> make_file_access_plugin(std::shared_ptr<ResourceTable> resources,
                                                        const capabilities::Table* table) {
    return std::make_unique<FileAccessPlugin>(std::move(resources), table);
}

}  // namespace app_lib::plugins
