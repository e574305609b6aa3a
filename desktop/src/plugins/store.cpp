/*
 * Serves named JSON objects to pages as key-value stores backed by files. A command first finds
 * its store, by a window's resource id or by name through the registry, then reads or changes the
 * entries under that store's own lock. The registry holds one object per name for as long as it
 * lives, so windows that load the same name share entries, and closing a resource id does not
 * unload the store. Stores without automatic saving collect changes in memory until a save, and
 * are written a last time when the registry is destroyed.
 */
#include "plugins/store.h"

#include <cstdio>
#include <functional>

#include "plugins/atomic_file.h"
#include "single_instance.h"
#include "vt/fw/args.h"
#include "vt/fw/guarded.h"
#include "vt/fw/log.h"

namespace app_lib::plugins {
namespace {

namespace fs = std::filesystem;
using vt::fw::Answer;
using vt::fw::Invocation;
using vt::fw::Json;

constexpr std::string_view kTarget = "app_lib::plugins::store";
// 16 MiB, applied both when a file is read and to the text about to be written, so a store cannot
// save a file that is too large to load again.
constexpr std::size_t kMaxStoreBytes = 16u << 20;
// Counts the names loaded since the registry was made, because stores are not removed from it.
constexpr std::size_t kMaxStores = 32;
constexpr std::size_t kMaxKeyBytes = 1024;

// Invalid UTF-8 in a string is replaced; the library's default handler would throw here.
std::string dump(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); }

// The defaults fill in for a file that does not exist and are what reset goes back to. The dirty
// flag is set only when automatic saving is off.
struct StoreState {
    Json entries = Json::object();
    Json defaults = Json::object();
    bool auto_save = true;
    bool dirty = false;
};

// One file's entries in memory. The directory and name stay fixed after construction and are read
// without the lock; everything that changes sits in the guarded state.
class Store final : public Resource {
public:
    Store(fs::path dir, std::string name, StoreState initial)
        : dir_(std::move(dir)), name_(std::move(name)), state_(std::move(initial)) {}

    // `op` works on a copy and says whether it changed anything; the copy replaces the entries
    // only once it is saved (with automatic saving), so memory never runs ahead of a failed save.
    vt::Result<Json> change(const std::function<Json(Json&, bool&)>& op) {
        // Held through the operation and the disk write, so concurrent changes are applied and
        // saved one after the other and none is lost.
        auto s = state_.lock();
        Json next = s->entries;
        bool changed = false;
        Json answer = op(next, changed);
        // An operation that changed nothing costs no write, such as deleting a key that is not
        // there.
        if (!changed) return answer;
        if (s->auto_save) {
            VT_TRY(write(next));
        } else {
            s->dirty = true;
        }
        s->entries = std::move(next);
        return answer;
    }

    // The operation runs under the lock and must return copies, since the entries may change as
    // soon as the lock is gone.
    Json read(const std::function<Json(const Json&)>& op) {
        auto s = state_.lock();
        return op(s->entries);
    }

    // Writes even when nothing is marked dirty. The flag is cleared only after the write succeeds,
    // so a failed save is tried again at exit.
    vt::Result<void> save() {
        auto s = state_.lock();
        VT_TRY(write(s->entries));
        s->dirty = false;
        return {};
    }

    void save_if_dirty() {
        auto s = state_.lock();
        if (!s->dirty) return;
        // Called from a destructor, where no command is left to receive the error, so it is
        // logged.
        if (auto r = write(s->entries); !r) log_failure("could not be saved at exit", r.error());
    }

    vt::Result<void> reload() {
        // Read before the state is touched: on failure the entries in memory stay as they were. On
        // success unsaved changes are dropped.
        auto fresh = read_file(dir_, name_);
        if (!fresh) return std::move(fresh).take_error();
        auto s = state_.lock();
        s->entries = fresh->value_or(s->defaults);
        s->dirty = false;
        return {};
    }

    vt::Result<void> reset() {
        // The lock taken here ends with the statement. It must be free again before change() takes
        // it.
        Json defaults = state_.lock()->defaults;
        auto r = change([&](Json& e, bool& changed) {
            e = defaults;
            // Set without comparing, so a reset saves, or marks the store dirty, even when the
            // entries already equal the defaults.
            changed = true;
            return Json(nullptr);
        });
        if (!r) return std::move(r).take_error();
        return {};
    }

    // The entries of dir/name: nullopt when there is no file. A file that is not a JSON object
    // (edited by hand, or from elsewhere) is kept aside as <name>.corrupt and the store starts
    // afresh, so the application is never stuck on it.
    static vt::Result<std::optional<Json>> read_file(const fs::path& dir, const std::string& name) {
        remove_stale_temporaries(dir, name);
        auto text = read_whole(dir, name, kMaxStoreBytes);
        if (!text) return vt::err("Cannot load the store " + name + ": " + text.error());
        if (!*text) return std::optional<Json>{};
        // With exceptions turned off, bad JSON comes back as a discarded value, which the next
        // line tests. Valid JSON of another kind, such as [1, 2], is set aside too.
        Json parsed = Json::parse(**text, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) return std::optional<Json>(std::move(parsed));
        fs::path from = dir / name;
        fs::path aside = dir / (name + ".corrupt");
        std::error_code ec;
        // Renaming replaces an earlier .corrupt file of the same store, so only the latest one is
        // kept.
        fs::rename(from, aside, ec);
        vt::log::warn(kTarget, "The store " + name + " was not a JSON object; it was kept as " + name +
                                   ".corrupt and the store starts empty");
        // The same answer as for an absent file, so callers go on with the store's defaults.
        return std::optional<Json>{};
    }

private:
    vt::Result<void> write(const Json& entries) const {
        std::string text = dump(entries);
        // Measured on the indented text, before the disk is touched, so a refused change leaves
        // the old file as it was.
        if (text.size() > kMaxStoreBytes) return vt::err("The store " + name_ + " would grow beyond 16 MiB");
        VT_TRY(with_prefix(ensure_private_dir(dir_), "Cannot save the store " + name_ + ": "));
        return with_prefix(write_atomically(dir_, name_, text, 0600), "Cannot save the store " + name_ + ": ");
    }

    void log_failure(const std::string& what, const std::string& why) const {
        vt::log::error(kTarget, "The store " + name_ + " " + what + ": " + why);
    }

    fs::path dir_;
    std::string name_;
    vt::Guarded<StoreState> state_;
};

struct LoadOptions {
    bool auto_save = true;
    Json defaults = Json::object();
};

class StoreRegistry {
public:
    // Last chance for stores without automatic saving: changes since their last save would be lost
    // here.
    ~StoreRegistry() {
        for (auto& [name, store] : stores_) store->save_if_dirty();
    }

    vt::Result<std::shared_ptr<Store>> load(const fs::path& dir, const std::string& name, const LoadOptions& opts) {
        // Held through the file read, so two windows loading the same name at once end up with one
        // store and not two that overwrite each other.
        std::lock_guard<std::mutex> lock(mutex_);
        // The first load decides: options passed for a store that is already loaded are ignored.
        // The lookup is by name alone, so callers must keep to one directory. It precedes the
        // limit check, so loaded stores stay reachable when the registry is full.
        if (auto it = stores_.find(name); it != stores_.end()) return it->second;
        if (stores_.size() >= kMaxStores) return vt::err("Too many stores are open");
        auto entries = Store::read_file(dir, name);
        // Nothing was added to the map, so a later load reads the file again.
        if (!entries) return std::move(entries).take_error();
        StoreState initial;
        initial.defaults = opts.defaults;
        initial.auto_save = opts.auto_save;
        // Defaults used in place of a file are not marked dirty, so no file appears until the
        // first change or an explicit save.
        initial.entries = entries->value_or(opts.defaults);
        auto store = std::make_shared<Store>(dir, name, std::move(initial));
        stores_.emplace(name, store);
        return store;
    }

    std::shared_ptr<Store> loaded(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = stores_.find(name);
        return it == stores_.end() ? nullptr : it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Store>> stores_;
};

vt::Result<std::string> store_name(const Invocation& inv) {
    auto path = vt::fw::args::string(inv, "path");
    if (!path) return path;
    if (!valid_store_name(*path)) {
        return vt::err("Invalid store path: a store is a plain file name in the application data directory");
    }
    if (host_owned_name(*path)) {
        return vt::err("Invalid store path: " + *path + " is a file of the application itself, not a store");
    }
    return path;
}

vt::Result<LoadOptions> load_options(const Invocation& inv) {
    LoadOptions opts;
    // The const operator[] needs an existing key, so each lookup here follows a contains() test.
    if (!inv.args.contains("options") || inv.args["options"].is_null()) return opts;
    const Json& o = inv.args["options"];
    if (!o.is_object()) return vt::fw::args::invalid(inv, "options", "expected an object");
    if (o.contains("autoSave")) {
        // A number such as 100 leaves automatic saving on, and only false turns it off. An
        // explicit null is refused, unlike null defaults, which count as none.
        const Json& a = o["autoSave"];
        // A number asks for saving after a delay; every change is saved at once instead.
        if (a.is_boolean())
            opts.auto_save = a.get<bool>();
        else if (!a.is_number())
            return vt::fw::args::invalid(inv, "options", "autoSave is a boolean or a number");
    }
    if (o.contains("defaults") && !o["defaults"].is_null()) {
        if (!o["defaults"].is_object()) return vt::fw::args::invalid(inv, "options", "defaults is an object");
        opts.defaults = o["defaults"];
    }
    return opts;
}

vt::Result<std::string> key_of(const Invocation& inv) {
    auto key = vt::fw::args::string(inv, "key");
    // The limit is in bytes of UTF-8: 1024 bytes hold 512 two-byte letters.
    if (key && key->size() > kMaxKeyBytes) return vt::fw::args::invalid(inv, "key", "longer than 1024 bytes");
    return key;
}

using vt::fw::answer_of;

class StorePlugin final : public vt::fw::Plugin {
public:
    explicit StorePlugin(std::shared_ptr<ResourceTable> resources)
        : resources_(std::move(resources)), registry_(std::make_shared<StoreRegistry>()) {}

    std::string name() const override { return "store"; }

    // On the worker pool: loading and saving read and write the disk.
    vt::fw::CommandTable commands() override {
        vt::fw::CommandTable rows;
        for (const char* command : {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys",
                                    "values", "entries", "length", "reload", "save"}) {
            // The handlers capture the plugin itself, so it must outlive the table. The command
            // name is copied into each closure, since one function serves every row.
            rows.push_back({command, vt::fw::Mode::Async,
                            [this, command = std::string(command)](const vt::fw::AppHandle& app, Invocation& inv) {
                                return run(*resources_, *registry_, app.paths().app_data, command, inv);
                            }});
        }
        return rows;
    }

private:
    static vt::Result<Json> rid_for(ResourceTable& resources, const std::string& label,
                                    const std::shared_ptr<Store>& s) {
        // Loading the same store again returns the id this window already has, so repeated loads
        // do not use up its resource slots.
        if (auto rid = resources.id_of(label, s.get())) return Json(*rid);
        auto rid = resources.add(label, s);
        if (!rid) return std::move(rid).take_error();
        return Json(*rid);
    }

    // {rid} names a store this window loaded; {path} loads it on demand.
    static vt::Result<std::shared_ptr<Store>> target(ResourceTable& resources, StoreRegistry& registry,
                                                     const fs::path& dir, const Invocation& inv) {
        // When both are given, the id wins and the path is not looked at.
        if (inv.args.contains("rid")) {
            auto rid = vt::fw::args::u64(inv, "rid");
            if (!rid) return std::move(rid).take_error();
            // Larger values would wrap in the cast below and could name another resource.
            if (*rid > 0xffffffffu) return vt::err("Unknown resource id " + std::to_string(*rid));
            return resources.get<Store>(inv.window_label, static_cast<std::uint32_t>(*rid));
        }
        if (!inv.args.contains("path")) return vt::fw::args::missing(inv, "rid");
        auto name = store_name(inv);
        if (!name) return std::move(name).take_error();
        // Default options apply, so a store first reached by path saves automatically and has no
        // defaults.
        return registry.load(dir, *name, LoadOptions{});
    }

    static Answer run(ResourceTable& resources, StoreRegistry& registry, const fs::path& dir,
                      const std::string& command, Invocation& inv) {
        // These two hand out ids and so are answered before an existing target is looked up.
        if (command == "load" || command == "get_store") {
            auto name = store_name(inv);
            if (!name) return Answer::failure(name.error());
            std::shared_ptr<Store> store;
            if (command == "load") {
                auto opts = load_options(inv);
                if (!opts) return Answer::failure(opts.error());
                auto loaded = registry.load(dir, *name, *opts);
                if (!loaded) return Answer::failure(loaded.error());
                store = *loaded;
            } else {
                store = registry.loaded(*name);
                // A store that is not loaded is not an error here: get_store answers null and does
                // not read the file.
                if (!store) return Answer::null();
            }
            return answer_of(rid_for(resources, inv.window_label, store));
        }

        auto found = target(resources, registry, dir, inv);
        if (!found) return Answer::failure(found.error());
        // The shared pointer in found keeps the store alive to the end of the command, even if the
        // page closes the id meanwhile.
        Store& store = **found;

        if (command == "set" || command == "get" || command == "has" || command == "delete") {
            auto key = key_of(inv);
            if (!key) return Answer::failure(key.error());
            const std::string& k = *key;
            if (command == "set") {
                // The value has to be present but may be null, which is stored like any other
                // value.
                if (!inv.args.contains("value")) return Answer::failure(vt::fw::args::missing(inv, "value").text);
                Json value = inv.args["value"];
                return answer_of(store.change([&](Json& e, bool& changed) {
                    // Compared before the assignment: setting the same value twice writes the file
                    // once.
                    changed = !e.contains(k) || e[k] != value;
                    e[k] = value;
                    return Json(nullptr);
                }));
            }
            if (command == "delete") {
                return answer_of(store.change([&](Json& e, bool& changed) {
                    changed = e.erase(k) > 0;
                    return Json(changed);
                }));
            }
            return Answer::value(store.read([&](const Json& e) {
                if (command == "has") return Json(e.contains(k));
                // The flag tells a stored null from an absent key: the first gives [null, true],
                // the second [null, false].
                return e.contains(k) ? Json::array({e.at(k), true}) : Json::array({nullptr, false});
            }));
        }
        if (command == "clear") {
            return answer_of(store.change([](Json& e, bool& changed) {
                // Clearing leaves an empty object, whatever the defaults are; reset is the command
                // that brings them back.
                changed = !e.empty();
                e = Json::object();
                return Json(nullptr);
            }));
        }
        if (command == "reset") return answer_of(store.reset());
        if (command == "reload") return answer_of(store.reload());
        if (command == "save") return answer_of(store.save());
        // What remains is length, keys, values and entries, with entries as the final else. A new
        // command name must be handled above or it would be answered as entries. The list is built
        // under one lock, so it shows a single state of the store.
        return Answer::value(store.read([&](const Json& e) {
            if (command == "length") return Json(e.size());
            Json out = Json::array();
            for (auto it = e.begin(); it != e.end(); ++it) {
                if (command == "keys")
                    out.push_back(it.key());
                else if (command == "values")
                    out.push_back(it.value());
                else
                    out.push_back(Json::array({it.key(), it.value()}));
            }
            return out;
        }));
    }

    std::shared_ptr<ResourceTable> resources_;
    std::shared_ptr<StoreRegistry> registry_;
};

}  // namespace

bool host_owned_name(std::string_view name) {
    // The data folder also holds the single-instance lock and socket, the web view's storage and
    // the recordings; a store under one of those names would replace or set aside the host's own.
    for (std::string_view own :
         {std::string_view(single_instance::kLockName), std::string_view(single_instance::kSocketName),
          std::string_view("webview"), std::string_view("recordings")}) {
        // The match is exact and case-sensitive, so "webview" is refused and "webview.json" is
        // not.
        if (name == own) return true;
    }
    return false;
}

bool valid_store_name(std::string_view name) {
    // Refusing a leading dot also rules out "." and "..", and the loop below refuses "/", so a
    // valid name stays inside the data directory. "auth.json" passes, "a/b" does not.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

std::unique_ptr<vt::fw::Plugin> make_store_plugin(std::shared_ptr<ResourceTable> resources) {
    return std::make_unique<StorePlugin>(std::move(resources));
}

}  // namespace app_lib::plugins
