// The screens and windows of the X display: RandR monitors (named by their first output, as the
// capture module names them), the window manager's client list or, without a window manager,
// the top-level windows; images read with GetImage.
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "screen_capture/sources/capture_sources.h"

namespace app_lib::screen_capture::sources {
namespace {

// XCB hands out replies as malloc'ed blocks that the caller must release with free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// One connection per listing; the captures of its records share it.
struct Display {
    xcb_connection_t* c = nullptr;
    const xcb_screen_t* screen = nullptr;
    // xcb_connect returns an object even when connecting fails, and that too must go through
    // xcb_disconnect. Because open_display stores it here before testing it, its early error
    // returns release it as well.
    ~Display() {
        if (c) xcb_disconnect(c);
    }
};

vt::Result<std::shared_ptr<Display>> open_display() {
    auto display = std::make_shared<Display>();
    int screen_number = 0;
    display->c = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(display->c)) return vt::err("cannot connect to the X display");
    auto it = xcb_setup_roots_iterator(xcb_get_setup(display->c));
    // The roots can only be walked in order, so the screen number chosen by xcb_connect is reached
    // by stepping: number 1 takes one step. If the list ends first, rem is 0 and the check below
    // reports it.
    for (int i = 0; it.rem > 0 && i < screen_number; ++i) xcb_screen_next(&it);
    if (it.rem <= 0) return vt::err("the X display has no screen");
    display->screen = it.data;
    return display;
}

// The 1 asks for an existing atom only, so looking up a name nobody has interned does not create
// it. That case and a failed request both come back as XCB_ATOM_NONE, which callers have to
// expect.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                         std::uint32_t longs) {
    // An atom that does not exist cannot name a property, so no request is sent.
    if (name == XCB_ATOM_NONE) return nullptr;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, longs), nullptr));
    // The server answers a missing property with a successful reply of type None; turning it into
    // null lets callers test for one thing.
    if (!reply || reply->type == XCB_ATOM_NONE) return nullptr;
    return reply;
}

std::vector<std::uint32_t> values32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    // The limit counts 32-bit units, so at most 4096 entries are returned and a longer list is cut
    // there.
    auto reply = property(c, window, name, type, 4096);
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, hence the division by 4. The values are copied because the
    // reply is freed on return.
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// Latin-1 (what WM_NAME holds as STRING) as UTF-8.
std::string latin1_as_utf8(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            // Each code from 80 to FF becomes two bytes, the top two bits going into the lead and
            // the low six into the continuation. E9 gives C0 | 3 = C3 and 80 | 29 = A9.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The title, read up to 4 KiB: _NET_WM_NAME (UTF-8), else WM_NAME.
vt::Result<std::string> title_of(xcb_connection_t* c, xcb_window_t window, xcb_atom_t net_name, xcb_atom_t utf8) {
    constexpr std::uint32_t kLongs = 1024;
    if (auto reply = property(c, window, net_name, utf8, kLongs); reply && reply->format == 8) {
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           std::size_t(xcb_get_property_value_length(reply.get())));
    }
    // Accepts whatever type the property has, since the bytes are treated according to the type
    // reported: STRING is converted from Latin-1, others are passed on unchanged and may be
    // ill-formed until sanitized_title repairs them.
    if (auto reply = property(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kLongs);
        reply && reply->format == 8) {
        std::string_view bytes(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               std::size_t(xcb_get_property_value_length(reply.get())));
        return reply->type == XCB_ATOM_STRING ? latin1_as_utf8(bytes) : std::string(bytes);
    }
    // No title is an empty text rather than an error; list_sources leaves such windows out.
    return std::string();
}

// A drawable's area as RGBA; 24- and 32-bit displays only.
vt::Result<RgbaImage> grab(const std::shared_ptr<Display>& display, xcb_drawable_t drawable, int x, int y, int width,
                           int height) {
    // The casts to 16 bits below lose nothing for the callers here, whose positions and sizes all
    // come from 16-bit protocol fields.
    if (width <= 0 || height <= 0) return vt::err("the area is empty");
    xcb_connection_t* c = display->c;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(x), std::int16_t(y),
                                          std::uint16_t(width), std::uint16_t(height), ~0u),
                            &error));
    // The server refuses, for example, a window that is not viewable. The error block belongs to
    // the caller and must be freed; the listing then goes on without this thumbnail.
    if (error) {
        std::free(error);
        return vt::err("the image could not be read");
    }
    const std::size_t pixels = std::size_t(width) * height;
    // Depth alone does not tell how pixels are stored, as depth 24 may also be packed into 3
    // bytes. The length check ensures 4 bytes for each pixel, so 1920 x 1080 needs 8,294,400, and
    // keeps the loop below inside the reply.
    if (!reply || (reply->depth != 24 && reply->depth != 32) ||
        std::size_t(xcb_get_image_data_length(reply.get())) < pixels * 4)
        return vt::err("the image is not 32 bits a pixel");
    const std::uint8_t* bgrx = xcb_get_image_data(reply.get());
    RgbaImage image{width, height, std::vector<std::uint8_t>(pixels * 4)};
    // Bytes arrive as blue, green, red and a fourth that is ignored. Opaque alpha is written
    // instead, because at depth 24 that byte carries no defined value.
    for (std::size_t i = 0; i < pixels; ++i) {
        image.pixels[i * 4 + 0] = bgrx[i * 4 + 2];
        image.pixels[i * 4 + 1] = bgrx[i * 4 + 1];
        image.pixels[i * 4 + 2] = bgrx[i * 4 + 0];
        image.pixels[i * 4 + 3] = 0xFF;
    }
    return image;
}

// Each query opens its own connection and fills in sizes, titles and states at once, but leaves
// images to the capture functions. Those functions hold the Display by shared pointer, so the
// connection stays open after the query returns and closes when the last record using it is gone.
// Individual requests that fail are mostly tolerated, so both queries test the connection at the
// end to tell a few missing answers from a lost display.
class X11Sources final : public SourceFacility {
public:
    vt::Result<std::vector<MonitorSource>> monitors() override {
        auto opened = open_display();
        if (!opened) return std::move(opened).take_error();
        std::shared_ptr<Display> display = *opened;
        xcb_connection_t* c = display->c;
        const xcb_window_t root = display->screen->root;
        std::vector<MonitorSource> out;
        Reply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        // GetMonitors arrived in RandR 1.5. A server that answers 1.4 skips this block and is
        // listed as one whole screen further down.
        if (version && (version->major_version > 1 || version->minor_version >= 5)) {
            Reply<xcb_randr_get_monitors_reply_t> monitors(
                xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
            std::uint32_t index = 0;
            // Without a reply the iterator is zero-initialised and the loop does not run, leaving
            // the list empty for the fallback below.
            for (auto it = monitors ? xcb_randr_get_monitors_monitors_iterator(monitors.get())
                                    : xcb_randr_monitor_info_iterator_t{};
                 monitors && it.rem > 0; xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                ++index;
                MonitorSource source;
                // The index counts from 1 and stands in only for a monitor that has no outputs.
                source.display_id = m->nOutput > 0 ? xcb_randr_monitor_info_outputs(m)[0] : index;
                source.width = std::uint32_t(m->width);
                source.height = std::uint32_t(m->height);
                source.primary = m->primary != 0;
                const int x = m->x, y = m->y, w = m->width, h = m->height;
                // The area is read from the root window at the monitor's own offset, so it shows
                // whatever is on that part of the desktop.
                source.capture = [display, root, x, y, w, h] { return grab(display, root, x, y, w, h); };
                out.push_back(std::move(source));
            }
        }
        // A display that marks no monitor primary (Xvfb, many single-screen set-ups) has its
        // first one as the primary, as the desktop toolkits treat it.
        bool any_primary = false;
        // An existing primary must be looked for across the whole list first, or a display whose
        // second monitor is primary would end up with two.
        for (const MonitorSource& m : out) any_primary = any_primary || m.primary.value_or(false);
        if (!out.empty() && !any_primary) out.front().primary = true;
        if (out.empty()) {
            // No RandR monitors: the whole screen is the one display, named by its root window.
            MonitorSource source;
            source.display_id = root;
            // These sizes come from the connection's setup data and need no further request.
            const int w = display->screen->width_in_pixels, h = display->screen->height_in_pixels;
            source.width = std::uint32_t(w);
            source.height = std::uint32_t(h);
            source.primary = true;
            source.capture = [display, root, w, h] { return grab(display, root, 0, 0, w, h); };
            out.push_back(std::move(source));
        }
        // Needed even though the list is never empty here: on a dead connection the requests yield
        // null and the fallback would still produce a plausible screen.
        if (xcb_connection_has_error(c)) return vt::err("the connection to the X display was lost");
        return out;
    }

    vt::Result<std::vector<WindowSource>> windows() override {
        auto opened = open_display();
        if (!opened) return std::move(opened).take_error();
        std::shared_ptr<Display> display = *opened;
        xcb_connection_t* c = display->c;
        const xcb_window_t root = display->screen->root;
        std::vector<std::uint32_t> numbers = values32(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        // An absent, unreadable or empty client list all lead here. The root's children are then
        // taken as the windows, and those that are not mapped are marked minimised further down.
        if (numbers.empty()) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
            if (!tree) return vt::err("the window tree could not be read");
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            numbers.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
        // Looked up once before the loop, since atoms are the same for all windows and each lookup
        // is a round trip to the server.
        const xcb_atom_t net_name = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
        const xcb_atom_t wm_state = atom(c, "WM_STATE"), net_state = atom(c, "_NET_WM_STATE");
        const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
        std::vector<WindowSource> out;
        for (std::uint32_t number : numbers) {
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, number), nullptr));
            // A window may have been closed since the list was read, and then has no attributes.
            // Input-only windows have no pixels to capture.
            if (!attributes || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
            WindowSource source;
            source.number = number;
            // If the geometry cannot be read, width and height keep their initial error and
            // list_sources drops the window.
            if (Reply<xcb_get_geometry_reply_t> geometry(
                    xcb_get_geometry_reply(c, xcb_get_geometry(c, number), nullptr));
                geometry) {
                source.width = std::uint32_t(geometry->width);
                source.height = std::uint32_t(geometry->height);
                const int w = geometry->width, h = geometry->height;
                // Coordinates are relative to the window itself, hence 0, 0. The size is the one
                // seen now, so a window that shrinks before the capture may make the read fail,
                // costing it the thumbnail.
                source.capture = [display, number, w, h] { return grab(display, number, 0, 0, w, h); };
            }
            source.title = title_of(c, number, net_name, utf8);
            // Iconic in WM_STATE, or hidden in _NET_WM_STATE; without a window manager, unmapped.
            const std::vector<std::uint32_t> state = values32(c, number, wm_state, wm_state);
            bool minimized = false;
            // WM_STATE takes precedence when present, so an unmapped window whose state is not 3
            // is not minimised on that ground. The map state decides only in its absence.
            if (!state.empty()) {
                minimized = state[0] == 3;
            } else {
                minimized = attributes->map_state != XCB_MAP_STATE_VIEWABLE;
            }
            // This pass can only add the minimised mark, never remove it. The test against
            // XCB_ATOM_NONE keeps an atom that was not found from matching a zero entry.
            for (std::uint32_t s : values32(c, number, net_state, XCB_ATOM_ATOM))
                if (hidden != XCB_ATOM_NONE && s == hidden) minimized = true;
            source.minimized = minimized;
            out.push_back(std::move(source));
        }
        if (xcb_connection_has_error(c)) return vt::err("the connection to the X display was lost");
        return out;
    }
};

}  // namespace

// Creating the facility does not touch the display; a connection failure shows up as an error of
// the first query.
std::shared_ptr<SourceFacility> display_sources() { return std::make_shared<X11Sources>(); }

}  // namespace app_lib::screen_capture::sources
