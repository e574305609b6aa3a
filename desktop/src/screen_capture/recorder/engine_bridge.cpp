/*
 * Connects the host to the capture engine for one recording at a time. Starting checks the
 * request, hands the engine a heap-allocated context and keeps that context as the sign that a
 * recording runs; stopping gives it up again. In between, the engine passes the context back to
 * the callbacks, which log events and send events and audio levels to the main window.
 */
#include "screen_capture/recorder/engine_bridge.h"

#include <charconv>

#include "screen_capture/recorder/codes.h"
#include "screen_capture/recorder/utf8.h"
#include "vt/fw/log.h"

namespace app_lib::screen_capture::recorder::engine_bridge {
namespace {

// Writes the fewest digits that read back as the same double, for example 1500 for 1500.0. Such
// text takes at most 24 characters, so it fits the buffer and the error code needs no check.
std::string shortest(double value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// The text after the first "|", or the whole message when it has none.
std::string_view detail_of(std::string_view message) {
    auto bar = message.find('|');
    // Only the first bar splits: "disk|a|b" gives "a|b".
    return bar == std::string_view::npos ? message : message.substr(bar + 1);
}

// Writer failures log the detail after the bar, since their state event carries a fixed reason; a
// lost microphone logs only the reason. Codes without a case leave no record.
void log_event(std::int32_t code, const std::string& message) {
    switch (code) {
        case VT_EVENT_STOPPED_BY_OS:
            vt::log::error(kTarget, "[ScreenRecorder] stream stopped by the OS: " + message);
            break;
        case VT_EVENT_WRITER_FAILED:
            vt::log::error(kTarget, "[ScreenRecorder] writer failed: " + std::string(detail_of(message)));
            break;
        case VT_EVENT_MIC_LOST:
            vt::log::error(kTarget,
                           "[ScreenRecorder] microphone degraded: " + codes::reason_of(message, "unavailable"));
            break;
        case VT_EVENT_STALLED:
            vt::log::warn(kTarget, "[ScreenRecorder] no samples reached the writer: " + message);
            break;
        case VT_EVENT_LOW_DISK:
            vt::log::warn(kTarget, "[ScreenRecorder] recording volume is low on space: " + message);
            break;
        default: break;
    }
}

}  // namespace

ScreenRecorder::ScreenRecorder(RecorderPlatform platform) : platform_(with_defaults(std::move(platform))) {}

// A moved-from handle has a null context, so only the handle that took over the recording stops
// the engine.
ScreenRecorder::~ScreenRecorder() {
    if (!context_) return;
    try {
        (void)stop();
    } catch (...) {
        // stop() only fails to log; the engine has been stopped either way.
    }
}

// Every check comes before the context is allocated and the engine is called, so a request refused
// by them leaves both the engine and this handle untouched.
std::optional<StartRecordingError> ScreenRecorder::start(const vt::fw::AppHandle& app, const CaptureRequest& request,
                                                         PreviewSink preview) {
    if (context_) return StartRecordingError::failed("A screen recording is already active");
    if (!platform_.screen_capture_access()) {
        return StartRecordingError{StartRecordingErrorKind::Permission, std::string(codes::kPermissionRequired)};
    }
    // The engine reads the path leniently; a replaced byte would make it write somewhere else.
    const std::string& path = request.path.native();
    if (!is_valid_utf8(path)) return StartRecordingError::failed("Recording path is not valid UTF-8");
    // The engine gets a C string, which ends at the first NUL, so the rest of such a path would be
    // lost and another file named. The microphone id is checked for the same reason.
    if (path.find('\0') != std::string::npos) return StartRecordingError::failed("Recording path contains a NUL byte");
    const char* mic = nullptr;
    if (request.mic_device_uid) {
        if (request.mic_device_uid->find('\0') != std::string::npos) {
            return StartRecordingError::failed("Mic device id contains a NUL byte");
        }
        // Points into the request, which outlives the engine call below; without a device id the
        // engine gets a null pointer.
        mic = request.mic_device_uid->c_str();
    }
    if (vt::log::enabled(vt::log::Level::Info)) {
        vt::log::info(kTarget, "[ScreenRecorder] starting native capture (" +
                                   std::string(source_kind_name(request.source.kind)) + " " +
                                   std::to_string(request.source.number) + ", " +
                                   std::string(quality_name(request.quality)) + ")");
    }
    // Held in a local until the engine accepts. Moving the pointer into the member later does not
    // move the object, so the address given to the engine stays valid; on a refusal the local
    // frees the application handle and the sink.
    auto context = std::make_unique<CallbackContext>(CallbackContext{app, std::move(preview)});
    std::int32_t status = platform_.engine->screen_recorder_start(
        context.get(), engine_value(request.source.kind), request.source.number, engine_value(request.quality),
        request.system_audio ? 1 : 0, mic, path.c_str(), event_callback, levels_callback, preview_callback);
    if (status != VT_STATUS_OK) return codes::start_error_for(status);
    context_ = std::move(context);
    return std::nullopt;
}

vt::Result<StopOutcome> ScreenRecorder::stop() {
    // Taken out of the member first, so the handle is idle whatever follows, while the object
    // itself stays alive for callbacks that arrive during the engine's stop.
    std::unique_ptr<CallbackContext> context = std::move(context_);
    if (!context) return vt::err("No screen recording is active");
    double duration = 0.0;
    std::int32_t settled = 0;
    // The engine fills three slots, read below as video frames, system audio buffers and
    // microphone buffers, in that order.
    std::uint64_t dropped[3] = {0, 0, 0};
    std::int32_t status = platform_.engine->screen_recorder_stop(&duration, &settled, dropped);
    // No callback of this recording comes after the engine's stop returned.
    context.reset();
    // A bad status is logged and passed on in the outcome, not returned as an error, so the caller
    // still gets the duration and the drop counts. The only error result is that of an idle
    // handle.
    if (status != VT_STATUS_OK)
        vt::log::warn(kTarget, "[ScreenRecorder] stop reported status " + std::to_string(status));
    if (vt::log::enabled(vt::log::Level::Info)) {
        vt::log::info(kTarget, "[ScreenRecorder] native capture stopped (" + shortest(duration) + " ms)");
    }
    return StopOutcome{duration, dropped[0], dropped[1], dropped[2], settled != 0, status};
}

void event_callback(void* context, std::int32_t code, const char* message) noexcept {
    if (!context) return;
    try {
        auto* ctx = static_cast<CallbackContext*>(context);
        std::string text = text_from_c(message);
        // Logged before it is mapped and sent, so the record does not depend on the window
        // receiving the event.
        log_event(code, text);
        if (auto event = codes::state_event_for(code, text)) {
            ctx->app.emit_to("main", "vt:screen-recording-state", event->to_json());
        }
    } catch (...) {
        // Nothing may travel back into the engine; the event is lost, the recording goes on.
    }
}

void levels_callback(void* context, std::int32_t source, const float* levels, std::intptr_t count) noexcept {
    // Levels of other sources and empty updates are dropped without a log entry.
    if (source != VT_LEVEL_SOURCE_SYSTEM_AUDIO || !context || !levels || count <= 0) return;
    try {
        auto* ctx = static_cast<CallbackContext*>(context);
        Json bands = Json::array();
        for (std::intptr_t i = 0; i < count; ++i) bands.push_back(float_as_sent(levels[i]));
        ctx->app.emit_to("main", "vt:screen-recording-levels", Json{{"source", "system"}, {"bands", std::move(bands)}});
    } catch (...) {
        // As above: a lost level update, nothing more.
    }
}

}  // namespace app_lib::screen_capture::recorder::engine_bridge
