// The window layers of an X display: the window manager's client list
// (_NET_CLIENT_LIST), or the top-level windows when no window manager runs,
// with a stacking layer made from what the windows say of themselves.
#pragma once

#include "platform/capture_services.h"

namespace vt::capture {

// Layers, numbered as the listing's consumers expect them: ordinary windows 0.
inline constexpr int32_t kNormalWindowLayer = 0;
inline constexpr int32_t kFloatingWindowLayer = 3;  // kept above the others (_NET_WM_STATE_ABOVE)
inline constexpr int32_t kDockWindowLayer = 20;     // panels and docks
inline constexpr int32_t kPopupWindowLayer = 101;   // menus, tooltips, notifications, override-redirect

class X11WindowList final : public WindowList {
public:
    // Mapped windows only; desktop windows left out. Empty without a display.
    std::vector<WindowLayer> windowLayers() override;
};

}  // namespace vt::capture
