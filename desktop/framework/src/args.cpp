/*
 * Reads a named argument of a command call as a C++ type, or returns an error text that names both
 * the argument and the command. Most readers go through one template that deals with absent and
 * null values, and add only the check for their own type. The optional string and the channel do
 * their own lookup, because their rules differ. The invocation is never changed, so an argument
 * check and the command's body can read the same argument one after the other.
 */
#include "vt/fw/args.h"

#include <cmath>

namespace vt::fw::args {
namespace {

// The pointer leads into inv.args and holds only as long as those are left unchanged. Null means
// that the name is absent; a JSON null is still returned as a value.
const Json* find(const Invocation& inv, std::string_view name) {
    if (!inv.args.is_object()) return nullptr;
    auto it = inv.args.find(std::string(name));
    if (it == inv.args.end()) return nullptr;
    return &*it;
}

// An absent name and a JSON null both count as missing. The check returns nothing for a value of
// the wrong kind, which becomes an "expected ..." error.
template <class T, class Check>
Result<T> read(const Invocation& inv, std::string_view name, std::string_view expected, Check check) {
    const Json* v = find(inv, name);
    if (!v || v->is_null()) return missing(inv, name);
    std::optional<T> out = check(*v);
    if (!out) return invalid(inv, name, std::string("expected ") + std::string(expected));
    return std::move(*out);
}

}  // namespace

Error invalid(const Invocation& inv, std::string_view name, std::string_view detail) {
    return err("Invalid argument `" + std::string(name) + "` for command `" + inv.command +
               "`: " + std::string(detail));
}

Error missing(const Invocation& inv, std::string_view name) {
    return err("Missing required argument `" + std::string(name) + "` for command `" + inv.command + "`");
}

Result<std::string> string(const Invocation& inv, std::string_view name) {
    return read<std::string>(inv, name, "a string", [](const Json& v) -> std::optional<std::string> {
        if (!v.is_string()) return std::nullopt;
        return v.get<std::string>();
    });
}

Result<bool> boolean(const Invocation& inv, std::string_view name) {
    return read<bool>(inv, name, "a boolean", [](const Json& v) -> std::optional<bool> {
        if (!v.is_boolean()) return std::nullopt;
        return v.get<bool>();
    });
}

Result<std::uint64_t> u64(const Invocation& inv, std::string_view name) {
    return read<std::uint64_t>(inv, name, "a non-negative whole number",
                               [](const Json& v) -> std::optional<std::uint64_t> {
                                   // Must be asked first: is_number_integer is true for unsigned
                                   // values too, and one above the int64 range would not survive
                                   // the signed read below.
                                   if (v.is_number_unsigned()) return v.get<std::uint64_t>();
                                   if (v.is_number_integer()) {
                                       auto i = v.get<std::int64_t>();
                                       // A whole number stored as signed is accepted from 0 up: 5
                                       // passes, -1 is refused.
                                       if (i < 0) return std::nullopt;
                                       return static_cast<std::uint64_t>(i);
                                   }
                                   return std::nullopt;  // fractions and everything else
                               });
}

Result<double> number(const Invocation& inv, std::string_view name) {
    return read<double>(inv, name, "a number", [](const Json& v) -> std::optional<double> {
        if (!v.is_number()) return std::nullopt;
        // Whole numbers are accepted as well and converted; beyond 2^53 they may be rounded.
        double d = v.get<double>();
        // Keeps infinities and NaN away from callers.
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    });
}

// One item that is not a string refuses the whole list; an empty array is valid and gives an empty
// list.
Result<std::vector<std::string>> string_list(const Invocation& inv, std::string_view name) {
    return read<std::vector<std::string>>(inv, name, "an array of strings",
                                          [](const Json& v) -> std::optional<std::vector<std::string>> {
                                              if (!v.is_array()) return std::nullopt;
                                              std::vector<std::string> out;
                                              out.reserve(v.size());
                                              for (const auto& item : v) {
                                                  if (!item.is_string()) return std::nullopt;
                                                  out.push_back(item.get<std::string>());
                                              }
                                              return out;
                                          });
}

// Takes any kind of JSON, so false, 0 and "" pass, but null is still reported as missing by read.
Result<Json> value(const Invocation& inv, std::string_view name) {
    return read<Json>(inv, name, "a value", [](const Json& v) -> std::optional<Json> { return v; });
}

Result<Json> object(const Invocation& inv, std::string_view name) {
    return read<Json>(inv, name, "an object", [](const Json& v) -> std::optional<Json> {
        if (!v.is_object()) return std::nullopt;
        return v;
    });
}

// Absent and null both succeed with an empty optional. A value of another type is an error and is
// not treated as absent.
Result<std::optional<std::string>> optional_string(const Invocation& inv, std::string_view name) {
    const Json* v = find(inv, name);
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return invalid(inv, name, "expected a string or null");
    return std::optional<std::string>(v->get<std::string>());
}

Result<Channel> channel(const Invocation& inv, std::string_view name) {
    const Json* v = find(inv, name);
    if (!v || v->is_null()) return missing(inv, name);
    if (!v->is_object()) return invalid(inv, name, "expected a channel");
    // A channel arrives as an object holding its number: {"__vtChannel": 7} asks the resolver for
    // channel 7. A negative or fractional number is refused.
    auto id = v->find("__vtChannel");
    if (id == v->end() || !id->is_number_unsigned()) return invalid(inv, name, "expected a channel");
    // An empty std::function would throw when called, so a call that came without a resolver is
    // refused here.
    if (!inv.channels) return invalid(inv, name, "no channel can be made for this call");
    auto ch = inv.channels(id->get<std::uint64_t>());
    if (!ch) return invalid(inv, name, "unknown channel");
    return std::move(*ch);
}

}  // namespace vt::fw::args
