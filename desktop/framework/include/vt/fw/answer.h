#pragma once
// What a command answers: JSON (null for commands without a result), raw bytes, a plain error
// text, or a structured error object (only one command uses that form). Raw bytes come either
// as a vector or, for large answers, in shared memory that the web view hands on without a copy.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"
#include "shared_bytes.h"

namespace vt::fw {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

struct Answer {
    enum class Kind { Json, Bytes, Error, StructuredError };
    Kind kind = Kind::Json;
    Json json;                                  // Kind::Json and Kind::StructuredError
    Bytes bytes;                                // Kind::Bytes
    std::string error;                          // Kind::Error
    std::shared_ptr<const SharedBytes> shared;  // Kind::Bytes in shared memory (then `bytes` is empty)

    static Answer value(Json j) { return Answer{Kind::Json, std::move(j), {}, {}, {}}; }
    static Answer null() { return value(nullptr); }
    static Answer raw(Bytes b) { return Answer{Kind::Bytes, {}, std::move(b), {}, {}}; }
    static Answer shared_bytes(std::shared_ptr<const SharedBytes> s) {
        return Answer{Kind::Bytes, {}, {}, {}, std::move(s)};
    }
    static Answer failure(std::string text) { return Answer{Kind::Error, {}, {}, std::move(text), {}}; }
    static Answer structured_failure(Json j) { return Answer{Kind::StructuredError, std::move(j), {}, {}, {}}; }

    // The raw bytes, wherever they are held.
    std::span<const std::uint8_t> raw_bytes() const {
        if (shared) return {shared->data(), shared->size()};
        return {bytes.data(), bytes.size()};
    }

    bool is_error() const { return kind == Kind::Error || kind == Kind::StructuredError; }
};

// A result as an answer: null for success without a value, the value as JSON, or the error text.
inline Answer answer_of(const Result<void>& r) { return r ? Answer::null() : Answer::failure(r.error()); }
template <class T>
Answer answer_of(Result<T> r) {
    return r ? Answer::value(Json(std::move(r.value()))) : Answer::failure(r.error());
}
inline Answer failure_of(const Error& e) { return Answer::failure(e.text); }
template <class T>
Answer failure_of(const Result<T>& r) {
    return Answer::failure(r.error());
}

}  // namespace vt::fw
