// An error of a platform facility: a domain text, a signed code and a description.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace vt::capture {

struct PlatformError {
    std::string domain;
    int64_t code = 0;
    std::string description;
};

// "domain:code", the code as a signed decimal integer.
std::string errorCode(const PlatformError& error);

// Error domains of this engine.
inline constexpr const char* kPosixErrorDomain = "POSIX";
inline constexpr const char* kFfmpegErrorDomain = "FFmpeg";
inline constexpr const char* kScreenRecorderErrorDomain = "VtScreenRecorder";
inline constexpr const char* kRecorderWriterErrorDomain = "VtRecorderWriter";
// Errors of a capture stream (display/window capture backends).
inline constexpr const char* kCaptureStreamErrorDomain = "VtCaptureStream";
inline constexpr int64_t kCaptureStreamUserStopped = -3817;
inline constexpr int64_t kCaptureStreamUserDeclined = -3801;
inline constexpr int64_t kCaptureStreamSystemStopped = -3821;

PlatformError posixError(int errnoValue, const std::string& what);

// A value or an error.
template <class T, class E = PlatformError>
class Expected {
public:
    Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Expected(E error) : v_(std::in_place_index<1>, std::move(error)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    const E& error() const { return std::get<1>(v_); }

private:
    std::variant<T, E> v_;
};

}  // namespace vt::capture
