/*
 * Forwards a short list of events from pop-out windows to the main window. One check admits
 * callers by window label, another tests the arguments, and the handler stamps the sender's label
 * into the payload before it emits the event. Events go to "main" only.
 */
#include "popout.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "vt/fw/args.h"

namespace app_lib::popout {
namespace {

// An event missing from this list is refused, so a new pop-out action must be added here as well.
constexpr std::array<std::string_view, 6> kMutationEvents = {
    "vt:seek-request",    "vt:add-bookmark",     "vt:bookmark-remove",
    "vt:bookmark-colour", "vt:popout-lifecycle", "vt:add-to-notes-request",
};

Answer popout_emit(const AppHandle& app, Invocation& inv) {
    auto event = vt::fw::args::string(inv, "event");
    if (!event) return failure_of(event);
    // Any JSON value is a valid argument, null included: the object check below refuses it.
    auto payload_it = inv.args.find("payload");
    if (payload_it == inv.args.end()) return failure_of(vt::fw::args::missing(inv, "payload"));

    const std::string& label = inv.window_label;
    if (std::find(kMutationEvents.begin(), kMutationEvents.end(), *event) == kMutationEvents.end()) {
        return Answer::failure("popout_emit rejected: '" + *event + "' is not an allowed pop-out mutation");
    }
    if (!payload_it->is_object()) {
        return Answer::failure("popout_emit rejected: '" + *event +
                               "' payload must be a JSON object, so the verified sender can be stamped");
    }
    // The label comes from the host's window registry; whatever the page claimed is replaced.
    Json payload = *payload_it;
    // Written into a copy, adding the field or overwriting one the page sent. This needs an
    // object, hence the check above.
    payload["sourceLabel"] = label;
    app.emit_to("main", *event, payload);
    return Answer::null();
}

// Tests only that the event is a string and a payload is present; the allowed names and the object
// rule are left to the handler.
vt::Result<void> popout_emit_arguments(const Invocation& inv) {
    if (auto event = vt::fw::args::string(inv, "event"); !event) return std::move(event).take_error();
    if (!inv.args.contains("payload")) return vt::fw::args::missing(inv, "payload");
    return {};
}

vt::Result<void> popout_only(const std::string& label) {
    // "panel-2" passes, while "main" and other labels are refused.
    if (label.starts_with("panel-")) return {};
    return vt::err("popout_emit rejected: caller '" + label + "' is not a pop-out window");
}

}  // namespace

CommandTable commands() { return {{"popout_emit", Mode::Sync, popout_emit, popout_only, popout_emit_arguments}}; }

}  // namespace app_lib::popout
