// The options of a screen recording's start, in both their forms, and the source ids in them.
#include <cstdint>
#include <cstdlib>

#include "screen_capture/types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace app_lib::screen_capture;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse_source_id(text);
    vt::fw::Json value = vt::fw::Json::parse(text, nullptr, false);
    if (value.is_discarded()) return 0;
    auto options = read_start_options(value);
    if (options) (void)parse_source_id(options->source_id);
    return 0;
}
