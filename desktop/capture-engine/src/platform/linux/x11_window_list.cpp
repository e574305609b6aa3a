/*
 * Lists the viewable top-level windows of the default X display, each with a layer number derived
 * from its override-redirect flag, window type and state. windowLayers() opens its own connection
 * and closes it before returning, so no X state outlives a call. It collects the window ids first,
 * from a root property or else from the window tree, then queries the server about each window in
 * turn. Windows can vanish between those two steps, so each reply is checked for null before use.
 */
#include "platform/linux/x11_window_list.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vt::capture {
namespace {

// XCB replies are malloc'ed and owned by the caller, so they must go back through free, not
// delete.
struct LayerReplyFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using LayerReply = std::unique_ptr<T, LayerReplyFree>;

xcb_atom_t layerAtom(xcb_connection_t* c, const char* name) {
    // The 1 is only_if_exists: a name that nobody has interned yields XCB_ATOM_NONE instead of
    // creating an atom, and the helpers below treat that as no match.
    LayerReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a property; empty when it is absent.
std::vector<uint32_t> layerValues32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return {};
    LayerReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
    // An absent property answers with format 0. One of a different type keeps its own format but
    // carries no value, so it ends as an empty vector through a count of 0.
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(data, data + count);
}

bool holdsAtom(const std::vector<uint32_t>& list, xcb_atom_t value) {
    for (uint32_t v : list)
        if (value != XCB_ATOM_NONE && v == value) return true;
    return false;
}

}  // namespace

std::vector<WindowLayer> X11WindowList::windowLayers() {
    std::vector<WindowLayer> layers;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the failed connection must be released
    // too.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return layers;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;

    std::vector<uint32_t> windows = layerValues32(c, root, layerAtom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (windows.empty()) {
        // No window manager: the root's children are the top-level windows.
        LayerReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    const xcb_atom_t type = layerAtom(c, "_NET_WM_WINDOW_TYPE"), state = layerAtom(c, "_NET_WM_STATE");
    const xcb_atom_t desktop = layerAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP"),
                     dock = layerAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t above = layerAtom(c, "_NET_WM_STATE_ABOVE");
    std::vector<xcb_atom_t> popups;
    for (const char* name :
         {"_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
          "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
          "_NET_WM_WINDOW_TYPE_DND"})
        popups.push_back(layerAtom(c, name));

    for (uint32_t window : windows) {
        LayerReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        // A null reply means the window was destroyed after the ids were collected.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;  // on-screen windows only
        // Input-only windows have no pixels to show.
        if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
        const std::vector<uint32_t> types = layerValues32(c, window, type, XCB_ATOM_ATOM);
        if (holdsAtom(types, desktop)) continue;  // desktop elements are not windows to record
        int32_t layer = kNormalWindowLayer;
        // The order decides overlaps: an override-redirect window gets 101 even if its type says
        // dock.
        if (attributes->override_redirect) {
            layer = kPopupWindowLayer;
        } else if (holdsAtom(types, dock)) {
            layer = kDockWindowLayer;
        } else {
            for (xcb_atom_t popup : popups)
                if (holdsAtom(types, popup)) layer = kPopupWindowLayer;
            // The state is read only while the layer is still 0, so a tooltip marked above stays
            // at 101, while an ordinary window marked above gets 3.
            if (layer == kNormalWindowLayer && holdsAtom(layerValues32(c, window, state, XCB_ATOM_ATOM), above))
                layer = kFloatingWindowLayer;
        }
        layers.push_back(WindowLayer{window, layer});
    }
    xcb_disconnect(c);
    return layers;
}

}  // namespace vt::capture
