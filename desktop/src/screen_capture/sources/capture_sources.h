#pragma once
// The capture-source listing of the source picker: every screen, then every ordinary window
// that is not minimised, has a size and a title and lies on the normal layer, each with a
// JPEG thumbnail as a data URL.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "command_spec.h"
#include "screen_capture/recorder/engine.h"
#include "vt/fw/result.h"

namespace app_lib::screen_capture::sources {

// 8-bit RGBA, rows without padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

struct MonitorSource {
    std::uint32_t display_id = 0;
    vt::Result<std::uint32_t> width = vt::err("unknown");
    vt::Result<std::uint32_t> height = vt::err("unknown");
    vt::Result<bool> primary = vt::err("unknown");
    std::function<vt::Result<RgbaImage>()> capture;
};

struct WindowSource {
    std::uint32_t number = 0;
    vt::Result<std::string> title = vt::err("unknown");  // as the program set it: any bytes
    vt::Result<std::uint32_t> width = vt::err("unknown");
    vt::Result<std::uint32_t> height = vt::err("unknown");
    vt::Result<bool> minimized = vt::err("unknown");
    std::function<vt::Result<RgbaImage>()> capture;
};

// Screens and windows with their images.
class SourceFacility {
public:
    virtual ~SourceFacility() = default;
    virtual vt::Result<std::vector<MonitorSource>> monitors() = 0;
    virtual vt::Result<std::vector<WindowSource>> windows() = 0;
};

struct CaptureSource {
    std::string id, name, source_type;
    std::optional<std::string> thumbnail;
    std::uint32_t width = 0, height = 0;
    std::optional<std::int32_t> screen_number;  // screens only
    std::optional<bool> is_primary;             // screens only
    Json to_json() const;
};

using WindowLayers = std::unordered_map<std::uint32_t, std::int32_t>;

namespace window_layers {
// The engine's window-layer callback; the context is a WindowLayers map.
void collect(void* context, std::uint32_t window_number, std::int32_t layer) noexcept;
}  // namespace window_layers

// A thumbnail's size: the image fitted into 480 x 270 keeping its shape, each side rounded
// and at least 1 (small images are enlarged). Nothing for an empty image.
std::optional<std::pair<int, int>> thumbnail_size(int width, int height);
// The image fitted into 480 x 270 as a "data:image/jpeg;base64," URL (quality 70), or nothing.
std::optional<std::string> encode_thumbnail(const RgbaImage& image);

// A window title fit for the listing: ill-formed UTF-8 replaced by U+FFFD, control characters
// dropped, at most 512 bytes (cut on a character boundary).
std::string sanitized_title(std::string_view title);

vt::Result<std::vector<CaptureSource>> list_sources(SourceFacility& facility, const recorder::CaptureEngine& engine);

// The facility of this build: the X display.
std::shared_ptr<SourceFacility> display_sources();

// The listing's managed state: where the screens and windows come from, and the engine that
// knows the window layers.
struct SourceListing {
    std::shared_ptr<SourceFacility> facility;
    const recorder::CaptureEngine* engine = nullptr;
};

Answer list_capture_sources(const AppHandle& app, Invocation& invocation);

}  // namespace app_lib::screen_capture::sources
