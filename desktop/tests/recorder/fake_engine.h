#pragma once
// A capture engine behind the module's C entry points, driven by the test. It keeps the
// module's promises (one recorder slot, callbacks only while armed, none after stop returned)
// and fails the running test when the host breaks its side: two recorder calls at once, or
// an entry called from inside a callback.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "screen_capture/recorder/engine.h"

namespace vt_test {

class FakeEngine {
public:
    struct StartCall {
        void* context = nullptr;
        std::int32_t source_kind = -1;
        std::uint32_t source_id = 0;
        std::int32_t quality = -1;
        std::int32_t system_audio = -1;
        std::optional<std::string> mic;
        std::string path;
    };
    struct Device {
        std::optional<std::string> uid;  // none: a null pointer
        std::optional<std::string> name;
    };
    struct Outcome {
        double duration_ms = 0;
        std::int32_t settled = 1;
        std::uint64_t dropped[3] = {0, 0, 0};
    };

    static FakeEngine& instance();
    // The table to build the application with.
    static const app_lib::screen_capture::recorder::CaptureEngine& table();

    // Back to an empty slot, default answers and empty logs.
    void reset();

    // ---- answers ----
    void set_start_status(std::int32_t status);  // for every later start, until changed
    void set_media_time(double ms);
    void set_stop_outcome(Outcome outcome);
    void set_devices(std::vector<Device> devices);
    void set_stop_status(std::int32_t status);  // a stop that found the recorder still returns this
    void set_probe_answer(double ms);

    // ---- holding an entry: it blocks after recording its call until released ----
    void hold_start();
    void hold_stop();
    void wait_until_start_held();
    void wait_until_stop_held();
    void release_start();
    void release_stop();

    // ---- what the host did ----
    std::vector<StartCall> starts() const;
    int stops() const;
    // Paths the duration probe was asked about.
    std::vector<std::string> probes() const;
    // Entries in order, "name>" on entry and "<name" on return.
    std::vector<std::string> trace() const;
    bool recording() const;

    // ---- deliveries, as the events and preview queues would make them ----
    void emit_event(std::int32_t code, const char* message);
    void emit_levels(std::int32_t source, const float* levels, std::intptr_t count);
    void emit_preview(const std::uint8_t* jpeg, std::intptr_t length);

private:
    friend struct Entries;
    struct Hold {
        bool wanted = false;
        bool waiting = false;
    };
    void wait_held(Hold& hold);
    void block_while(Hold& hold, std::unique_lock<std::mutex>& lock);
    void release(Hold& hold);
    // Runs one callback as the engine's queue would, only while a recording is armed.
    template <class Call>
    void deliver(std::mutex& queue, const char* what, Call call);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Hold start_hold_, stop_hold_;
    std::int32_t start_status_ = VT_STATUS_OK;
    double media_time_ = 0;
    Outcome outcome_;
    std::int32_t stop_status_ = VT_STATUS_OK;
    double probe_answer_ = -1.0;
    std::vector<std::string> probes_;
    std::vector<Device> devices_;
    std::vector<StartCall> starts_;
    std::vector<std::string> trace_;
    int stops_ = 0;
    bool slot_ = false;

    // The callbacks of the recording in the slot (or the one starting); cleared by stop or a
    // failed start, after every delivery in progress ended.
    std::mutex events_queue_, preview_queue_;
    bool armed_ = false;
    void* context_ = nullptr;
    VtRecorderEventCallback on_event_ = nullptr;
    VtRecorderLevelsCallback on_levels_ = nullptr;
    VtRecorderPreviewCallback on_preview_ = nullptr;
};

}  // namespace vt_test
