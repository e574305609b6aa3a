// A scene on an X display for capture tests and benchmarks.
//   vt_x11_scene moving            a full-screen window with a square moving at 30 fps
//   vt_x11_scene slides SECONDS    a full-screen window whose picture changes every SECONDS
//   vt_x11_scene covered           a moving window with a still window over it
//   vt_x11_scene windows           still windows for the source listing: one titled (its title
//                                  carrying a control character and an ill-formed byte), one
//                                  untitled, one override-redirect with a title
//   vt_x11_scene managed           a titled window inside a frame window, listed in the root's
//                                  _NET_CLIENT_LIST as a window manager would
// Prints "window <id>" for the window that carries the scene, then runs until killed.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

xcb_window_t makeWindow(xcb_connection_t* c, xcb_screen_t* s, int x, int y, int w, int h, uint32_t colour) {
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {colour};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, s->root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(c, window);
    return window;
}

void fill(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, uint32_t colour, int x, int y, int w, int h) {
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t r{int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
    xcb_poly_fill_rectangle(c, window, gc, 1, &r);
}

}  // namespace

void setTitle(xcb_connection_t* c, xcb_window_t window, const std::string& title) {
    const char* name = "_NET_WM_NAME";
    xcb_intern_atom_reply_t* netName =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_intern_atom_reply_t* utf8 = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "UTF8_STRING"), nullptr);
    if (netName && utf8) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netName->atom, utf8->atom, 8, uint32_t(title.size()),
                            title.data());
    }
    std::free(netName);
    std::free(utf8);
}

// Prints the titled window, then keeps the windows until killed.
int listedWindows(xcb_connection_t* c, xcb_screen_t* s) {
    const xcb_window_t titled = makeWindow(c, s, 40, 40, 320, 180, 0x3060c0);
    setTitle(c, titled, std::string("Lecture\x01 notes \xff"));
    makeWindow(c, s, 400, 40, 200, 100, 0x808080);  // no title
    const xcb_window_t popup = xcb_generate_id(c);
    const uint32_t values[] = {0xc0c000, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, popup, s->root, 40, 300, 160, 90, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    setTitle(c, popup, "Popup menu");
    xcb_map_window(c, popup);
    xcb_flush(c);
    std::printf("window %u\n", titled);
    std::fflush(stdout);
    while (!xcb_connection_has_error(c)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}

// A window manager's layout without the manager: the client sits inside a frame, and only the client
// is named in the client list. Prints the client, then keeps the windows until killed.
int managedWindow(xcb_connection_t* c, xcb_screen_t* s) {
    const xcb_window_t frame = makeWindow(c, s, 100, 100, 340, 210, 0x202020);
    const xcb_window_t client = xcb_generate_id(c);
    const uint32_t values[] = {0x3060c0};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, client, frame, 10, 20, 320, 180, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, XCB_CW_BACK_PIXEL, values);
    setTitle(c, client, "Framed lecture");
    xcb_map_window(c, client);
    const char* name = "_NET_CLIENT_LIST";
    xcb_intern_atom_reply_t* list =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (list) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, s->root, list->atom, XCB_ATOM_WINDOW, 32, 1, &client);
    }
    std::free(list);
    xcb_flush(c);
    std::printf("window %u\n", client);
    std::fflush(stdout);
    while (!xcb_connection_has_error(c)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "moving";
    const double slideSeconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "vt_x11_scene: cannot connect to the X display\n");
        return 1;
    }
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (mode == "windows") return listedWindows(c, s);
    if (mode == "managed") return managedWindow(c, s);
    const int width = s->width_in_pixels, height = s->height_in_pixels;
    const uint32_t green = 0x00c000, blue = 0x0000d0, red = 0xe00000;

    const bool covered = mode == "covered";
    const int sceneWidth = covered ? 640 : width, sceneHeight = covered ? 360 : height;
    const xcb_window_t scene = makeWindow(c, s, 0, 0, sceneWidth, sceneHeight, green);
    if (covered) makeWindow(c, s, 0, 0, sceneWidth + 40, sceneHeight + 40, blue);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, scene, 0, nullptr);
    xcb_flush(c);
    std::printf("window %u\n", scene);
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    const auto frame = std::chrono::microseconds(1'000'000 / 30);
    int lastSlide = -1;
    for (int tick = 0; !xcb_connection_has_error(c); ++tick) {
        if (mode == "slides") {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const int slide = int(elapsed / slideSeconds);
            if (slide != lastSlide) {
                lastSlide = slide;
                fill(c, scene, gc, slide % 2 ? 0xf0f0f0 : 0xffffff, 0, 0, sceneWidth, sceneHeight);
                for (int line = 0; line < 12; ++line)
                    fill(c, scene, gc, 0x202020, 120, 120 + line * 70, 400 + ((slide * 7 + line * 13) % 9) * 120, 28);
                xcb_flush(c);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        const int size = sceneHeight / 6;
        const int x = (tick * 12) % (sceneWidth - size), y = (tick * 5) % (sceneHeight - size);
        const int px = ((tick - 1) * 12) % (sceneWidth - size), py = ((tick - 1) * 5) % (sceneHeight - size);
        fill(c, scene, gc, green, px, py, size, size);
        fill(c, scene, gc, red, x, y, size, size);
        xcb_flush(c);
        std::this_thread::sleep_until(start + frame * (tick + 1));
    }
    return 0;
}
