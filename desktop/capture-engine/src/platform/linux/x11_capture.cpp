#include "platform/linux/x11_capture.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/frame_pacer.h"
#include "platform/linux/pulse_monitor.h"
#include "platform/linux/scaler.h"

namespace vt::capture {
namespace {

constexpr const char* kX11ErrorDomain = "VtX11";

PlatformError x11Error(int64_t code, const std::string& what) { return PlatformError{kX11ErrorDomain, code, what}; }

PlatformError systemStopped(const std::string& what) {
    return PlatformError{kCaptureStreamErrorDomain, kCaptureStreamSystemStopped, what};
}

template <class T>
struct Reply {
    T* p = nullptr;
    explicit Reply(T* reply) : p(reply) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;

    std::optional<PlatformError> open() {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        if (const int error = xcb_connection_has_error(c)) {
            return x11Error(error, "cannot connect to the X display");
        }
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; it.rem > 0 && i < screenNumber; ++i) xcb_screen_next(&it);
        if (it.rem <= 0) return x11Error(-1, "the X display has no screen");
        screen = it.data;
        return std::nullopt;
    }
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
    bool broken() const { return xcb_connection_has_error(c) != 0; }
};

std::vector<CaptureDisplay> monitorsOf(Connection& x) {
    std::vector<CaptureDisplay> displays;
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(x.c, xcb_randr_query_version(x.c, 1, 5), nullptr));
    if (version && (version->major_version > 1 || version->minor_version >= 5)) {
        Reply<xcb_randr_get_monitors_reply_t> monitors(
            xcb_randr_get_monitors_reply(x.c, xcb_randr_get_monitors(x.c, x.screen->root, 1), nullptr));
        if (monitors) {
            uint32_t index = 0;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.p); it.rem > 0;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                ++index;
                // The first output names a monitor for as long as it is connected.
                const uint32_t id = m->nOutput > 0 ? xcb_randr_monitor_info_outputs(m)[0] : index;
                CaptureDisplay d;
                d.displayId = id;
                d.width = m->width;
                d.height = m->height;
                d.frame = Rect{double(m->x), double(m->y), double(m->width), double(m->height)};
                d.mode = DisplayMode{double(m->width), double(m->width)};  // X11 has no points: one pixel each
                displays.push_back(d);
            }
        }
    }
    if (displays.empty()) {
        // No RandR monitors: the whole screen is the one display, named by its root window.
        CaptureDisplay d;
        d.displayId = x.screen->root;
        d.width = x.screen->width_in_pixels;
        d.height = x.screen->height_in_pixels;
        d.frame = Rect{0, 0, d.width, d.height};
        d.mode = DisplayMode{d.width, d.width};
        displays.push_back(d);
    }
    return displays;
}

// The windows a window manager lists as its clients: under a manager they sit inside its frames,
// not directly under the root, and they are the ids the source listing hands out.
std::vector<xcb_window_t> managedClientsOf(Connection& x) {
    static const char name[] = "_NET_CLIENT_LIST";
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(x.c, xcb_intern_atom(x.c, 1, uint16_t(sizeof name - 1), name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return {};
    Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        x.c, xcb_get_property(x.c, 0, x.screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1u << 16), nullptr));
    if (!list || list->format != 32 || list->type != XCB_ATOM_WINDOW) return {};
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.p));
    return {ids, ids + xcb_get_property_value_length(list.p) / 4};
}

std::vector<CaptureWindow> topLevelWindowsOf(Connection& x) {
    std::vector<CaptureWindow> windows;
    std::vector<xcb_window_t> ids;
    if (Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.screen->root), nullptr)}) {
        const xcb_window_t* children = xcb_query_tree_children(tree.p);
        ids.assign(children, children + xcb_query_tree_children_length(tree.p));
    }
    for (xcb_window_t client : managedClientsOf(x)) {
        if (std::find(ids.begin(), ids.end(), client) == ids.end()) ids.push_back(client);
    }
    const size_t count = ids.size();
    std::vector<xcb_get_window_attributes_cookie_t> attributes(count);
    std::vector<xcb_get_geometry_cookie_t> geometry(count);
    std::vector<xcb_translate_coordinates_cookie_t> origin(count);
    for (size_t i = 0; i < count; ++i) {
        attributes[i] = xcb_get_window_attributes(x.c, ids[i]);
        geometry[i] = xcb_get_geometry(x.c, ids[i]);
        origin[i] = xcb_translate_coordinates(x.c, ids[i], x.screen->root, 0, 0);
    }
    for (size_t i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(x.c, attributes[i], nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(x.c, geometry[i], nullptr));
        Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(x.c, origin[i], nullptr));
        if (!a || !g || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || a->override_redirect) continue;
        CaptureWindow w;
        w.windowId = ids[i];
        // A client inside a frame has its geometry relative to the frame: the frame is in root terms.
        const double left = at ? at->dst_x : g->x, top = at ? at->dst_y : g->y;
        w.frame = Rect{left, top, double(g->width), double(g->height)};
        w.onScreen = a->map_state == XCB_MAP_STATE_VIEWABLE;
        windows.push_back(w);
    }
    return windows;
}

bool extensionPresent(xcb_connection_t* c, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
    return data != nullptr && data->present;
}

// One shared-memory segment the server writes frames into.
struct ShmSegment {
    xcb_connection_t* c = nullptr;
    xcb_shm_seg_t seg = 0;
    uint8_t* data = nullptr;
    size_t size = 0;

    bool create(xcb_connection_t* connection, size_t bytes) {
        release();
        c = connection;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return false;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        seg = xcb_generate_id(c);
        xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0));
        // Marked for removal now: it goes when both sides have let go, even after a crash.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(address);
            seg = 0;
            return false;
        }
        data = static_cast<uint8_t*>(address);
        size = bytes;
        return true;
    }
    void release() {
        if (data) {
            if (c && !xcb_connection_has_error(c)) xcb_shm_detach(c, seg);
            shmdt(data);
        }
        data = nullptr;
        size = 0;
    }
    ~ShmSegment() { release(); }
};

struct Output {
    std::shared_ptr<SerialQueue> queue;
    SampleHandler handler;
};

// Everything a stream's capture thread uses; shared with the thread so that a
// stream released on that very thread leaves it nothing dangling.
struct StreamState {
    ContentFilter filter;
    StreamConfiguration configuration;
    std::weak_ptr<CaptureStreamDelegate> delegate;
    std::shared_ptr<Clock> clock;

    std::mutex mutex;
    std::optional<Output> video, audio;
    std::vector<StreamCompletion> stopCompletions;
    bool started = false, finished = false;
    std::optional<PlatformError> audioFailure;

    std::atomic<bool> stopping{false};
    std::shared_ptr<std::atomic<int>> framesInFlight = std::make_shared<std::atomic<int>>(0);
    int wakeFd = -1;

    StreamState() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~StreamState() {
        if (wakeFd >= 0) close(wakeFd);
    }
    void wake() {
        const uint64_t one = 1;
        if (wakeFd >= 0) (void)!write(wakeFd, &one, sizeof one);
    }

    void deliver(StreamOutputType type, MediaSample sample) {
        std::optional<Output> output;
        {
            std::lock_guard<std::mutex> lock(mutex);
            output = type == StreamOutputType::Screen ? video : audio;
        }
        if (!output || stopping.load()) return;
        SampleHandler handler = output->handler;
        if (type == StreamOutputType::Screen) {
            ++*framesInFlight;
            output->queue->async([inFlight = framesInFlight, handler, sample = std::move(sample)] {
                handler(sample);
                --*inFlight;
            });
        } else {
            output->queue->async([handler, sample = std::move(sample)] { handler(sample); });
        }
    }
};

// Frames handed out and given back when their last holder lets go, so the capture thread reuses
// them instead of clearing fresh memory for every frame.
class FramePool {
public:
    std::shared_ptr<PixelBuffer> take(int width, int height) {
        std::unique_ptr<PixelBuffer> frame;
        {
            std::lock_guard<std::mutex> lock(shelf_->mutex);
            while (!frame && !shelf_->frames.empty()) {
                if (shelf_->frames.back()->width == width && shelf_->frames.back()->height == height)
                    frame = std::move(shelf_->frames.back());
                shelf_->frames.pop_back();  // one of another size is let go
            }
        }
        if (!frame) frame = std::make_unique<PixelBuffer>(std::move(*PixelBuffer::makeNv12(width, height)));
        return std::shared_ptr<PixelBuffer>(frame.release(), [shelf = shelf_](PixelBuffer* returned) {
            std::unique_ptr<PixelBuffer> owned(returned);
            std::lock_guard<std::mutex> lock(shelf->mutex);
            if (shelf->frames.size() < kKept) shelf->frames.push_back(std::move(owned));
        });
    }

private:
    static constexpr size_t kKept = 12;
    struct Shelf {
        std::mutex mutex;
        std::vector<std::unique_ptr<PixelBuffer>> frames;
    };
    std::shared_ptr<Shelf> shelf_ = std::make_shared<Shelf>();
};

// The capture thread's X11 side: what it reads from and how it turns it into frames.
class FrameGrabber {
public:
    FrameGrabber(StreamState& state) : state_(state) {}
    ~FrameGrabber() {
        if (x_.c && !x_.broken()) {
            if (pixmap_) xcb_free_pixmap(x_.c, pixmap_);
            if (damage_) xcb_damage_destroy(x_.c, damage_);
            xcb_flush(x_.c);
        }
    }

    std::optional<PlatformError> open() {
        if (auto error = x_.open()) return error;
        xcb_prefetch_extension_data(x_.c, &xcb_shm_id);
        xcb_prefetch_extension_data(x_.c, &xcb_damage_id);
        xcb_prefetch_extension_data(x_.c, &xcb_xfixes_id);
        xcb_prefetch_extension_data(x_.c, &xcb_composite_id);
        if (!extensionPresent(x_.c, &xcb_damage_id)) return x11Error(-2, "the X server has no DAMAGE extension");
        Reply<xcb_damage_query_version_reply_t> damage(
            xcb_damage_query_version_reply(x_.c, xcb_damage_query_version(x_.c, 1, 1), nullptr));
        if (!damage) return x11Error(-2, "the X server has no DAMAGE extension");
        damageEvent_ = xcb_get_extension_data(x_.c, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
        if (extensionPresent(x_.c, &xcb_xfixes_id)) {
            Reply<xcb_xfixes_query_version_reply_t> xfixes(
                xcb_xfixes_query_version_reply(x_.c, xcb_xfixes_query_version(x_.c, 4, 0), nullptr));
            hasCursor_ = xfixes && state_.configuration.showsCursor;
        }
        useShm_ = extensionPresent(x_.c, &xcb_shm_id);
        if (!pixelFormatSupported()) return x11Error(-3, "the X display's pixel format is not 32 bits per pixel");

        const ContentFilter& filter = state_.filter;
        if (filter.kind == ContentFilter::Kind::Display) {
            bool found = false;
            for (const CaptureDisplay& d : monitorsOf(x_)) {
                if (d.displayId != filter.id) continue;
                area_ = Area{int(d.frame.x), int(d.frame.y), int(d.frame.width), int(d.frame.height)};
                found = true;
                break;
            }
            if (!found) return systemStopped("the display is no longer connected");
            drawable_ = x_.screen->root;
            damage_ = xcb_generate_id(x_.c);
            xcb_damage_create(x_.c, damage_, drawable_, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
            viewable_ = true;
        } else {
            if (!extensionPresent(x_.c, &xcb_composite_id))
                return x11Error(-2, "the X server has no Composite extension");
            Reply<xcb_composite_query_version_reply_t> composite(
                xcb_composite_query_version_reply(x_.c, xcb_composite_query_version(x_.c, 0, 4), nullptr));
            if (!composite) return x11Error(-2, "the X server has no Composite extension");
            window_ = filter.id;
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            if (xcb_generic_error_t* error = xcb_request_check(
                    x_.c, xcb_change_window_attributes_checked(x_.c, window_, XCB_CW_EVENT_MASK, &mask))) {
                std::free(error);
                return systemStopped("the window was closed");
            }
            // Automatic redirection keeps the window's own content in an
            // off-screen pixmap, also where other windows cover it.
            xcb_composite_redirect_window(x_.c, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            damage_ = xcb_generate_id(x_.c);
            xcb_damage_create(x_.c, damage_, window_, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
            if (!refreshWindow()) return systemStopped("the window was closed");
        }
        xcb_flush(x_.c);
        dirty_ = true;  // the first frame shows what is there now
        markAllRows();
        return std::nullopt;
    }

    int fd() const { return xcb_get_file_descriptor(x_.c); }
    bool broken() const { return x_.broken(); }
    std::optional<PlatformError> windowGone() const { return windowGone_; }

    // Reads what the server sent; marks the frame dirty when the content changed.
    void handleEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_.c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == damageEvent_) {
                auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                xcb_damage_subtract(x_.c, damage_, XCB_NONE, XCB_NONE);
                if (intersects(notify->area)) {
                    dirty_ = true;
                    // A window's damage may come from its children: the whole of it is read again.
                    if (window_) {
                        markAllRows();
                    } else {
                        markRows(notify->area.y - area_.y, notify->area.height);
                    }
                }
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                if (!refreshWindow()) windowGone_ = systemStopped("the window was closed");
                dirty_ = true;
                markAllRows();
            } else if (type == XCB_DESTROY_NOTIFY) {
                windowGone_ = systemStopped("the window was closed");
            } else if (type == XCB_UNMAP_NOTIFY) {
                viewable_ = false;
            } else if (type == XCB_MAP_NOTIFY) {
                if (!refreshWindow()) windowGone_ = systemStopped("the window was closed");
                dirty_ = true;
                markAllRows();
            }
            std::free(event);
        }
        xcb_flush(x_.c);
    }

    // A moved or reshaped cursor is a change too.
    void checkCursor() {
        if (!hasCursor_) return;
        Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
            xcb_xfixes_get_cursor_image_reply(x_.c, xcb_xfixes_get_cursor_image(x_.c), nullptr));
        if (!cursor) return;
        const int x = cursor->x - cursor->xhot, y = cursor->y - cursor->yhot;
        if (x != cursorX_ || y != cursorY_ || cursor->cursor_serial != cursorSerial_) {
            const bool wasInside = cursorInside();
            // Where the cursor was is read again without it.
            if (wasInside) markRows(cursorY_ - area_.y, cursorHeight_);
            cursorX_ = x;
            cursorY_ = y;
            cursorSerial_ = cursor->cursor_serial;
            cursorWidth_ = cursor->width;
            cursorHeight_ = cursor->height;
            const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.p);
            cursorImage_.assign(pixels, pixels + size_t(cursor->width) * cursor->height);
            if (cursorInside()) markRows(cursorY_ - area_.y, cursorHeight_);
            if (wasInside || cursorInside()) dirty_ = true;
        }
    }

    bool dirty() const { return dirty_ && viewable_; }

    // One frame of the current content at the configured size, or nothing.
    std::shared_ptr<PixelBuffer> grab() {
        const int width = area_.width, height = area_.height;
        if (width <= 0 || height <= 0) return nullptr;
        const size_t bytes = size_t(width) * height * 4;
        if (useShm_ && (shm_.size >= bytes || shm_.create(x_.c, bytes))) {
            if (width == state_.configuration.width && height == state_.configuration.height) {
                return grabChangedRows(width, height);
            }
            dirty_ = false;
            markAllRows();  // a later frame at the configured size starts afresh
            if (!readRows(0, height, width)) return nullptr;
            if (hasCursor_) drawCursor(shm_.data, width, height);
            return convert(shm_.data, width, height);
        }
        dirty_ = false;
        useShm_ = false;
        const xcb_drawable_t source = window_ ? pixmap_ : drawable_;
        const int sx = window_ ? 0 : area_.x, sy = window_ ? 0 : area_.y;
        Reply<xcb_get_image_reply_t> plain(
            xcb_get_image_reply(x_.c,
                                xcb_get_image(x_.c, XCB_IMAGE_FORMAT_Z_PIXMAP, source, int16_t(sx), int16_t(sy),
                                              uint16_t(width), uint16_t(height), ~0u),
                                nullptr));
        if (!plain || size_t(xcb_get_image_data_length(plain.p)) < bytes) return nullptr;
        uint8_t* pixels = xcb_get_image_data(plain.p);
        if (hasCursor_) drawCursor(pixels, width, height);
        return convert(pixels, width, height);
    }

private:
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // The picture is kept, read and converted in bands of rows; only the bands that changed since
    // the last frame are read from the server and converted again, the rest is the last frame's.
    static constexpr int kBandRows = 16;  // even, so each band holds whole chroma rows

    void markRows(int top, int count) {
        const int first = std::max(0, top), end = std::min(area_.height, top + count);
        if (first >= end) return;
        if (int(staleBands_.size()) != (area_.height + kBandRows - 1) / kBandRows) {
            markAllRows();
            return;
        }
        for (int band = first / kBandRows; band <= (end - 1) / kBandRows; ++band) staleBands_[size_t(band)] = 1;
    }
    void markAllRows() { staleBands_.assign(size_t(std::max(0, (area_.height + kBandRows - 1) / kBandRows)), 1); }
    bool rowIsStale(int row) const { return staleBands_[size_t(row / kBandRows)] != 0; }

    // Asks the server for rows [top, top + count) into the same rows of the segment.
    xcb_shm_get_image_cookie_t requestRows(int top, int count, int width) {
        const xcb_drawable_t source = window_ ? pixmap_ : drawable_;
        const int sx = window_ ? 0 : area_.x, sy = (window_ ? 0 : area_.y) + top;
        return xcb_shm_get_image(x_.c, source, int16_t(sx), int16_t(sy), uint16_t(width), uint16_t(count), ~0u,
                                 XCB_IMAGE_FORMAT_Z_PIXMAP, shm_.seg, uint32_t(size_t(top) * width * 4));
    }
    bool readRows(int top, int count, int width) {
        return Reply<xcb_shm_get_image_reply_t>(xcb_shm_get_image_reply(x_.c, requestRows(top, count, width), nullptr))
                   .p != nullptr;
    }

    std::shared_ptr<PixelBuffer> grabChangedRows(int width, int height) {
        const int bands = (height + kBandRows - 1) / kBandRows;
        if (int(staleBands_.size()) != bands || !current_ || current_->width != width || current_->height != height) {
            markAllRows();
        }
        // One request per run of changed bands, all sent before the first answer is read.
        std::vector<xcb_shm_get_image_cookie_t> requests;
        for (int band = 0; band < bands;) {
            if (!staleBands_[size_t(band)]) {
                ++band;
                continue;
            }
            int end = band;
            while (end < bands && staleBands_[size_t(end)]) ++end;
            const int top = band * kBandRows;
            requests.push_back(requestRows(top, std::min(height, end * kBandRows) - top, width));
            band = end;
        }
        bool complete = true;
        for (auto request : requests) {
            complete = Reply<xcb_shm_get_image_reply_t>(xcb_shm_get_image_reply(x_.c, request, nullptr)).p != nullptr &&
                       complete;
        }
        if (!complete) return nullptr;  // the bands stay marked for the next try
        dirty_ = false;
        // Rows read just now hold no cursor; the others still show it where it was drawn.
        if (hasCursor_) drawCursor(shm_.data, width, height, true);
        auto frame = frames_.take(width, height);
        if (current_) std::memcpy(frame->bytes.data(), current_->bytes.data(), frame->bytes.size());
        for (int band = 0; band < bands; ++band) {
            if (!staleBands_[size_t(band)]) continue;
            const int top = band * kBandRows, rows = std::min(kBandRows, height - top);
            // Full bands share one converter, the shorter last band has its own.
            SwsContext* scaler = bandScalers_[rows == kBandRows ? 0 : 1].get(width, rows, AV_PIX_FMT_BGR0, width, rows,
                                                                             AV_PIX_FMT_NV12, SWS_BILINEAR);
            if (!scaler) return nullptr;
            const uint8_t* src[1] = {shm_.data + size_t(top) * width * 4};
            const int srcStride[1] = {width * 4};
            uint8_t* dst[2] = {frame->bytes.data() + frame->planeOffsets[0] + size_t(top) * frame->strides[0],
                               frame->bytes.data() + frame->planeOffsets[1] + size_t(top / 2) * frame->strides[1]};
            const int dstStride[2] = {frame->strides[0], frame->strides[1]};
            sws_scale(scaler, src, srcStride, 0, rows, dst, dstStride);
        }
        std::fill(staleBands_.begin(), staleBands_.end(), 0);
        current_ = frame;
        return frame;
    }

    bool pixelFormatSupported() const {
        const xcb_setup_t* setup = xcb_get_setup(x_.c);
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
            if (it.data->depth == x_.screen->root_depth) return it.data->bits_per_pixel == 32;
        }
        return false;
    }

    // The window's size, place and content pixmap, anew after it changed.
    bool refreshWindow() {
        if (!window_) return true;
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x_.c, xcb_get_window_attributes(x_.c, window_), nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x_.c, xcb_get_geometry(x_.c, window_), nullptr));
        if (!attributes || !geometry) return false;
        Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
            x_.c, xcb_translate_coordinates(x_.c, window_, x_.screen->root, 0, 0), nullptr));
        area_ = Area{place ? place->dst_x : geometry->x, place ? place->dst_y : geometry->y, geometry->width,
                     geometry->height};
        viewable_ = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (pixmap_) xcb_free_pixmap(x_.c, pixmap_);
        pixmap_ = 0;
        if (viewable_) {
            pixmap_ = xcb_generate_id(x_.c);
            if (xcb_generic_error_t* error =
                    xcb_request_check(x_.c, xcb_composite_name_window_pixmap_checked(x_.c, window_, pixmap_))) {
                std::free(error);
                pixmap_ = 0;
                viewable_ = false;
            }
        }
        return true;
    }

    bool intersects(const xcb_rectangle_t& r) const {
        if (window_) return true;  // the window's own damage
        return r.x < area_.x + area_.width && r.x + r.width > area_.x && r.y < area_.y + area_.height &&
               r.y + r.height > area_.y;
    }

    bool cursorInside() const {
        const int x = cursorX_ - area_.x, y = cursorY_ - area_.y;
        return cursorWidth_ > 0 && x < area_.width && y < area_.height && x + cursorWidth_ > 0 && y + cursorHeight_ > 0;
    }

    // Premultiplied ARGB over the frame's BGRX pixels.
    // Only on rows read again when `staleRowsOnly`: the other rows still carry it.
    void drawCursor(uint8_t* pixels, int width, int height, bool staleRowsOnly = false) const {
        if (!cursorInside()) return;
        const int ox = cursorX_ - area_.x, oy = cursorY_ - area_.y;
        for (int row = 0; row < cursorHeight_; ++row) {
            const int y = oy + row;
            if (y < 0 || y >= height || (staleRowsOnly && !rowIsStale(y))) continue;
            for (int col = 0; col < cursorWidth_; ++col) {
                const int x = ox + col;
                if (x < 0 || x >= width) continue;
                const uint32_t argb = cursorImage_[size_t(row) * cursorWidth_ + col];
                const uint32_t alpha = argb >> 24;
                if (alpha == 0) continue;
                uint8_t* p = pixels + (size_t(y) * width + x) * 4;
                for (int channel = 0; channel < 3; ++channel) {
                    const uint32_t s = (argb >> (8 * channel)) & 0xff;
                    p[channel] = uint8_t(std::min<uint32_t>(255, s + p[channel] * (255 - alpha) / 255));
                }
            }
        }
    }

    std::shared_ptr<PixelBuffer> convert(const uint8_t* pixels, int width, int height) {
        const int dw = state_.configuration.width, dh = state_.configuration.height;
        SwsContext* scaler = scaler_.get(width, height, AV_PIX_FMT_BGR0, dw, dh, AV_PIX_FMT_NV12, SWS_BILINEAR);
        if (!scaler) return nullptr;
        auto frame = frames_.take(dw, dh);
        const uint8_t* src[1] = {pixels};
        const int srcStride[1] = {width * 4};
        uint8_t* dst[2] = {frame->bytes.data() + frame->planeOffsets[0], frame->bytes.data() + frame->planeOffsets[1]};
        const int dstStride[2] = {frame->strides[0], frame->strides[1]};
        sws_scale(scaler, src, srcStride, 0, height, dst, dstStride);
        return frame;
    }

    StreamState& state_;
    Connection x_;
    bool useShm_ = false;
    ShmSegment shm_;
    Scaler scaler_;
    Scaler bandScalers_[2];
    std::vector<uint8_t> staleBands_;
    FramePool frames_;
    std::shared_ptr<const PixelBuffer> current_;  // the last frame of changed rows, the base of the next
    uint8_t damageEvent_ = 0;
    xcb_damage_damage_t damage_ = 0;
    xcb_drawable_t drawable_ = 0;
    xcb_window_t window_ = 0;
    xcb_pixmap_t pixmap_ = 0;
    Area area_;
    bool dirty_ = false, viewable_ = false;
    std::optional<PlatformError> windowGone_;
    bool hasCursor_ = false;
    int cursorX_ = -1'000'000, cursorY_ = -1'000'000, cursorWidth_ = 0, cursorHeight_ = 0;
    uint32_t cursorSerial_ = 0;
    std::vector<uint32_t> cursorImage_;
};

void finish(const std::shared_ptr<StreamState>& state) {
    std::vector<StreamCompletion> completions;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        completions.swap(state->stopCompletions);
    }
    for (auto& completion : completions) completion(std::nullopt);
}

void reportStop(const std::shared_ptr<StreamState>& state, const PlatformError& error) {
    if (state->stopping.exchange(true)) return;  // stopped on request: nothing to report
    if (auto delegate = state->delegate.lock()) delegate->streamDidStop(error);
}

void captureLoop(const std::shared_ptr<StreamState>& state, StreamCompletion started) {
    // A write to a server that went away must not end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    FrameGrabber grabber(*state);
    if (auto error = grabber.open()) {
        started(*error);
        finish(state);
        return;
    }
    std::unique_ptr<PulseMonitorCapture> audio;
    if (state->configuration.capturesAudio) {
        std::weak_ptr<StreamState> weak = state;
        auto opened = PulseMonitorCapture::start(
            state->clock,
            [weak](const MediaSample& buffer) {
                if (auto s = weak.lock()) s->deliver(StreamOutputType::Audio, buffer);
            },
            [weak](const PlatformError& error) {
                if (auto s = weak.lock()) {
                    std::lock_guard<std::mutex> lock(s->mutex);
                    s->audioFailure = error;
                    s->wake();
                }
            });
        if (!opened) {
            started(opened.error());
            finish(state);
            return;
        }
        audio = std::move(opened.value());
    }
    started(std::nullopt);

    const int64_t interval = std::max<int64_t>(1, state->configuration.minimumFrameInterval.nanoseconds());
    FramePacer pacer(interval);
    MediaTime lastCursorCheck;
    while (!state->stopping.load()) {
        grabber.handleEvents();
        if (grabber.broken()) {
            reportStop(state, systemStopped("the connection to the X server was lost"));
            break;
        }
        if (auto gone = grabber.windowGone()) {
            reportStop(state, *gone);
            break;
        }
        std::optional<PlatformError> audioFailure;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            audioFailure = state->audioFailure;
        }
        if (audioFailure) {
            reportStop(state, systemStopped(audioFailure->description));
            break;
        }
        MediaTime now = state->clock->now();
        if (!lastCursorCheck.isValid() || (now - lastCursorCheck).nanoseconds() >= interval) {
            grabber.checkCursor();
            lastCursorCheck = now;
        }
        const bool due = pacer.due(now.nanoseconds());
        // A consumer that falls behind by the queue depth misses frames, not memory.
        const bool queueFull = state->framesInFlight->load() >= state->configuration.queueDepth;
        if (grabber.dirty() && due && !queueFull) {
            if (auto frame = grabber.grab()) {
                MediaSample sample;
                sample.image = std::move(frame);
                sample.timing.presentationTime = state->clock->now();
                sample.hasFrameStatus = true;
                sample.frameStatus = FrameStatus::Complete;
                state->deliver(StreamOutputType::Screen, std::move(sample));
            }
            pacer.took(now.nanoseconds());
            now = state->clock->now();
        }
        int64_t waitNs = interval;
        // With the queue full the loop looks again in a millisecond rather than spinning on a
        // frame it may not take yet.
        if (grabber.dirty()) waitNs = queueFull && due ? 1'000'000 : pacer.waitNs(now.nanoseconds());
        pollfd fds[2] = {{grabber.fd(), POLLIN, 0}, {state->wakeFd, POLLIN, 0}};
        const int timeoutMs = int(std::min<int64_t>(1'000, (waitNs + 999'999) / 1'000'000));
        if (poll(fds, 2, timeoutMs) > 0 && (fds[1].revents & POLLIN)) {
            uint64_t count = 0;
            (void)!read(state->wakeFd, &count, sizeof count);
        }
    }
    if (audio) audio->stop();
    finish(state);
}

class X11CaptureStream final : public CaptureStream {
public:
    explicit X11CaptureStream(std::shared_ptr<StreamState> state) : state_(std::move(state)) {}
    ~X11CaptureStream() override {
        state_->stopping.store(true);
        state_->wake();
        if (!thread_.joinable()) return;
        // Released by a callback on the capture thread itself: it ends on its own.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }

    std::optional<PlatformError> addOutput(StreamOutputType type, std::shared_ptr<SerialQueue> queue,
                                           SampleHandler handler) override {
        if (!queue || !handler) return x11Error(-4, "an output needs a queue and a handler");
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (type == StreamOutputType::Audio && !state_->configuration.capturesAudio)
            return x11Error(-4, "this stream does not capture audio");
        (type == StreamOutputType::Screen ? state_->video : state_->audio) =
            Output{std::move(queue), std::move(handler)};
        return std::nullopt;
    }

    void startCapture(StreamCompletion completion) override {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->started) {
                completion(x11Error(-5, "the stream was started before"));
                return;
            }
            state_->started = true;
        }
        auto state = state_;
        thread_ = std::thread([state, completion = std::move(completion)] { captureLoop(state, completion); });
    }

    void stopCapture(StreamCompletion completion) override {
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            done = state_->finished || !state_->started;
            if (!done) state_->stopCompletions.push_back(completion);
        }
        state_->stopping.store(true);
        state_->wake();
        if (done) completion(std::nullopt);
    }

private:
    std::shared_ptr<StreamState> state_;
    std::thread thread_;
};

}  // namespace

void X11CaptureSource::requestShareableContent(bool, bool, ContentCompletion completion) {
    Connection x;
    if (auto error = x.open()) {
        completion(*error);
        return;
    }
    ShareableContent content;
    content.displays = monitorsOf(x);
    content.windows = topLevelWindowsOf(x);
    if (x.broken()) {
        completion(x11Error(-1, "the connection to the X server was lost"));
        return;
    }
    completion(std::move(content));
}

Expected<std::shared_ptr<CaptureStream>> X11CaptureSource::makeStream(const ContentFilter& filter,
                                                                      const StreamConfiguration& configuration,
                                                                      std::weak_ptr<CaptureStreamDelegate> delegate) {
    if (configuration.width < 2 || configuration.height < 2) return x11Error(-4, "the video size is too small");
    auto state = std::make_shared<StreamState>();
    if (state->wakeFd < 0) return posixError(errno, "cannot create the capture stream");
    state->filter = filter;
    state->configuration = configuration;
    state->delegate = std::move(delegate);
    state->clock = clock_;
    return std::shared_ptr<CaptureStream>(std::make_shared<X11CaptureStream>(std::move(state)));
}

}  // namespace vt::capture
