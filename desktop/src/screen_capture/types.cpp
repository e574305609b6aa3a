/*
 * Converts JSON into checked recording options and source ids into typed references, and turns
 * enumerations, errors, events and numbers into the names, codes and JSON that other parts use.
 * For the options, read_start_options collects pointers to five values from an object or an array,
 * and read_fields then applies the same checks to both forms, ending at the first failure with its
 * error text. Apart from constant tables nothing is shared, so the functions can be called in any
 * order.
 */
#include "screen_capture/types.h"

#include <array>
#include <charconv>
#include <limits>

namespace app_lib::screen_capture {
namespace {

constexpr std::string_view kOptionsType = "struct StartScreenRecordingOptions";
// The order is part of the array form: index i is both the element position and the field that
// read_fields expects there. The first three are required.
constexpr std::array<std::string_view, 5> kOptionKeys = {"recordingId", "sourceId", "systemAudio", "micDeviceUid",
                                                         "quality"};

// Integers and floating point are told apart here because the JSON library's type_name calls both
// "number".
std::string type_of(const Json& v) {
    if (v.is_number_unsigned() || v.is_number_integer()) return "integer";
    if (v.is_number_float()) return "floating point";
    return v.type_name();
}

vt::Error invalid_type(const Json& found, std::string_view expected, std::string_view key) {
    return vt::err("invalid type: " + type_of(found) + ", expected " + std::string(expected) + " at `" +
                   std::string(key) + "`");
}

vt::Result<std::string> read_string(const Json& v, std::string_view key) {
    if (!v.is_string()) return invalid_type(v, "a string", key);
    return v.get<std::string>();
}

vt::Result<bool> read_bool(const Json& v, std::string_view key) {
    if (!v.is_boolean()) return invalid_type(v, "a boolean", key);
    return v.get<bool>();
}

// A null is a successful result holding an empty optional, which is distinct from a failed result.
// An empty string stays a value.
vt::Result<std::optional<std::string>> read_optional_string(const Json& v, std::string_view key) {
    if (v.is_null()) return std::optional<std::string>{};
    if (!v.is_string()) return invalid_type(v, "a string or null", key);
    return std::optional<std::string>(v.get<std::string>());
}

vt::Result<RecordingQuality> quality_named(const std::string& name) {
    if (name == "smaller") return RecordingQuality::Smaller;
    if (name == "balanced") return RecordingQuality::Balanced;
    if (name == "sharper") return RecordingQuality::Sharper;
    return vt::err("unknown variant `" + name + "`, expected one of `smaller`, `balanced`, `sharper`");
}

// A text, or the object form of the enumeration: one key naming the variant, no content.
vt::Result<RecordingQuality> read_quality(const Json& v) {
    if (v.is_string()) return quality_named(v.get<std::string>());
    // {"sharper": null} reads the same as "sharper"; content other than null under the key is
    // refused.
    if (v.is_object() && v.size() == 1) {
        auto it = v.begin();
        if (!it.value().is_null()) return invalid_type(it.value(), "unit", "quality");
        return quality_named(it.key());
    }
    return invalid_type(v, "enum RecordingQuality", "quality");
}

// The five values in declaration order; an absent optional one is nullptr.
vt::Result<StartScreenRecordingOptions> read_fields(const std::array<const Json*, 5>& f) {
    StartScreenRecordingOptions out;
    // Presence is checked for all three before any type, so a missing sourceId is reported even
    // when recordingId has the wrong type.
    for (std::size_t i = 0; i < 3; ++i) {
        if (!f[i]) return vt::err("missing field `" + std::string(kOptionKeys[i]) + "`");
    }
    auto id = read_string(*f[0], kOptionKeys[0]);
    if (!id) return std::move(id).take_error();
    auto source = read_string(*f[1], kOptionKeys[1]);
    if (!source) return std::move(source).take_error();
    auto audio = read_bool(*f[2], kOptionKeys[2]);
    if (!audio) return std::move(audio).take_error();
    out.recording_id = std::move(*id);
    out.source_id = std::move(*source);
    out.system_audio = *audio;
    if (f[3]) {
        auto mic = read_optional_string(*f[3], kOptionKeys[3]);
        if (!mic) return std::move(mic).take_error();
        out.mic_device_uid = std::move(*mic);
    }
    // An absent quality keeps the default from the struct, but an explicit null arrives here as a
    // value and read_quality refuses it. The microphone accepts both.
    if (f[4]) {
        auto quality = read_quality(*f[4]);
        if (!quality) return std::move(quality).take_error();
        out.quality = *quality;
    }
    return out;
}

}  // namespace

std::string_view quality_name(RecordingQuality quality) {
    switch (quality) {
        case RecordingQuality::Smaller: return "Smaller";
        case RecordingQuality::Balanced: return "Balanced";
        case RecordingQuality::Sharper: return "Sharper";
    }
    return "Balanced";
}

std::string_view source_kind_name(SourceKind kind) { return kind == SourceKind::Display ? "Display" : "Window"; }

// The numbers are written out instead of cast from the enumeration, so reordering its members does
// not change what the engine receives. A value outside the three falls back to 1, matching
// quality_name.
std::int32_t engine_value(RecordingQuality quality) {
    switch (quality) {
        case RecordingQuality::Smaller: return 0;
        case RecordingQuality::Balanced: return 1;
        case RecordingQuality::Sharper: return 2;
    }
    return 1;
}

std::int32_t engine_value(SourceKind kind) { return kind == SourceKind::Display ? 0 : 1; }

// "window-+42" loses its prefix and one plus sign and gives window 42. "monitor-" has no digits
// left and "window-++7" still has a sign, so both give nullopt.
std::optional<SourceRef> parse_source_id(std::string_view id) {
    SourceKind kind;
    if (id.starts_with("monitor-")) {
        kind = SourceKind::Display;
        id.remove_prefix(8);
    } else if (id.starts_with("window-")) {
        kind = SourceKind::Window;
        id.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    if (id.starts_with('+')) id.remove_prefix(1);
    if (id.empty()) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : id) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps the previous value within 32 bits, so the multiplication
        // cannot overflow 64 bits however long the text is. 4294967295 passes; 4294967296 is
        // refused at its last digit.
        if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return SourceRef{kind, static_cast<std::uint32_t>(number)};
}

vt::Result<StartScreenRecordingOptions> read_start_options(const Json& value) {
    // These point into `value` and own nothing; read_fields copies what it keeps before returning.
    std::array<const Json*, 5> fields{};
    if (value.is_object()) {
        // Only the five known keys are looked up, so additional keys in the object are ignored.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            auto it = value.find(std::string(kOptionKeys[i]));
            if (it != value.end()) fields[i] = &*it;
        }
        return read_fields(fields);
    }
    if (value.is_array()) {
        // With four elements the quality slot stays nullptr and the default applies. The
        // microphone slot cannot be left out of an array; null there means none.
        if (value.size() != 4 && value.size() != 5) {
            return vt::err("invalid length " + std::to_string(value.size()) + ", expected " +
                           std::string(kOptionsType) + " with 4 or 5 elements");
        }
        for (std::size_t i = 0; i < value.size(); ++i) fields[i] = &value[i];
        return read_fields(fields);
    }
    return vt::err("invalid type: " + type_of(value) + ", expected " + std::string(kOptionsType));
}

Json StartRecordingError::to_json() const {
    std::string_view name = "failed";
    switch (kind) {
        case StartRecordingErrorKind::Permission: name = "permission"; break;
        case StartRecordingErrorKind::SourceNotFound: name = "sourceNotFound"; break;
        case StartRecordingErrorKind::LowDisk: name = "lowDisk"; break;
        case StartRecordingErrorKind::Failed: name = "failed"; break;
    }
    return Json{{"kind", name}, {"message", message}};
}

Json RecordingStateEvent::to_json() const { return Json{{"state", state}, {"reason", reason}}; }

Json AudioInputDevice::to_json() const { return Json{{"uid", uid}, {"name", name}}; }

// For 0.1f, to_chars on the float writes "0.1", and reading that text as a double gives the double
// nearest 0.1. The result starts as the plainly widened value, which remains if the text cannot be
// written.
double float_as_sent(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = value;
    if (written.ec == std::errc()) std::from_chars(text, written.ptr, result);
    return result;
}

std::uint64_t saturating_u64(double value) {
    if (!(value > 0.0)) return 0;  // also NaN
    // The literal is 2^64, which a double holds exactly; 2^64 - 1 would round up to it. Everything
    // below it fits the cast.
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

}  // namespace app_lib::screen_capture
