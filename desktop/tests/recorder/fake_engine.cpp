/*
 * Plays the capture engine for the tests: the C entry points log each call into one shared
 * FakeEngine and answer with values the test has set. Starting arms the host's callbacks, the emit
 * functions run them on the calling thread, and stopping disarms them. Answers and logs are
 * guarded by one mutex, the armed callbacks by two queue mutexes. A queue mutex may be held when
 * the main one is taken, but not the other way round, or a callback that queries the fake could
 * deadlock with a stop.
 */
#include "fake_engine.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vt_test {
namespace {

// Number of RecorderCall objects alive on all threads; above one means two recorder entries
// overlap.
std::atomic<int> recorder_calls{0};
// Kept per thread, so an entry called on another thread while a callback runs is not mistaken for
// one made from inside it.
thread_local bool inside_callback = false;

// Marks the current thread for as long as a callback runs. The end writes false instead of the
// earlier value, so scopes must not be nested on one thread.
struct CallbackScope {
    CallbackScope() { inside_callback = true; }
    ~CallbackScope() { inside_callback = false; }
};

// An entry reached from inside a callback would wait on the queue that runs the callback.
bool called_from_callback(const char* entry) {
    if (!inside_callback) return false;
    // This records a failure without ending the test, and the caller then returns early, so the
    // misuse shows up as a message and not as a hang.
    ADD_FAILURE() << entry << " was called from inside an engine callback";
    return true;
}

}  // namespace

// The C entry points; each recorder entry is one RecorderCall for its whole run.
struct Entries {
    struct RecorderCall {
        std::string name;
        explicit RecorderCall(const char* entry) : name(entry) {
            // fetch_add returns the count before the call: the first entry sees 0, one that
            // overlaps it sees 1 and fails the test.
            if (recorder_calls.fetch_add(1) != 0) ADD_FAILURE() << entry << " overlapped another recorder call";
            note(name + ">");
        }
        ~RecorderCall() {
            // The return is logged before the count drops. The other way round, another thread
            // could enter without a complaint and log its entry ahead of this return.
            note("<" + name);
            recorder_calls.fetch_sub(1);
        }
        // Takes mutex_, so an entry must declare its RecorderCall before its own lock. Locals are
        // destroyed in reverse order, which frees the lock before the destructor logs the return.
        static void note(std::string what) {
            auto& f = FakeEngine::instance();
            std::lock_guard<std::mutex> lock(f.mutex_);
            f.trace_.push_back(std::move(what));
        }
    };

    static void arm(FakeEngine& f, void* context, VtRecorderEventCallback e, VtRecorderLevelsCallback l,
                    VtRecorderPreviewCallback p) {
        // Holding both queues keeps a delivery from seeing a half-replaced set of callbacks.
        std::scoped_lock queues(f.events_queue_, f.preview_queue_);
        f.armed_ = true;
        f.context_ = context;
        f.on_event_ = e;
        f.on_levels_ = l;
        f.on_preview_ = p;
    }
    static void disarm(FakeEngine& f) {
        // Blocks until callbacks already running have returned. Callers must not hold mutex_ here,
        // because such a callback may be waiting for it.
        std::scoped_lock queues(f.events_queue_, f.preview_queue_);
        f.armed_ = false;
        f.context_ = nullptr;
    }

    static int32_t start(void* context, int32_t kind, uint32_t id, int32_t quality, int32_t system_audio,
                         const char* mic, const char* path, VtRecorderEventCallback on_event,
                         VtRecorderLevelsCallback on_levels, VtRecorderPreviewCallback on_preview) {
        if (called_from_callback("vt_screen_recorder_start")) return VT_STATUS_FAILED;
        RecorderCall call("start");
        auto& f = FakeEngine::instance();
        std::unique_lock<std::mutex> lock(f.mutex_);
        // A refused second start appears in the trace but not in starts(), and the running
        // recording keeps its callbacks.
        if (f.slot_) return VT_STATUS_ALREADY_ACTIVE;
        // Logged before the hold, so a test can inspect the arguments while start is still
        // blocked. A null microphone stays distinct from an empty name.
        f.starts_.push_back({context, kind, id, quality, system_audio,
                             mic ? std::optional<std::string>(mic) : std::nullopt, path ? path : ""});
        lock.unlock();
        // Armed before start returns, which lets a test deliver events while start is held.
        arm(f, context, on_event, on_levels, on_preview);
        lock.lock();
        f.block_while(f.start_hold_, lock);
        // Read after the hold, so a test may still choose the status while start is blocked.
        int32_t status = f.start_status_;
        if (status == VT_STATUS_OK) {
            f.slot_ = true;
        } else {
            lock.unlock();
            disarm(f);
        }
        return status;
    }

    // Shared body of the entries that only need a recording. Pausing is not remembered, so a
    // second pause also succeeds.
    static int32_t while_recording(const char* entry) {
        if (called_from_callback(entry)) return VT_STATUS_FAILED;
        RecorderCall call(entry);
        auto& f = FakeEngine::instance();
        std::lock_guard<std::mutex> lock(f.mutex_);
        return f.slot_ ? VT_STATUS_OK : VT_STATUS_FAILED;
    }
    static int32_t pause() { return while_recording("pause"); }
    static int32_t resume() { return while_recording("resume"); }
    static int32_t set_preview_enabled(int32_t) { return while_recording("set_preview_enabled"); }

    static double media_time_ms() {
        if (called_from_callback("vt_screen_recorder_media_time_ms")) return 0;
        RecorderCall call("media_time_ms");
        auto& f = FakeEngine::instance();
        std::lock_guard<std::mutex> lock(f.mutex_);
        return f.slot_ ? f.media_time_ : 0.0;
    }

    static int32_t stop(double* duration, int32_t* settled, uint64_t* dropped) {
        if (called_from_callback("vt_screen_recorder_stop")) return VT_STATUS_FAILED;
        RecorderCall call("stop");
        auto& f = FakeEngine::instance();
        std::unique_lock<std::mutex> lock(f.mutex_);
        // With no recording the stop is not counted and the output values stay untouched.
        if (!f.slot_) return VT_STATUS_FAILED;
        // While held here the recording still owns the slot and its callbacks are armed, so events
        // can arrive during a stop.
        f.block_while(f.stop_hold_, lock);
        lock.unlock();
        disarm(f);  // waits for deliveries in progress; none come after this
        lock.lock();
        f.slot_ = false;
        ++f.stops_;
        if (duration) *duration = f.outcome_.duration_ms;
        if (settled) *settled = f.outcome_.settled;
        if (dropped) std::copy(std::begin(f.outcome_.dropped), std::end(f.outcome_.dropped), dropped);
        // Even a failing status comes after the slot is emptied, the stop counted and the outcome
        // written.
        return f.stop_status_;
    }

    // Not a RecorderCall, so a probe may overlap recorder entries and leaves no trace.
    static double probe(const char* path) {
        called_from_callback("vt_probe_recording_duration_ms");
        auto& f = FakeEngine::instance();
        std::lock_guard<std::mutex> lock(f.mutex_);
        f.probes_.push_back(path ? path : "");
        return f.probe_answer_;
    }

    static void list_devices(void* context, VtAudioInputDeviceCallback callback) {
        if (called_from_callback("vt_list_audio_input_devices")) return;
        std::vector<FakeEngine::Device> devices;
        {
            auto& f = FakeEngine::instance();
            std::lock_guard<std::mutex> lock(f.mutex_);
            // Copied so that the callbacks run without mutex_. The text pointers handed out last
            // only until this listing returns.
            devices = f.devices_;
        }
        CallbackScope scope;
        for (const auto& d : devices) {
            callback(context, d.uid ? d.uid->c_str() : nullptr, d.name ? d.name->c_str() : nullptr);
        }
    }

    static void list_layers(void*, VtWindowLayerCallback) { called_from_callback("vt_list_window_layers"); }
    static int32_t system_audio_start(void*, VtSystemAudioSamplesCallback) {
        called_from_callback("vt_system_audio_start");
        return VT_STATUS_FAILED;
    }
    static void system_audio_stop() { called_from_callback("vt_system_audio_stop"); }
    static int32_t system_audio_is_running() { return 0; }
};

// The C entry points carry no object to work on, so they all reach this one instance.
FakeEngine& FakeEngine::instance() {
    static FakeEngine engine;
    return engine;
}

const app_lib::screen_capture::recorder::CaptureEngine& FakeEngine::table() {
    // Filled by position. Pause and resume have the same type, so swapping them would compile
    // unnoticed.
    static const app_lib::screen_capture::recorder::CaptureEngine t{
        Entries::start,
        Entries::pause,
        Entries::resume,
        Entries::set_preview_enabled,
        Entries::media_time_ms,
        Entries::stop,
        Entries::probe,
        Entries::list_devices,
        Entries::list_layers,
        Entries::system_audio_start,
        Entries::system_audio_stop,
        Entries::system_audio_is_running,
    };
    return t;
}

void FakeEngine::reset() {
    Entries::disarm(*this);
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing the holds wakes nobody, so a blocked entry has to be released before the reset.
    EXPECT_FALSE(start_hold_.waiting || stop_hold_.waiting) << "an entry is still held";
    start_hold_ = {};
    stop_hold_ = {};
    start_status_ = VT_STATUS_OK;
    media_time_ = 0;
    outcome_ = {};
    stop_status_ = VT_STATUS_OK;
    probe_answer_ = -1.0;
    probes_.clear();
    devices_.clear();
    starts_.clear();
    trace_.clear();
    stops_ = 0;
    slot_ = false;
}

void FakeEngine::set_start_status(std::int32_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    start_status_ = status;
}
void FakeEngine::set_media_time(double ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    media_time_ = ms;
}
void FakeEngine::set_stop_outcome(Outcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = outcome;
}
void FakeEngine::set_stop_status(std::int32_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_status_ = status;
}
void FakeEngine::set_probe_answer(double ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    probe_answer_ = ms;
}
void FakeEngine::set_devices(std::vector<Device> devices) {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_ = std::move(devices);
}

void FakeEngine::hold_start() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stays set until released, so later starts would block as well.
    start_hold_.wanted = true;
}
void FakeEngine::hold_stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_hold_.wanted = true;
}
void FakeEngine::wait_until_start_held() { wait_held(start_hold_); }
void FakeEngine::wait_until_stop_held() { wait_held(stop_hold_); }
void FakeEngine::release_start() { release(start_hold_); }
void FakeEngine::release_stop() { release(stop_hold_); }

void FakeEngine::wait_held(Hold& hold) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also covers an entry that blocked before this call; the time limit turns a
    // missed one into a failure.
    bool held = changed_.wait_for(lock, std::chrono::seconds(10), [&] { return hold.waiting; });
    EXPECT_TRUE(held) << "the entry was never reached";
}

// Expects mutex_ to be locked. The wait gives it up, so the test can change answers and read logs
// meanwhile.
void FakeEngine::block_while(Hold& hold, std::unique_lock<std::mutex>& lock) {
    if (!hold.wanted) return;
    hold.waiting = true;
    // Tests and held entries wait on the same condition variable, so waking just one could pick
    // the wrong waiter.
    changed_.notify_all();
    changed_.wait(lock, [&] { return !hold.wanted; });
    hold.waiting = false;
}

void FakeEngine::release(Hold& hold) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold.wanted = false;
    }
    changed_.notify_all();
}

std::vector<FakeEngine::StartCall> FakeEngine::starts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
}
int FakeEngine::stops() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stops_;
}
std::vector<std::string> FakeEngine::probes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return probes_;
}
std::vector<std::string> FakeEngine::trace() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return trace_;
}
bool FakeEngine::recording() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slot_;
}

template <class Call>
void FakeEngine::deliver(std::mutex& queue, const char* what, Call call) {
    // Held for the whole callback, which is what disarm waits for. Events and levels share a queue
    // and cannot overlap; a preview can run beside them.
    std::lock_guard<std::mutex> lock(queue);
    if (!armed_) {
        ADD_FAILURE() << "a " << what << " callback was asked for with no armed recording";
        return;
    }
    CallbackScope scope;
    call();
}

void FakeEngine::emit_event(std::int32_t code, const char* message) {
    deliver(events_queue_, "event", [&] { on_event_(context_, code, message); });
}

void FakeEngine::emit_levels(std::int32_t source, const float* levels, std::intptr_t count) {
    deliver(events_queue_, "levels", [&] { on_levels_(context_, source, levels, count); });
}

void FakeEngine::emit_preview(const std::uint8_t* jpeg, std::intptr_t length) {
    deliver(preview_queue_, "preview", [&] { on_preview_(context_, jpeg, length, 320, 180); });
}

}  // namespace vt_test
