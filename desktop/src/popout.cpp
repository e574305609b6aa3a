#include "popout.h"

#include "vt/fw/args.h"

namespace app_lib::popout {

CommandTable commands() {
    return {{"popout_emit", Mode::Sync, [](const AppHandle&, Invocation& inv) {
                 auto event = vt::fw::args::string(inv, "event");
                 if (!event) return failure_of(event);
                 return Answer::failure("popout_emit is not available yet");
             }}};
}

}  // namespace app_lib::popout
