// start_screen_recording: checks the request, prepares the recordings folder, publishes the
// recording as active and starts the engine; every refusal is a StartRecordingError.
#include <sys/stat.h>

#include "screen_capture/recorder/commands.h"
#include "screen_capture/recorder/paths.h"
#include "screen_capture/recorder/state.h"
#include "vt/fw/args.h"

namespace app_lib::screen_capture::recorder {
namespace {

Answer refuse(const StartRecordingError& error) { return Answer::structured_failure(error.to_json()); }
Answer refuse(std::string message) { return refuse(StartRecordingError::failed(std::move(message))); }

// Created with the usual mode, then restricted to the owner whether it was new or not.
vt::Result<void> prepare_recordings_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec)
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     ec);
    if (ec) return vt::err("Cannot create recordings dir: " + ec.message());
    return {};
}

bool file_exists(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Runs the argument checks of start_screen_recording in the same order but starts nothing, and
// hands back the bare error.
vt::Result<void> start_arguments(const Invocation& inv) {
    auto raw = vt::fw::args::value(inv, "options");
    if (!raw) return std::move(raw).take_error();
    if (auto options = read_start_options(*raw); !options)
        return vt::fw::args::invalid(inv, "options", options.error());
    if (auto preview = vt::fw::args::channel(inv, "preview"); !preview) return std::move(preview).take_error();
    return {};
}

Answer refused_start(const vt::Error& error) { return refuse(error.text); }

Answer start_screen_recording(const AppHandle& app, Invocation& inv) {
    auto raw = vt::fw::args::value(inv, "options");
    if (!raw) return failure_of(raw);
    auto options = read_start_options(*raw);
    // Argument errors go through failure_of; from the path check on, refusals are structured
    // StartRecordingErrors.
    if (!options) return failure_of(vt::fw::args::invalid(inv, "options", options.error()));
    auto preview = vt::fw::args::channel(inv, "preview");
    if (!preview) return failure_of(preview);

    auto path = recording_path(app, options->recording_id);
    if (!path) return refuse(path.error());
    auto source = parse_source_id(options->source_id);
    if (!source) return refuse("Unrecognised capture source id: " + options->source_id);

    auto state = app.state<ScreenRecorderState>();
    // Held to the end, so that no second start can pass the active check before this one has set
    // the flag or failed.
    auto session = state->session.lock();
    if (session->active) return refuse("A screen recording is already active");
    // Tested under the session lock and before publishing, so an id whose file exists never
    // reaches the engine.
    if (file_exists(*path)) return refuse("A recording file already exists for id " + options->recording_id);
    if (auto dir = prepare_recordings_dir(path->parent_path()); !dir) return refuse(dir.error());

    // Frames an earlier recording left unacknowledged would keep their slots, and at 2 the new
    // one's first frames would be dropped. The reset must come before the engine can call back.
    state->preview_in_flight->store(0, std::memory_order_release);
    // Published before the engine starts, so that refuse_busy_recording already turns this id away
    // while the start is under way.
    publish_active_recording(*state, options->recording_id, *path);
    ActiveRecordingGuard published(*state);
    engine_bridge::CaptureRequest request{*path, options->mic_device_uid, *source, options->quality,
                                          options->system_audio};
    // A value here is the reason for a refusal. The sink shares the state's counter, so
    // acknowledgements free the slots that preview_callback took.
    if (auto refused =
            session->recorder.start(app, request, PreviewSink{std::move(*preview), state->preview_in_flight})) {
        return refuse(*refused);
    }
    // Reached only once the engine has accepted; a refused start returns with the guard still
    // armed and session->active false.
    published.disarm();
    session->active = true;
    return Answer::null();
}

}  // namespace app_lib::screen_capture::recorder
