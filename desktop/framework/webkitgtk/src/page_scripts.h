#pragma once
// The scripts the backend places into its pages, and the host-to-page message call.
#include <string>

#include "vt/fw/answer.h"

namespace vt::fw::wk {

struct PageConfig {
    std::string label;
    std::string platform;
    std::string token;     // this web view's secret for host calls
    std::string origin;    // the application pages' origin
    std::string ipc;       // base address of host calls
    std::string dispatch;  // name of the page's receiver for host messages
};

// The document-start script of a window: the host global, then the link-click interception and
// the drag region, which build on it.
std::string page_script(const PageConfig& config);

// A script that hands `message` to the page's receiver, if the page has one yet.
std::string dispatch_script(const std::string& dispatch, const Json& message);

}  // namespace vt::fw::wk
