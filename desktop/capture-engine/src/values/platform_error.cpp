/*
 * Turns platform errors into text and errno values into PlatformError.
 */
#include "values/platform_error.h"

#include <cstring>

#include "runtime/number_format.h"

namespace vt::capture {

std::string errorCode(const PlatformError& error) { return error.domain + ":" + formatInteger(error.code); }

PlatformError posixError(int errnoValue, const std::string& what) {
    char buffer[256];
    // This variant may return a fixed string and leave the buffer unwritten, so only the returned
    // pointer is used.
    const char* text = ::strerror_r(errnoValue, buffer, sizeof buffer);  // GNU variant
    return PlatformError{kPosixErrorDomain, errnoValue, what + ": " + text};
}

}  // namespace vt::capture
