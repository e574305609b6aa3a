#pragma once
// Handles that a command gives a page (an opened store, an open file) by number. Each window has
// its own numbers, so one window can neither use nor close another's; "plugin:resources|close"
// releases one.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "vt/fw/app.h"

namespace app_lib::plugins {

class Resource {
public:
    virtual ~Resource() = default;
};

class ResourceTable {
public:
    // A page that keeps opening without closing hits this limit instead of exhausting the host.
    static constexpr std::size_t kPerWindow = 64;

    vt::Result<std::uint32_t> add(const std::string& label, std::shared_ptr<Resource> resource);
    template <class T>
    vt::Result<std::shared_ptr<T>> get(const std::string& label, std::uint32_t rid) const {
        auto r = std::dynamic_pointer_cast<T>(find(label, rid));
        if (!r) return vt::err("Unknown resource id " + std::to_string(rid));
        return r;
    }
    // The id this window already holds for `resource`, if any.
    std::optional<std::uint32_t> id_of(const std::string& label, const Resource* resource) const;
    vt::Result<void> close(const std::string& label, std::uint32_t rid);

private:
    std::shared_ptr<Resource> find(const std::string& label, std::uint32_t rid) const;
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::uint32_t, std::shared_ptr<Resource>>> by_window_;
    std::uint32_t next_ = 1;
};

// "plugin:resources|close" {rid}.
std::unique_ptr<vt::fw::Plugin> make_resources_plugin(std::shared_ptr<ResourceTable> table);

}  // namespace app_lib::plugins
