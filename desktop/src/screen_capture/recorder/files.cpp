#include "screen_capture/recorder/files.h"

#include "vt/fw/args.h"

namespace app_lib::screen_capture::recorder {
namespace {

// Reads the arguments, then the main-window rule applies, then it answers `result`.
CommandSpec with_args(std::string name, std::function<Answer()> result,
                      std::vector<vt::fw::ArgumentRead> readers = {}) {
    return {std::move(name), Mode::Async,
            [result = std::move(result)](const AppHandle&, Invocation&) { return result(); }, main_window_only,
            vt::fw::reads(std::move(readers))};
}

}  // namespace

// Until the recordings directory is managed here, the directory is treated as empty.
CommandTable file_commands() {
    using namespace vt::fw;
    auto not_found = [] { return Answer::failure("RECORDING_NOT_FOUND"); };
    return {
        with_args("list_recording_files", [] { return Answer::value(Json::array()); }),
        with_args("read_recording_chunk", not_found,
                  {arg(args::string, "recordingId"), arg(args::u64, "offset"), arg(args::u64, "length")}),
        with_args("probe_recording", not_found, {arg(args::string, "recordingId"), arg(args::boolean, "skipDuration")}),
        with_args("delete_recording_file", [] { return Answer::null(); }, {arg(args::string, "recordingId")}),
        with_args("delete_all_recording_files",
                  [] {
                      return Answer::value(Json{{"deferredRecordingIds", Json::array()}});
                  }),
        with_args("sweep_stale_recordings", [] { return Answer::value(0); },
                  {arg(args::string_list, "keepRecordingIds")}),
    };
}

}  // namespace app_lib::screen_capture::recorder
