/*
 * Carries out the interface's update commands on top of the update client. A check stores the
 * newer release it finds in the shared PendingUpdate, and an install later works from a copy of
 * that record, so a check has to succeed first. The installing flag keeps two installs from
 * overlapping and makes checks answer null meanwhile. Recording state is tested before the
 * download and again just before the executable is replaced. Failures of the client reach the
 * interface as one coarse word, while their full text goes to the warn log.
 */
#include "updater.h"

#include <limits>
#include <mutex>

#include "screen_capture/recorder/state.h"
#include "vt/fw/args.h"
#include "vt/fw/log.h"

namespace app_lib::updater {
namespace {

using screen_capture::recorder::ScreenRecorderState;

constexpr const char* kPoisoned = "The update state was left poisoned by an earlier panic.";
constexpr const char* kRecording = "A recording is in progress. Finish it before updating.";

// The adjuster runs last, so what it sets wins over the configuration.
UpdateSettings settings_of(const AppHandle& app, const PendingUpdate& pending) {
    auto settings = settings_from(app.context().plugin_settings, app.info().version);
    if (pending.adjust_settings) pending.adjust_settings(settings);
    return settings;
}

// The interface's flag or the recorder's own active recording.
bool recording_in_progress(const AppHandle& app) {
    // Either source is enough, and a state that is not registered counts as not recording.
    auto activity = app.state<RecordingActivity>();
    if (activity && activity->active.load()) return true;
    auto recorder = app.state<ScreenRecorderState>();
    return recorder && recorder->active_recording_id().has_value();
}

Answer check_for_update(const AppHandle& app, Invocation&) {
    auto pending = app.state<PendingUpdate>();
    // Null is also the answer for no newer version, so a check during an install looks like that
    // and leaves the pending record alone.
    if (pending->installing.load()) return Answer::null();
    const UpdateSettings settings = settings_of(app, *pending);
    if (settings.pubkey.empty()) {
        // Not a failure of the check: this build was made without an update key. Said once, not per check.
        static std::once_flag said;
        std::call_once(said, [] { vt::log::info(kTarget, "Update checks are not available in this build"); });
        return Answer::failure("unsupported");
    }
    auto found = check(settings);
    if (!found.ok()) return Answer::failure(coarse_error(found.error()));
    // Built before the record is moved into the store below; it stays null when nothing newer was
    // found.
    Json answer = nullptr;
    if (auto& record = found.value()) {
        answer = Json{{"version", record->version}, {"notes", record->notes ? Json(*record->notes) : Json(nullptr)}};
    }
    // An empty result is stored too, which clears an update found earlier; a check that failed
    // above leaves the earlier one in place.
    if (auto failed = pending->store(std::move(found.value()))) return Answer::failure(*failed);
    return Answer::value(std::move(answer));
}

// Emits only when the whole percent changes, or on every chunk when the total is unknown.
struct ProgressReporter {
    AppHandle app;
    std::uint64_t downloaded = 0;
    // Empty until the first percentage is known, so the first chunk with a usable total is
    // reported even at 0 percent.
    std::optional<std::uint64_t> last_percent;

    void operator()(std::uint64_t chunk, std::optional<std::uint64_t> total) {
        downloaded += chunk;
        if (total && *total != 0) {
            constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
            // Clamps instead of letting the multiplication wrap. With 50 of 200 bytes, 5000 / 200
            // gives 25 percent.
            std::uint64_t scaled = downloaded > kMax / 100 ? kMax : downloaded * 100;
            std::uint64_t percent = scaled / *total;
            if (last_percent == percent) return;
            last_percent = percent;
        }
        app.emit_to("main", "vt:update-progress",
                    Json{{"downloaded", downloaded}, {"total", total ? Json(*total) : Json(nullptr)}});
    }
};

Answer install_update(const AppHandle& app, Invocation&) {
    if (recording_in_progress(app)) return Answer::failure(kRecording);
    auto pending = app.state<PendingUpdate>();
    // exchange sets the flag and reads its old value in one step, so of two simultaneous calls
    // only one passes. The guard is created after this test, so a refused call does not clear the
    // running install's flag.
    if (pending->installing.exchange(true)) return Answer::failure("An update is already installing.");
    struct ClearOnExit {
        std::atomic<bool>& flag;
        ~ClearOnExit() { flag.exchange(false); }
    } clear{pending->installing};

    // Works on a copy, so the lock is not held during the download.
    auto copy = pending->cloned();
    if (auto* poisoned = std::get_if<std::string>(&copy)) return Answer::failure(*poisoned);
    auto& record = std::get<std::optional<UpdateRecord>>(copy);
    if (!record) return Answer::failure("No update to install. Check for one first.");

    InstallHooks hooks;
    hooks.on_chunk = ProgressReporter{app};
    // A recording that started during the download must not be cut short by the restart.
    hooks.before_install = [&app]() -> std::optional<std::string> {
        if (recording_in_progress(app)) return std::string(kRecording);
        return std::nullopt;
    };
    auto outcome = download_and_install(*record, hooks);
    if (auto* failed = std::get_if<UpdateError>(&outcome)) return Answer::failure(coarse_error(*failed));
    if (auto* refused = std::get_if<Refused>(&outcome)) return Answer::failure(refused->text);
    // Reached only once the new executable is in place; both kinds of failure have returned above.
    app.request_restart();
    return Answer::null();
}

}  // namespace

std::optional<std::string> PendingUpdate::store(std::optional<UpdateRecord> record) {
    auto lock = update.lock();
    if (lock.poisoned()) return std::string(kPoisoned);
    *lock = std::move(record);
    return std::nullopt;
}

std::variant<std::optional<UpdateRecord>, std::string> PendingUpdate::cloned() {
    auto lock = update.lock();
    if (lock.poisoned()) return std::string(kPoisoned);
    return *lock;
}

std::string coarse_error(const UpdateError& error) {
    std::string word;
    switch (error.kind) {
        case UpdateErrorKind::Transport:
        case UpdateErrorKind::HttpStatus:
        case UpdateErrorKind::Oversized: word = "network"; break;
        case UpdateErrorKind::Signature:
        case UpdateErrorKind::SignatureFormat: word = "signature"; break;
        // Covers the rest, such as an unusable key, a malformed manifest or a file-system error.
        default: word = "unsupported";
    }
    if (vt::log::enabled(vt::log::Level::Warn)) {
        vt::log::warn(kTarget, "Updater failed (" + word + "): " + error.text);
    }
    return word;
}

CommandTable commands() {
    return {
        main_only("check_for_update", check_for_update),
        main_only("install_update", install_update),
        {"set_recording_active", Mode::Sync,
         [](const AppHandle& app, Invocation& inv) {
             auto active = vt::fw::args::boolean(inv, "active");
             if (!active) return failure_of(active);
             app.state<RecordingActivity>()->active.exchange(*active);
             return Answer::null();
         },
         main_window_only, vt::fw::reads({vt::fw::arg(vt::fw::args::boolean, "active")})},
    };
}

}  // namespace app_lib::updater
