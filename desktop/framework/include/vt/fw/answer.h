#pragma once
// What a command answers: JSON (null for commands without a result), raw bytes, a plain error
// text, or a structured error object (only one command uses that form).
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vt::fw {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

struct Answer {
    enum class Kind { Json, Bytes, Error, StructuredError };
    Kind kind = Kind::Json;
    Json json;           // Kind::Json and Kind::StructuredError
    Bytes bytes;         // Kind::Bytes
    std::string error;   // Kind::Error

    static Answer value(Json j) { return Answer{Kind::Json, std::move(j), {}, {}}; }
    static Answer null() { return value(nullptr); }
    static Answer raw(Bytes b) { return Answer{Kind::Bytes, {}, std::move(b), {}}; }
    static Answer failure(std::string text) { return Answer{Kind::Error, {}, {}, std::move(text)}; }
    static Answer structured_failure(Json j) { return Answer{Kind::StructuredError, std::move(j), {}, {}}; }

    bool is_error() const { return kind == Kind::Error || kind == Kind::StructuredError; }
};

}  // namespace vt::fw
