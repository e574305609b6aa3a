#pragma once
// Errors are values: every fallible call answers Result<T>, holding either the value or one
// English error text. Nothing here throws across a boundary.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vt {

struct Error {
    std::string text;
};

inline Error err(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return std::get<1>(v_).text; }
    Error take_error() && { return std::get<1>(std::move(v_)); }

    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error e) : e_(std::move(e)) {}

    bool ok() const { return !e_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return e_->text; }
    Error take_error() && { return std::move(*e_); }

private:
    std::optional<Error> e_;
};

// Prefixes an error with the context it happened in, e.g. "Cannot read the log directory: ".
template <class T>
Result<T> with_prefix(Result<T> r, std::string_view prefix) {
    if (r.ok()) return r;
    return Error{std::string(prefix) + r.error()};
}

}  // namespace vt

// Propagates an error Result out of the enclosing function.
#define VT_TRY(expr)                                                             \
    do {                                                                         \
        auto&& vt_try_result_ = (expr);                                          \
        if (!vt_try_result_.ok()) return std::move(vt_try_result_).take_error(); \
    } while (0)
