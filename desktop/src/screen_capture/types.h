#pragma once
// Records shared by the screen-recording commands, the capture module's host side and the
// web interface: recording options, capture-source ids, the structured start error, the
// state and level events, audio input devices.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vt/fw/answer.h"
#include "vt/fw/result.h"

namespace app_lib::screen_capture {

using vt::fw::Json;

enum class RecordingQuality { Smaller, Balanced, Sharper };
enum class SourceKind { Display, Window };

std::string_view quality_name(RecordingQuality quality);  // "Smaller", "Balanced", "Sharper"
std::string_view source_kind_name(SourceKind kind);       // "Display", "Window"
std::int32_t engine_value(RecordingQuality quality);      // 0, 1, 2
std::int32_t engine_value(SourceKind kind);               // 0, 1

// A capture source as the engine takes it: a display id or a window number.
struct SourceRef {
    SourceKind kind;
    std::uint32_t number;
};

// "monitor-<n>" or "window-<n>", n an unsigned 32-bit decimal with an optional leading "+".
std::optional<SourceRef> parse_source_id(std::string_view id);

struct StartScreenRecordingOptions {
    std::string recording_id;
    std::string source_id;
    bool system_audio = false;
    std::optional<std::string> mic_device_uid;  // none: no microphone; "": the default one
    RecordingQuality quality = RecordingQuality::Balanced;
};

// Reads the object form or the array form of 4 or 5 elements. The error is the reader's own
// text; the caller wraps it as an argument error.
vt::Result<StartScreenRecordingOptions> read_start_options(const Json& value);

enum class StartRecordingErrorKind { Permission, SourceNotFound, LowDisk, Failed };

struct StartRecordingError {
    StartRecordingErrorKind kind = StartRecordingErrorKind::Failed;
    std::string message;

    static StartRecordingError failed(std::string message) {
        return {StartRecordingErrorKind::Failed, std::move(message)};
    }
    Json to_json() const;  // {"kind": ..., "message": ...}
};

// Payload of "vt:screen-recording-state".
struct RecordingStateEvent {
    std::string state;  // "stopped", "failed", "micLost", "stalled", "lowDisk"
    std::string reason;
    Json to_json() const;
};

struct AudioInputDevice {
    std::string uid;
    std::string name;
    Json to_json() const;
};

// A float as a JSON number: the shortest decimal that reads back as the same float ("0.1"), not
// the float widened to a double ("0.10000000149011612"). Not a number stays not a number.
double float_as_sent(float value);

// Whole units of a double as an unsigned 64-bit integer, cut toward zero: NaN and negatives
// give 0, values of 2^64 or more the largest value. A plain cast would be undefined there.
std::uint64_t saturating_u64(double value);

}  // namespace app_lib::screen_capture
