/*
 * Builds the list of screens and windows that can be captured and answers it as JSON. list_sources
 * asks the facility for monitors first and windows second, filters the windows, and calls a
 * record's capture function only once that record has passed its checks. Each image is scaled to
 * RGB, compressed to JPEG and wrapped as a base64 data URL. A failed image costs only the
 * thumbnail, while a failed monitor or window query fails the whole listing.
 */
#include "screen_capture/sources/capture_sources.h"

#include <sodium.h>
#include <turbojpeg.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

#include "screen_capture/recorder/utf8.h"

namespace app_lib::screen_capture::sources {
namespace {

constexpr int kThumbnailWidth = 480;
constexpr int kThumbnailHeight = 270;
constexpr int kThumbnailQuality = 70;
constexpr std::size_t kTitleLimit = 512;

// The encoded length from libsodium includes a terminating NUL, which the string must have room
// for during the call and then loses. Four bytes need 9 places, 8 characters and the NUL, and the
// result has size 8.
std::string base64(const std::uint8_t* bytes, std::size_t length) {
    std::string text(sodium_base64_encoded_len(length, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating NUL
    return text;
}

// The size of the UTF-8 sequence that starts with `lead` (the text is already well-formed).
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

// Works on a whole sequence, since a byte such as 9F is a control only after C2 and may be an
// ordinary continuation byte elsewhere. U+00A0, which is C2 A0, is kept.
bool is_control(std::string_view text, std::size_t at, std::size_t length) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (length == 1) return c < 0x20 || c == 0x7F;
    // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F.
    return length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

}  // namespace

// The thumbnail key is present even without an image, as null, whereas screenNumber and isPrimary
// are left out when unset, as they are for windows.
Json CaptureSource::to_json() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name;
    out["sourceType"] = source_type;
    out["thumbnail"] = thumbnail ? Json(*thumbnail) : Json(nullptr);
    out["width"] = width;
    out["height"] = height;
    if (screen_number) out["screenNumber"] = *screen_number;
    if (is_primary) out["isPrimary"] = *is_primary;
    return out;
}

// Being noexcept, this must catch what the map insertion can throw, or the process would
// terminate. A window reported twice keeps the later layer.
void window_layers::collect(void* context, std::uint32_t window_number, std::int32_t layer) noexcept {
    if (!context) return;
    try {
        (*static_cast<WindowLayers*>(context))[window_number] = layer;
    } catch (...) {
        // Out of memory: the window is treated as one the system list did not mention.
    }
}

std::optional<std::pair<int, int>> thumbnail_size(int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    // The smaller ratio wins so that both sides fit: 1000 x 1000 gives min(0.48, 0.27) and becomes
    // 270 x 270. For 10000 x 10 the factor is 0.048, the height rounds to 0, and the minimum lifts
    // it to 1.
    const double factor = std::min(double(kThumbnailWidth) / width, double(kThumbnailHeight) / height);
    const auto side = [factor](int length) { return std::max(1, int(std::lround(length * factor))); };
    return std::make_pair(side(width), side(height));
}

std::optional<std::string> encode_thumbnail(const RgbaImage& image) {
    const auto size = thumbnail_size(image.width, image.height);
    // The scaler reads height rows of width * 4 bytes, so a shorter buffer is refused before it
    // gets there. The products are formed in size_t to avoid int overflow.
    if (!size || image.pixels.size() < std::size_t(image.width) * image.height * 4) return std::nullopt;
    const auto [width, height] = *size;
    SwsContext* scaler = sws_getContext(image.width, image.height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_RGB24,
                                        SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return std::nullopt;
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    const std::uint8_t* src[1] = {image.pixels.data()};
    const int src_stride[1] = {image.width * 4};
    std::uint8_t* dst[1] = {rgb.data()};
    const int dst_stride[1] = {width * 3};
    const int rows = sws_scale(scaler, src, src_stride, 0, image.height, dst, dst_stride);
    sws_freeContext(scaler);
    if (rows <= 0) return std::nullopt;

    tjhandle compressor = tjInitCompress();
    if (!compressor) return std::nullopt;
    unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    std::optional<std::string> url;
    // With a null buffer and no TJFLAG_NOREALLOC, TurboJPEG allocates the output itself, so it has
    // to be released with tjFree. The pitch of 0 means rows without padding, which matches the
    // stride given to the scaler.
    if (tjCompress2(compressor, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &length, TJSAMP_420, kThumbnailQuality,
                    TJFLAG_FASTDCT) == 0 &&
        jpeg && length > 0) {
        url = "data:image/jpeg;base64," + base64(jpeg, length);
    }
    tjFree(jpeg);
    tjDestroy(compressor);
    return url;
}

std::string sanitized_title(std::string_view title) {
    const std::string text = recorder::lossy_utf8(title);
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
        if (!is_control(text, at, length)) {
            // The first character that does not fit ends the title, even if a shorter one follows:
            // with 511 bytes written, a two-byte character stops the loop and the result stays at
            // 511. Dropped controls do not count towards the limit.
            if (out.size() + length > kTitleLimit) break;
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

vt::Result<std::vector<CaptureSource>> list_sources(SourceFacility& facility, const recorder::CaptureEngine& engine) {
    // X11 has no capture permission to ask for: the listing goes straight to the display.
    auto monitors = facility.monitors();
    if (!monitors) return vt::err("Failed to list monitors: " + monitors.error());
    std::vector<CaptureSource> out;
    std::int32_t n = 0;
    for (MonitorSource& monitor : *monitors) {
        ++n;
        // Unlike a window, a monitor of unknown size is not skipped but ends the listing with its
        // error.
        if (!monitor.width) return vt::err(monitor.width.error());
        if (!monitor.height) return vt::err(monitor.height.error());
        const bool primary = monitor.primary.value_or(false);
        CaptureSource source;
        source.id = "monitor-" + std::to_string(monitor.display_id);
        source.name = "Screen " + std::to_string(n) + (primary ? " (Primary)" : "");
        source.source_type = "screen";
        source.width = *monitor.width;
        source.height = *monitor.height;
        source.screen_number = n;
        source.is_primary = primary;
        if (monitor.capture) {
            if (auto image = monitor.capture()) source.thumbnail = encode_thumbnail(*image);
        }
        out.push_back(std::move(source));
    }
    auto windows = facility.windows();
    if (!windows) return vt::err("Failed to list windows: " + windows.error());
    WindowLayers layers;
    // The map is read straight after this call, so the engine's callbacks must have run by the
    // time it returns.
    engine.list_window_layers(&layers, window_layers::collect);
    for (WindowSource& window : *windows) {
        // An unknown state counts as minimised: the window is left out unless the facility
        // positively said it is not.
        if (!window.minimized || *window.minimized) continue;
        if (!window.width || *window.width == 0) continue;
        if (!window.height || *window.height == 0) continue;
        if (!window.title) continue;
        std::string title = sanitized_title(*window.title);
        // Tested after cleaning, so a title made up of control characters alone is dropped too.
        if (title.empty()) continue;
        const auto layer = layers.find(window.number);
        // A window absent from the map is kept; only a reported layer other than 0 excludes it.
        if (layer != layers.end() && layer->second != 0) continue;
        CaptureSource source;
        source.id = "window-" + std::to_string(window.number);
        source.name = std::move(title);
        source.source_type = "window";
        source.width = *window.width;
        source.height = *window.height;
        if (window.capture) {
            if (auto image = window.capture()) source.thumbnail = encode_thumbnail(*image);
        }
        out.push_back(std::move(source));
    }
    return out;
}

Answer list_capture_sources(const AppHandle& app, Invocation&) {
    auto listing = app.state<SourceListing>();
    auto listed = list_sources(*listing->facility, *listing->engine);
    if (!listed) return Answer::failure(listed.error());
    Json out = Json::array();
    for (const CaptureSource& source : *listed) out.push_back(source.to_json());
    return Answer::value(std::move(out));
}

}  // namespace app_lib::screen_capture::sources
