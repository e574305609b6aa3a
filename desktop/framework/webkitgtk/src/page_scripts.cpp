/*
 * Builds JavaScript source text by splicing JSON-encoded values into fixed scripts.
 */
#include "page_scripts.h"

#include "ipc_protocol.h"
#include "page_scripts_generated.h"

namespace vt::fw::wk {

std::string page_script(const PageConfig& c) {
    std::string bridge = page::k_bridge;
    // Includes the empty object, so the replacement swaps the whole expression and leaves no stray
    // braces.
    const std::string placeholder = "/*VT_CONFIG*/ {}";
    Json config = {{"label", c.label},   {"platform", c.platform}, {"token", c.token},
                   {"origin", c.origin}, {"ipc", c.ipc},           {"dispatch", c.dispatch}};
    auto at = bridge.find(placeholder);
    if (at != std::string::npos) bridge.replace(at, placeholder.size(), ipc::to_script_json(config));
    return bridge + "\n" + page::k_link_clicks + "\n" + page::k_drag_region;
}

std::string dispatch_script(const std::string& dispatch, const Json& message) {
    // The lookup happens when the script runs; before a receiver exists, the typeof test makes it
    // do nothing.
    return "(function(f,m){if(typeof f===\"function\")f(m)})(window[" + ipc::to_script_json(dispatch) + "]," +
           ipc::to_script_json(message) + ");";
}

}  // namespace vt::fw::wk
