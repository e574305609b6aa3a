/*
 * Tests how a screen recording is started: how the source id and options are read, which refusals
 * come before the engine is asked, and how engine statuses become answers. The parser and the
 * status mapping are also called directly; the other checks send commands through RecorderTest and
 * then look at the starts the fake engine noted, the active recording and the recordings folder.
 * Refusals are often checked both by message and by an empty list of starts, since the message
 * alone would not show that capture stayed off.
 */
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "recorder_fixture.h"
#include "screen_capture/recorder/codes.h"
#include "screen_capture/types.h"

namespace {

using namespace vt_test;
using app_lib::screen_capture::parse_source_id;
using app_lib::screen_capture::SourceKind;
namespace fs = std::filesystem;

// Keeps the permission bits and drops the file type, so a directory with mode 040700 gives 0700. A
// path that can't be read gives 0, which fails a comparison with 0700.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

const std::string kArgumentError = "Invalid argument `options` for command `start_screen_recording`: ";

// A leading plus sign and leading zeros are accepted, and the last row is the largest value that
// fits in 32 bits.
TEST(SourceIds, MonitorAndWindowNumbersAreRead) {
    struct Row {
        const char* id;
        SourceKind kind;
        std::uint32_t number;
    } rows[] = {
        {"monitor-1", SourceKind::Display, 1},
        {"monitor-+7", SourceKind::Display, 7},
        {"window-007", SourceKind::Window, 7},
        {"monitor-4294967295", SourceKind::Display, 4294967295u},
    };
    for (const auto& r : rows) {
        auto s = parse_source_id(r.id);
        ASSERT_TRUE(s) << r.id;
        EXPECT_EQ(s->kind, r.kind) << r.id;
        EXPECT_EQ(s->number, r.number) << r.id;
    }
}

// 4294967296 is one more than 32 bits can hold. The other rows show that a digit is required, a
// minus sign is refused, the prefix is case-sensitive and spaces are not trimmed.
TEST_F(RecorderTest, UnreadableSourceIdsAreRefusedByName) {
    for (std::string id : {"monitor-", "monitor--1", "monitor-4294967296", "Monitor-1", "screen-1", "monitor- 1",
                           "monitor-1 ", "monitor-+"}) {
        EXPECT_FALSE(parse_source_id(id)) << id;
        EXPECT_EQ(start(options("rec-1", id)).json, failed("Unrecognised capture source id: " + id));
    }
    EXPECT_TRUE(engine().starts().empty());
    EXPECT_FALSE(fs::exists(recordings())) << "refused before the folder is prepared";
}

// Options may also come as an array in field order. Three elements are too few and six too many,
// while the next test passes four and five. When several fields are missing, recordingId is the
// one named.
TEST_F(RecorderTest, OptionsTheReaderRefusesArePlainArgumentErrors) {
    struct Row {
        Json options;
        std::vector<std::string> mentions;
    } rows[] = {
        {Json::array({"rec-1", "monitor-1", false}), {"invalid length 3", "StartScreenRecordingOptions"}},
        {Json::array({"rec-1", "monitor-1", false, nullptr, "balanced", 1}),
         {"invalid length 6", "StartScreenRecordingOptions"}},
        {"rec-1", {"StartScreenRecordingOptions"}},
        {{{"recordingId", "r"}, {"sourceId", "monitor-1"}, {"systemAudio", true}, {"quality", "Ultra"}},
         {"`Ultra`", "`smaller`, `balanced`, `sharper`"}},
        {{{"recordingId", "r"}, {"sourceId", "monitor-1"}, {"systemAudio", true}, {"quality", 2}},
         {"RecordingQuality"}},
        {{{"recordingId", "r"}, {"sourceId", "monitor-1"}, {"systemAudio", "yes"}}, {"`systemAudio`"}},
        {Json::object(), {"missing field `recordingId`"}},
        {{{"systemAudio", true}}, {"missing field `recordingId`"}},
        {{{"recordingId", "r"}, {"systemAudio", true}}, {"missing field `sourceId`"}},
        {{{"recordingId", "r"}, {"sourceId", "monitor-1"}}, {"missing field `systemAudio`"}},
    };
    for (const auto& r : rows) {
        Answer a = start(r.options);
        SCOPED_TRACE(r.options.dump() + " -> " + a.error);
        ASSERT_EQ(a.kind, Answer::Kind::Error) << "a plain text, not the structured start error";
        EXPECT_EQ(a.error.rfind(kArgumentError, 0), 0u);
        // Only fragments are compared, so the wording around them may change without breaking the
        // test.
        for (const auto& m : r.mentions) EXPECT_NE(a.error.find(m), std::string::npos) << m;
    }
    EXPECT_TRUE(engine().starts().empty());
}

// Each row pairs one accepted form with the values the engine must receive. Quality left out
// arrives as 1, between smaller (0) and sharper (2). It may also be an object with the name as its
// key, and an unknown field is ignored.
TEST_F(RecorderTest, OptionFormsReachTheEngineWithTheirDefaults) {
    engine().set_start_status(VT_STATUS_FAILED);  // nothing stays active between rows
    struct Row {
        Json options;
        std::int32_t kind;
        std::uint32_t source;
        std::int32_t quality;
        std::int32_t system_audio;
        // An absent or null microphone arrives as no value, while an empty string stays an empty
        // string.
        std::optional<std::string> mic;
    } rows[] = {
        {options("a"), 0, 1, 1, 1, std::nullopt},
        {Json::array({"b", "window-42", false, ""}), 1, 42, 1, 0, ""},
        {Json::array({"c", "monitor-3", true, "usb-mic", "sharper"}), 0, 3, 2, 1, "usb-mic"},
        {{{"recordingId", "d"},
          {"sourceId", "monitor-+0"},
          {"systemAudio", false},
          {"micDeviceUid", nullptr},
          {"quality", {{"smaller", nullptr}}},
          {"unknown", 1}},
         0,
         0,
         0,
         0,
         std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(start(r.options).json, failed("Failed to start native capture"));
    auto starts = engine().starts();
    // Must hold before the loop, which uses the same index for starts and rows.
    ASSERT_EQ(starts.size(), std::size(rows));
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const auto& s = starts[i];
        const auto& r = rows[i];
        // In the array form the recording id is the first element.
        std::string id = r.options.is_array() ? r.options[0] : r.options["recordingId"];
        SCOPED_TRACE(id);
        EXPECT_NE(s.context, nullptr);
        EXPECT_EQ(s.source_kind, r.kind);
        EXPECT_EQ(s.source_id, r.source);
        EXPECT_EQ(s.quality, r.quality);
        EXPECT_EQ(s.system_audio, r.system_audio);
        EXPECT_EQ(s.mic, r.mic);
        EXPECT_EQ(s.path, (recordings() / (id + ".mov")).string());
    }
}

// Several statuses share the kind "failed" and differ only in their text. A status without a text
// of its own, such as -7, gets the general one with its number added.
TEST(StartCodes, EngineStatusesBecomeKindsAndTexts) {
    using app_lib::screen_capture::recorder::codes::start_error_for;
    struct Row {
        std::int32_t status;
        const char* kind;
        const char* message;
    } rows[] = {
        {-1, "failed", "Failed to start native capture"},
        {-2, "permission", "Screen capture was declined"},
        {-3, "sourceNotFound", "Capture source not found (was the display or window closed?)"},
        {-4, "failed", "Video writer setup failed"},
        {-5, "failed", "A screen recording is already active"},
        {-6, "lowDisk", "Less than 500 MB free on the recording volume"},
        {-7, "failed", "Failed to start native capture (status -7)"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(start_error_for(r.status).to_json(), (Json{{"kind", r.kind}, {"message", r.message}})) << r.status;
    }
}

TEST_F(RecorderTest, AFailedEngineStartLeavesNothingAndTheIdCanStartAgain) {
    fs::create_directories(recordings());
    // Starts from a folder that others can read, so the check for 0700 below shows that the start
    // changed it.
    fs::permissions(recordings(), fs::perms(0755));
    engine().set_start_status(VT_STATUS_SOURCE_NOT_FOUND);
    EXPECT_EQ(start(options()).json,
              (Json{{"kind", "sourceNotFound"},
                    {"message", "Capture source not found (was the display or window closed?)"}}));
    // Null means that no recording is active: the id was given up when the engine refused.
    EXPECT_TRUE(call("screen_recording_active").json.is_null());
    EXPECT_EQ(mode_of(recordings()), 0700u) << "an existing folder is restricted too, and stays";

    engine().set_start_status(VT_STATUS_OK);
    EXPECT_TRUE(start(options()).json.is_null());
    EXPECT_EQ(call("screen_recording_active").json, "rec-1");
}

// Access is checked after the recordings folder is prepared, so the folder exists even though the
// start is refused.
TEST_F(RecorderTest, WithoutScreenCaptureAccessTheEngineIsNotAsked) {
    granted = false;
    Answer a = start(options());
    ASSERT_EQ(a.kind, Answer::Kind::StructuredError);
    EXPECT_EQ(a.json["kind"], "permission");
    std::string message = a.json["message"];
    EXPECT_EQ(message,
              "Screen Recording permission is required. Enable it in System Settings → Privacy & Security → Screen "
              "Recording, then relaunch the app - macOS only applies the grant to a fresh launch.");
    // The size counts bytes. The text has 182 characters, and its two arrows take three bytes each
    // in UTF-8, which adds 4.
    EXPECT_EQ(message.size(), 186u);
    EXPECT_TRUE(engine().starts().empty());
    EXPECT_TRUE(call("screen_recording_active").json.is_null());
    EXPECT_EQ(mode_of(recordings()), 0700u) << "created new, owner only";
}

// Most starts here break a rule while a later one is broken too or a recording is running, so the
// message shows which check comes first. Changing the order of the checks changes these answers.
TEST_F(RecorderTest, RefusalsComeInTheirOrder) {
    // The window guard comes first, whatever else is wrong, in the structured form.
    EXPECT_EQ(start(options("bad id", "screen-1"), "other").json,
              failed("This command may only be invoked from the 'main' window, not 'other'."));
    // The source id is unreadable as well, but the recording id is judged first.
    EXPECT_EQ(start(options("bad id", "screen-1")).json, failed("Invalid recording id: bad id"));

    fs::create_directories(recordings());
    // The link's target does not exist. A check that follows links would find no file here, so the
    // link itself has to be looked at.
    fs::create_symlink(recordings() / "nowhere", recordings() / "link.mov");
    EXPECT_EQ(start(options("link")).json, failed("Recording path is a symlink: link"));

    Json nul_mic = options();
    // The length is given because a plain C string would end at the NUL: 3 + 1 + 3 = 7 bytes.
    nul_mic["micDeviceUid"] = std::string("usb\0mic", 7);
    EXPECT_EQ(start(nul_mic).json, failed("Mic device id contains a NUL byte"));

    std::ofstream(recordings() / "rec-1.mov") << "left over";
    EXPECT_EQ(start(options("rec-1")).json, failed("A recording file already exists for id rec-1"));
    EXPECT_TRUE(call("screen_recording_active").json.is_null()) << "nothing is published";
    EXPECT_TRUE(engine().starts().empty());

    // rec-1.mov is still there from above, so the next start for rec-1 breaks two rules at once.
    start_recording("rec-2");
    EXPECT_EQ(start(options("rec-1")).json, failed("A screen recording is already active"))
        << "the running recording is named before the file that exists";
    // The one start is that of rec-2; the refused one did not reach the engine.
    EXPECT_EQ(engine().starts().size(), 1u);
    EXPECT_EQ(call("screen_recording_active").json, "rec-2");
}

TEST_F(RecorderTest, ARecordingPathThatIsNotUtf8IsRefusedRatherThanRewritten) {
    auto base = vt_test::fresh_dir("latin1");
    // The literal is split because a hex escape takes every hex digit that follows, and the next
    // letter, e, is one.
    auto data = base /
                "donn\xe9"
                "es";  // ISO-8859-1 bytes, as an old home folder may have them
    vt::fw::Paths paths;
    paths.home = base;
    paths.app_data = data;
    paths.app_log = base / "logs";
    // The app from SetUp is taken down before one with the odd data folder is built in its place.
    app.reset();
    open(paths);
    EXPECT_EQ(start(options()).json, failed("Recording path is not valid UTF-8"));
    EXPECT_TRUE(engine().starts().empty());
    EXPECT_TRUE(call("screen_recording_active").json.is_null());
    // The app goes before its folders are removed, since its data and log paths lie under them.
    app.reset();
    fs::remove_all(base);
}

// Holds the engine inside its start call to see how other commands behave meanwhile. The active id
// is already published, the elapsed time is refused at once as busy, and a pause waits its turn.
TEST_F(RecorderTest, WhileTheEngineStartsTheIdIsActiveAndSessionCommandsWait) {
    engine().hold_start();
    // invoke returns a future, so the test thread stays free while the start is held.
    auto started = app->backend->invoke("main", "start_screen_recording", start_args(options()));
    // Without this wait the checks below could run before the start has reached the engine.
    engine().wait_until_start_held();

    EXPECT_EQ(call("screen_recording_active").json, "rec-1");
    EXPECT_EQ(call("screen_recording_elapsed_ms").error, "The recorder is busy");
    auto paused = app->backend->invoke("main", "pause_screen_recording");
    // A timeout is the expected result: the pause must still be unanswered after 20 ms.
    EXPECT_EQ(paused.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);

    engine().release_start();
    // The limit makes a stuck command fail the test, where a bare get would block for good.
    ASSERT_EQ(started.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(paused.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(started.get().json.is_null());
    EXPECT_TRUE(paused.get().json.is_null());
    EXPECT_EQ(engine().trace(), (std::vector<std::string>{"start>", "<start", "pause>", "<pause"}))
        << "the pause ran only after the start had returned";
}

}  // namespace
