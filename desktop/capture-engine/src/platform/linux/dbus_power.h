// Keeping the display awake while recording, and hearing of wake-ups, over
// D-Bus. An assertion is the session's screensaver inhibition
// (org.freedesktop.ScreenSaver), else a logind "idle" inhibitor lock; it is
// held by its own bus connection until released. Wake-ups are logind's
// PrepareForSleep(false) on the system bus. Without a bus an assertion is
// refused and no wake is ever heard; nothing fails.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/capture_services.h"

namespace vt::capture {

// The bus addresses: the environment's, else the usual socket paths when they exist.
// Never starts a bus.
std::string sessionBusAddress();
std::string systemBusAddress();

class DbusPowerAssertions final : public PowerAssertions {
public:
    DbusPowerAssertions();
    ~DbusPowerAssertions() override;
    // The refusal code is -1 without any bus, else the last D-Bus error's code.
    Expected<uint32_t, int64_t> preventDisplaySleep(const std::string& reason) override;
    void release(uint32_t assertionId) override;

private:
    struct Held;
    std::mutex mutex_;
    uint32_t next_ = 1;
    std::map<uint32_t, std::unique_ptr<Held>> held_;
};

class DbusWakeNotifications final : public WakeNotifications {
public:
    DbusWakeNotifications();
    ~DbusWakeNotifications() override;
    uint64_t observeWake(std::function<void()> handler) override;
    void remove(uint64_t token) override;

private:
    struct Watch;
    std::mutex mutex_;
    uint64_t next_ = 1;
    std::map<uint64_t, std::unique_ptr<Watch>> watches_;
};

}  // namespace vt::capture
