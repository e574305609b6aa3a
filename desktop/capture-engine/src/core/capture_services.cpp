/*
 * Gives a failed microphone start its text: a fixed word for three kinds, otherwise the platform
 * error's description and code, or "microphone error" without one.
 */
#include "platform/capture_services.h"

namespace vt::capture {

std::string MicStartFailure::description() const {
    switch (kind) {
        case MicStartError::DeviceNotFound: return "deviceNotFound";
        case MicStartError::CannotAddDevice: return "cannotAddDevice";
        case MicStartError::AccessDenied: return "accessDenied";
        case MicStartError::Platform: break;
    }
    return platform ? platform->description + " (" + errorCode(*platform) + ")" : "microphone error";
}

}  // namespace vt::capture
