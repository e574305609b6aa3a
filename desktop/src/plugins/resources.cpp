/*
 * Keeps shared objects alive for windows under numeric ids, and lets a page release one by its id.
 * Lookups go through the window label first, so an id is only found by the window it was given to.
 * One mutex guards the table, and callers receive shared pointers, so an object in use outlives
 * the closing of its id.
 */
#include "plugins/resources.h"

#include <limits>

#include "vt/fw/args.h"

namespace app_lib::plugins {

vt::Result<std::uint32_t> ResourceTable::add(const std::string& label, std::shared_ptr<Resource> resource) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& mine = by_window_[label];
    if (mine.size() >= kPerWindow) return vt::err("Too many open resources; close some first");
    // The counter is shared by all windows, so ids within one window may have gaps.
    std::uint32_t rid = next_++;
    // Wraps before the largest value is handed out, and restarts at 1 so that 0 is not used as an
    // id.
    if (next_ == std::numeric_limits<std::uint32_t>::max()) next_ = 1;
    mine[rid] = std::move(resource);
    return rid;
}

// Compares addresses and not contents: two equal objects count as different resources.
std::optional<std::uint32_t> ResourceTable::id_of(const std::string& label, const Resource* resource) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto w = by_window_.find(label);
    if (w == by_window_.end()) return std::nullopt;
    for (const auto& [rid, r] : w->second) {
        if (r.get() == resource) return rid;
    }
    return std::nullopt;
}

vt::Result<void> ResourceTable::close(const std::string& label, std::uint32_t rid) {
    std::shared_ptr<Resource> doomed;  // released outside the lock: closing a file may take time
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto w = by_window_.find(label);
        if (w == by_window_.end() || !w->second.count(rid))
            return vt::err("Unknown resource id " + std::to_string(rid));
        // Moved out before the erase, so that erasing the entry does not destroy the object under
        // the lock.
        doomed = std::move(w->second[rid]);
        w->second.erase(rid);
    }
    return {};
}

// An unknown window and an unknown id both give null, which get() reports as one error, together
// with an object of another type.
std::shared_ptr<Resource> ResourceTable::find(const std::string& label, std::uint32_t rid) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto w = by_window_.find(label);
    if (w == by_window_.end()) return nullptr;
    auto r = w->second.find(rid);
    return r == w->second.end() ? nullptr : r->second;
}

namespace {

class ResourcesPlugin final : public vt::fw::Plugin {
public:
    explicit ResourcesPlugin(std::shared_ptr<ResourceTable> table) : table_(std::move(table)) {}
    std::string name() const override { return "resources"; }
    vt::fw::CommandTable commands() override {
        return {{"close", vt::fw::Mode::Sync, [table = table_](const vt::fw::AppHandle&, vt::fw::Invocation& inv) {
                     auto rid = vt::fw::args::u64(inv, "rid");
                     if (!rid) return vt::fw::failure_of(rid);
                     // Checked before the cast, which would otherwise wrap: 4294967297 would close
                     // resource 1.
                     if (*rid > std::numeric_limits<std::uint32_t>::max()) {
                         return vt::fw::Answer::failure("Unknown resource id " + std::to_string(*rid));
                     }
                     return vt::fw::answer_of(table->close(inv.window_label, static_cast<std::uint32_t>(*rid)));
                 }}};
    }

private:
    std::shared_ptr<ResourceTable> table_;
};

}  // namespace

std::unique_ptr<vt::fw::Plugin> make_resources_plugin(std::shared_ptr<ResourceTable> table) {
    return std::make_unique<ResourcesPlugin>(std::move(table));
}

}  // namespace app_lib::plugins
