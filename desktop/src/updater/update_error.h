#pragma once
// What can go wrong while checking, downloading, verifying or installing an update. The kind
// decides the one word the interface gets; the text reaches only the log.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace app_lib::updater {

enum class UpdateErrorKind {
    Transport,        // connecting, sending, receiving, time-outs
    HttpStatus,       // an answer that is not a success
    Oversized,        // more bytes than announced, or than any bundle may have
    Signature,        // the signature does not verify
    SignatureFormat,  // the signature cannot be decoded
    NoEndpoint,
    Insecure,  // an address that is not HTTPS
    BadUrl,
    PublicKey,  // the configured key is missing or malformed
    Manifest,   // invalid JSON or no valid release manifest
    Version,    // an unparsable version
    Platform,   // no entry for this platform, or a platform this build cannot name
    FileSystem,
};

struct UpdateError {
    UpdateErrorKind kind;
    std::string text;
};

inline UpdateError update_error(UpdateErrorKind kind, std::string text) { return UpdateError{kind, std::move(text)}; }

// A value or the error that prevented it.
template <class T>
class [[nodiscard]] Fallible {
public:
    Fallible(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Fallible(UpdateError e) : v_(std::in_place_index<1>, std::move(e)) {}
    bool ok() const { return v_.index() == 0; }
    T& value() { return std::get<0>(v_); }
    const UpdateError& error() const { return std::get<1>(v_); }

private:
    std::variant<T, UpdateError> v_;
};

// Empty on success.
using Failure = std::optional<UpdateError>;

}  // namespace app_lib::updater
