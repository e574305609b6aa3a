// The typed argument readers over whatever arguments a page can send: each reader on each
// argument name, and on a name that is absent.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vt/fw/args.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vt::fw;
    Json parsed = Json::parse(data, data + size, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return 0;
    Invocation inv;
    inv.command = "fuzz_command";
    inv.args = std::move(parsed);
    inv.window_label = "main";
    std::vector<std::string> names{"absent"};
    for (const auto& item : inv.args.items()) names.push_back(item.key());
    for (const std::string& name : names) {
        auto text = args::string(inv, name);
        if (text && !inv.args.at(name).is_string()) std::abort();
        auto whole = args::u64(inv, name);
        if (whole && !inv.args.at(name).is_number_unsigned() && !inv.args.at(name).is_number()) std::abort();
        (void)args::boolean(inv, name);
        (void)args::number(inv, name);
        (void)args::string_list(inv, name);
        (void)args::value(inv, name);
        (void)args::object(inv, name);
        (void)args::optional_string(inv, name);
        auto channel = args::channel(inv, name);
        if (channel) std::abort();  // no channel can be made without a page
    }
    return 0;
}
