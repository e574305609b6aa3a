/*
 * Answers the permission command by opening a connection to the default display and closing it
 * again.
 */
#include "display_access.h"

#include <xcb/xcb.h>

namespace app_lib::shell {

bool screen_capture_access() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // A failed connect still yields a connection object, which must be disconnected too.
    bool ok = c && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    return ok;
}

CommandTable commands() {
    return {
        {"system_audio_permission_granted", Mode::Sync,
         [](const AppHandle&, Invocation&) { return Answer::value(screen_capture_access()); }},
    };
}

}  // namespace app_lib::shell
