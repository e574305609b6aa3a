// The recording-file cases the web suite's fake desktop host runs too
// (testing/fake-host/recording-file-cases.json), here against the real commands.
#include <chrono>
#include <fstream>

#include "file_helpers.h"
#include "recorder_fixture.h"

namespace {

using namespace vt_test;
namespace fs = std::filesystem;

// The path is a macro set by the build. Only the "cases" array is returned; the rest of the table
// is dropped.
Json load_cases() {
    std::ifstream in(VT_RECORDING_FILE_CASES);
    return Json::parse(in)["cases"];
}

// Byte i of a fixture file is (i * 7 + 3) & 255, as the fake host writes it.
std::vector<std::uint8_t> fixture(std::uint64_t from, std::uint64_t count) {
    std::vector<std::uint8_t> bytes(count);
    // The offset is added before the formula, so a slice equals the same range of the whole file:
    // fixture(40, 1) gives 40 * 7 + 3 = 283, and 283 & 255 = 27.
    for (std::uint64_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(((from + i) * 7 + 3) & 0xff);
    return bytes;
}

// {"repeat": "id", "times": n} stands for the list id-0 ... id-(n-1).
Json expand(const Json& args) {
    // Works on a copy, as the table row is const. Arguments without a "repeat" key pass through
    // unchanged.
    Json out = args;
    for (auto& [name, value] : out.items()) {
        if (value.is_object() && value.contains("repeat")) {
            Json list = Json::array();
            for (int i = 0; i < value["times"].get<int>(); ++i)
                list.push_back(value["repeat"].get<std::string>() + "-" + std::to_string(i));
            // The list is assigned only after the loop, which still reads "repeat" and "times"
            // from the value being replaced.
            value = list;
        }
    }
    return out;
}

// Returns file names without their extension. They are sorted because directory iteration has no
// fixed order, and a folder that was not created yet counts as empty.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> ids;
    if (!fs::exists(dir)) return ids;
    for (const auto& entry : fs::directory_iterator(dir)) ids.push_back(entry.path().stem().string());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Adds nothing to RecorderTest; the separate name gives these cases a suite of their own.
class SharedRecordingFileCases : public RecorderTest {};

TEST_F(SharedRecordingFileCases, AnswerAsTheTableSays) {
    const Json cases = load_cases();
    ASSERT_FALSE(cases.empty());
    for (const Json& c : cases) {
        const std::string name = c["name"];
        SCOPED_TRACE(name);
        // gtest sets up once for the whole test, so every row rebuilds the app and resets the
        // engine itself. Without this, an active recording or a settling mark would carry over
        // into the next row.
        TearDown();
        SetUp();
        // The recording starts before the row's files are written, because a start is refused when
        // a file for its id already exists.
        if (c.contains("active")) start_recording(c["active"].get<std::string>());
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        for (const Json& file : c["files"]) {
            const fs::path path = recordings() / (file["id"].get<std::string>() + ".mov");
            write_file(path, fixture(0, file["size"].get<std::uint64_t>()));
            // Age is counted back from now: an ageSeconds of 60 dates the file one minute ago, and
            // a row without it gets a file dated now.
            set_mtime(path, now - file.value("ageSeconds", std::int64_t{0}));
        }
        // Marked directly in the recorder's state, so a row can have a settling id without
        // stopping a real recording.
        for (const Json& id : c.value("settling", Json::array())) state()->settling->mark(id.get<std::string>());

        const Answer a = call(c["command"], expand(c["args"]), c.value("window", std::string("main")));
        const Json& want = c["expect"];
        if (want.contains("error")) {
            EXPECT_EQ(a.error, want["error"].get<std::string>());
        } else if (want.contains("errorStartsWith")) {
            // rfind with start position 0 can match only at the beginning, so a result of 0 means
            // the error has this prefix.
            EXPECT_EQ(a.error.rfind(want["errorStartsWith"].get<std::string>(), 0), 0u) << a.error;
        } else {
            EXPECT_FALSE(a.is_error()) << a.error;
        }
        if (want.contains("bytes")) {
            // An ASSERT ends the whole table here, as the bytes below can't be read from another
            // kind of answer.
            ASSERT_EQ(a.kind, Answer::Kind::Bytes) << a.error;
            auto got = a.raw_bytes();
            EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()),
                      fixture(want["bytes"]["from"], want["bytes"]["count"]));
        }
        if (want.contains("value")) {
            EXPECT_EQ(a.json, want["value"]) << a.json.dump();
        }
        if (want.contains("listed")) {
            // Reduced to id and size and sorted by id, so neither the other fields nor the order
            // of the answer decide the result.
            Json listed = Json::array();
            for (const Json& entry : a.json)
                listed.push_back({{"recordingId", entry["recordingId"]}, {"fileSizeBytes", entry["fileSizeBytes"]}});
            std::sort(listed.begin(), listed.end(),
                      [](const Json& x, const Json& y) { return x["recordingId"] < y["recordingId"]; });
            EXPECT_EQ(listed, want["listed"]);
        }
        if (want.contains("filesAfter")) {
            EXPECT_EQ(Json(files_in(recordings())), want["filesAfter"]);
        }
    }
}

}  // namespace
