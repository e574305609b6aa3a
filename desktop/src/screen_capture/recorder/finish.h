#pragma once
// The rules by which a finish reports its file: the size and whether it can be trusted yet,
// and the duration.
#include <cstdint>
#include <functional>
#include <optional>

namespace app_lib::screen_capture::recorder {

struct SizeReport {
    std::uint64_t file_size_bytes = 0;
    bool size_unknown = false;
};

// `length` is the metadata read's, or none with that read's `error_number`.
SizeReport size_report(std::optional<std::uint64_t> length, int error_number, bool settled);

// The engine's duration in whole milliseconds; a settled, non-empty file without one asks `probe`.
std::uint64_t finished_duration_ms(double engine_ms, bool settled, std::uint64_t file_size,
                                   const std::function<std::optional<std::uint64_t>()>& probe);

}  // namespace app_lib::screen_capture::recorder
