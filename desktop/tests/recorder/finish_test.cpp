/*
 * Drives a recording to its end by finish, cancel or application exit and checks who may touch its
 * file meanwhile. When the engine's stop reports the file as not settled, the id passes from
 * active to a mark in a shared registry, and a watch on another thread polls the file's length
 * until it can clear that mark. Reading the file or deleting it by id is refused in both stages.
 * The fake clock and the engine's stop can be held, which freezes those stages for inspection; a
 * hold has to be set before the command it affects and released before waiting for the result.
 */
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "application.h"
#include "fake_clock.h"
#include "file_helpers.h"
#include "recorder_fixture.h"
#include "screen_capture/recorder/settling.h"

namespace {

using namespace vt_test;
namespace fs = std::filesystem;
namespace rec = app_lib::screen_capture::recorder;

const std::string kSettlingText = "The recording is still finalizing";
const std::string kBusyText = "Recording is still being written or finalized";
const std::string kNeverSettled =
    "app_lib::screen_capture::recorder::settling WARN [ScreenRecorder] a recording never settled within 60 s; "
    "releasing it anyway";

// Waits for something another thread does; generous, it only bounds a failing test.
template <class Pred>
bool eventually(Pred pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Matches the level with a space on both sides, the way it stands between target and message in a
// log line, so a longer word containing it is not picked up.
std::vector<std::string> lines_with(const std::vector<std::string>& lines, const std::string& level) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        if (l.find(" " + level + " ") != std::string::npos) out.push_back(l);
    }
    return out;
}

// Runs the watch on the test's own thread against a fake clock, so a minute of polling costs no
// real time. The number of sleeps shows when it gave up: one is enough for a length that holds or
// a file that is missing, while sixty end in the warning. The mark is gone in every row, warned or
// not.
TEST(SettlingWatch, EndsWhenTheLengthHoldsTheFileGoesOrAMinutePassed) {
    auto dir = fresh_dir("settle");
    auto path = dir / "r.mov";
    auto append = [&](int) { std::ofstream(path, std::ios::app) << "x"; };
    struct Row {
        const char* name;
        // An empty string differs from none: the file exists with length 0, which never counts as
        // settled however long it holds.
        std::optional<std::string> content;  // none: no file at the start
        std::function<void(int)> on_sleep;
        int sleeps;
        bool warned;
    } rows[] = {
        {"stable non-zero length", "12345", nullptr, 1, false},
        {"deleted while watched", "12345", [&](int) { fs::remove(path); }, 1, false},
        {"never there", std::nullopt, nullptr, 1, false},
        {"grows twice, then holds", "12345",
         [&](int n) {
             // The length goes 5, 6, 7 over the first two sleeps and is still 7 after the third,
             // hence three sleeps.
             if (n <= 2) append(n);
         },
         3, false},
        {"stays empty", "", nullptr, 60, true},
        {"grows at every poll", "1", append, 60, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one path, so a file left by the row before must go first; removing a
        // missing file is no error.
        fs::remove(path);
        if (r.content) write_file(path, *r.content);
        auto log = std::make_shared<CapturedLog>();
        vt::log::set_sink(log, vt::log::Level::Debug);
        FakeClock clock;
        clock.on_sleep(r.on_sleep);
        auto registry = std::make_shared<rec::SettlingRecordings>();
        auto generation = registry->mark("r");
        rec::watch_until_settled_with(registry, "r", generation, path, clock.clocks());
        vt::log::clear_sink();
        EXPECT_EQ(clock.sleeps(), r.sleeps);
        EXPECT_FALSE(registry->contains("r"));
        // Compares the whole log, captured from Debug up, so a stray line at a lower level fails
        // the row too.
        EXPECT_EQ(log->take(), r.warned ? std::vector<std::string>{kNeverSettled} : std::vector<std::string>{});
    }
    fs::remove_all(dir);
}

// An id can be marked again while an earlier watch still runs. Clearing takes the generation that
// marking returned, so the older watch ends without lifting the newer protection, and only the
// newer generation's clear removes it.
TEST(SettlingWatch, AnOlderGenerationsEndLeavesANewerMark) {
    auto dir = fresh_dir("settle-gen");
    write_file(dir / "r.mov", "12345");
    auto registry = std::make_shared<rec::SettlingRecordings>();
    auto older = registry->mark("r");
    rec::SettlingGeneration newer = 0;
    FakeClock clock;
    // Runs inside the watch's own sleep, which places the second mark after the watch began and
    // before it clears its own.
    clock.on_sleep([&](int) { newer = registry->mark("r"); });
    rec::watch_until_settled_with(registry, "r", older, dir / "r.mov", clock.clocks());
    EXPECT_GT(newer, older);
    EXPECT_TRUE(registry->contains("r"));
    registry->clear("r", newer);
    EXPECT_FALSE(registry->contains("r"));
    fs::remove_all(dir);
}

class FinishTest : public RecorderTest {
protected:
    // The base class goes first because state() belongs to the application it opens. The clocks
    // are swapped before a test can finish a recording, so no watch sleeps in real time, and the
    // log starts after the setup, leaving startup lines out of it.
    void SetUp() override {
        RecorderTest::SetUp();
        state()->clocks = clock.clocks();
        vt::log::set_sink(log, vt::log::Level::Debug);
    }
    // Asks for more than the 10 and 7 byte files read back in these tests, so the size of the
    // answer is the size of the file.
    Answer read(const std::string& id) {
        return call("read_recording_chunk", {{"recordingId", id}, {"offset", 0}, {"length", 100}});
    }
    fs::path file(const std::string& id) const { return recordings() / (id + ".mov"); }

    FakeClock clock;
    // Taking the lines also empties the log, so a later check in the same test sees only what came
    // after the previous one.
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
};

TEST_F(FinishTest, ASettledFinishAnswersTheSevenKeysAndFreesTheFileAtOnce) {
    start_recording("rec-1");
    write_file(file("rec-1"), "0123456789");
    // Length in milliseconds, settled flag, then the dropped video, system audio and microphone
    // counts. The fraction is cut off, not rounded: 1234.9 becomes 1234.
    engine().set_stop_outcome({1234.9, 1, {7, 8, 9}});
    EXPECT_EQ(call("finish_screen_recording").json, (Json{{"recordingId", "rec-1"},
                                                          {"durationMs", 1234},
                                                          {"fileSizeBytes", 10},
                                                          {"sizeUnknown", false},
                                                          {"droppedVideoFrames", 7},
                                                          {"droppedSystemAudioBuffers", 8},
                                                          {"droppedMicrophoneBuffers", 9}}));
    EXPECT_TRUE(call("screen_recording_active").json.is_null());
    EXPECT_FALSE(state()->settling->contains("rec-1"));
    EXPECT_EQ(read("rec-1").raw_bytes().size(), 10u);
    EXPECT_TRUE(engine().probes().empty());
    EXPECT_EQ(clock.sleeps(), 0) << "no watch for a settled file";

    // The first finish gave up the active id, so a second one is refused before it reaches the
    // engine and the stop count stays at 1.
    EXPECT_EQ(call("finish_screen_recording").error, "No screen recording is active");
    EXPECT_EQ(engine().stops(), 1);
    EXPECT_TRUE(lines_with(log->take(), "WARN").empty());
}

// The engine's duration wins when it is positive. In these rows the file is probed for a duration
// only where the engine said 0 and the file is both settled and non-empty; a failed probe, a
// negative number and NaN come out as 0. The size is whatever is on disk, and it is called unknown
// when the writer had not settled, even if there is no file.
TEST_F(FinishTest, SizeAndDurationFollowTheFileAndTheEngine) {
    // The ceiling for a duration too large for the field, as with 1e30: converting such a double
    // to an integer directly is undefined in C++, so it has to be clamped.
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    const std::string ten = "0123456789";
    struct Row {
        double engine_ms;
        std::int32_t settled;
        std::optional<std::string> content;  // none: the file was never written
        double probe;
        std::uint64_t duration;
        std::uint64_t size;
        bool unknown;
        bool probed;
    } rows[] = {
        {0, 1, ten, 500.7, 500, 10, false, true},
        {0, 1, ten, -1, 0, 10, false, true},
        {-5, 0, ten, 500, 0, 10, true, false},
        {0, 1, "", 500, 0, 0, false, false},
        {0, 1, std::nullopt, 500, 0, 0, false, false},
        {0, 0, std::nullopt, 500, 0, 0, true, false},
        {std::nan(""), 1, ten, 500, 0, 10, false, false},
        {1e30, 1, ten, 500, kMax, 10, false, false},
    };
    int n = 0;
    for (const auto& r : rows) {
        // A new id for each row keeps files and settling marks of earlier rows out of this one.
        std::string id = "rec-" + std::to_string(++n);
        SCOPED_TRACE(id);
        start_recording(id);
        if (r.content) write_file(file(id), *r.content);
        engine().set_stop_outcome({r.engine_ms, r.settled, {0, 0, 0}});
        engine().set_probe_answer(r.probe);
        // The engine keeps its list of probes across rows, so only the growth during this finish
        // counts.
        auto probes_before = engine().probes().size();
        Json out = call("finish_screen_recording").json;
        EXPECT_EQ(out["durationMs"], r.duration);
        EXPECT_EQ(out["fileSizeBytes"], r.size);
        EXPECT_EQ(out["sizeUnknown"], r.unknown);
        EXPECT_EQ(engine().probes().size() - probes_before, r.probed ? 1u : 0u);
    }
}

TEST_F(FinishTest, AnUnsettledFileIsRefusedUntilItsWatchClearsIt) {
    // Keeps the watch in its first sleep, so the mark cannot vanish before the refusals below are
    // checked.
    clock.hold();
    start_recording("rec-1");
    write_file(file("rec-1"), "1234567");
    engine().set_stop_outcome({900, 0, {0, 0, 0}});
    Json out = call("finish_screen_recording").json;
    // The current length is still reported; the flag next to it says that it may not be final.
    EXPECT_EQ(out["fileSizeBytes"], 7);
    EXPECT_EQ(out["sizeUnknown"], true);
    EXPECT_EQ(out["durationMs"], 900);
    EXPECT_EQ(lines_with(log->take(), "WARN"),
              (std::vector<std::string>{"app_lib::screen_capture::recorder WARN [ScreenRecorder] the writer had not "
                                        "settled when the finish returned; reporting the size as unknown"}));

    EXPECT_EQ(read("rec-1").error, kSettlingText);
    // Skipping the duration does not get round the mark.
    EXPECT_EQ(call("probe_recording", {{"recordingId", "rec-1"}, {"skipDuration", true}}).error, kSettlingText);
    EXPECT_EQ(call("delete_recording_file", {{"recordingId", "rec-1"}}).error, kSettlingText);
    EXPECT_TRUE(fs::exists(file("rec-1")));

    clock.release();
    ASSERT_TRUE(eventually([&] { return !state()->settling->contains("rec-1"); }));
    EXPECT_EQ(clock.sleeps(), 1) << "cleared at the first poll";
    EXPECT_EQ(read("rec-1").raw_bytes().size(), 7u);
    EXPECT_TRUE(lines_with(log->take(), "WARN").empty());
}

// Unlike a delete by id, deleting everything does not spare a settling recording, nor does it list
// the id as deferred. The mark outlasts the file until the watch next looks.
TEST_F(FinishTest, DeleteAllRemovesASettlingRecording) {
    clock.hold();
    start_recording("rec-1");
    write_file(file("rec-1"));
    engine().set_stop_outcome({900, 0, {0, 0, 0}});
    ASSERT_EQ(call("finish_screen_recording").json["sizeUnknown"], true);
    EXPECT_EQ(call("delete_all_recording_files").json, (Json{{"deferredRecordingIds", Json::array()}}));
    EXPECT_FALSE(fs::exists(file("rec-1")));
    clock.release();
    EXPECT_TRUE(eventually([&] { return !state()->settling->contains("rec-1"); })) << "the watch sees it gone";
}

// Cancel discards the file, so there is nothing left to protect and no mark is set. The active id
// is given up even when the delete fails, otherwise no new recording could start.
TEST_F(FinishTest, CancelStopsRemovesTheFileAndNeverMarksIt) {
    EXPECT_EQ(call("cancel_screen_recording").error, "No screen recording is active");
    EXPECT_EQ(engine().stops(), 0) << "nothing to stop";

    start_recording("rec-1");
    write_file(file("rec-1"));
    EXPECT_TRUE(call("cancel_screen_recording").json.is_null());
    EXPECT_FALSE(fs::exists(file("rec-1")));
    EXPECT_FALSE(state()->settling->contains("rec-1"));
    EXPECT_TRUE(call("screen_recording_active").json.is_null());
    EXPECT_EQ(call("cancel_screen_recording").error, "No screen recording is active");
    EXPECT_EQ(engine().stops(), 1);

    start_recording("rec-2");
    EXPECT_TRUE(call("cancel_screen_recording").json.is_null()) << "a file never written";

    start_recording("rec-3");
    // A directory in the file's place makes the delete fail. An empty one would be removed by
    // std::filesystem::remove, so the expected error also pins down that only a file is deleted.
    fs::create_directories(file("rec-3"));
    EXPECT_EQ(call("cancel_screen_recording").error, "Cannot delete recording file: Is a directory");
    EXPECT_TRUE(call("screen_recording_active").json.is_null()) << "idle all the same";
    start_recording("rec-4");
}

// Looks for a gap in the handover: if the active id were dropped before the settling mark was set,
// a read or delete landing in between would succeed. Two threads keep trying across that moment,
// in 25 rounds to give a rare interleaving a chance.
TEST_F(FinishTest, IdsBetweenActiveAndSettlingAreNeverFree) {
    clock.hold();  // every watch keeps its mark for the whole test
    for (int i = 0; i < 25; ++i) {
        std::string id = "rec-" + std::to_string(i);
        start_recording(id);
        write_file(file(id), "0123456789");
        engine().set_stop_outcome({100, 0, {0, 0, 0}});
        engine().hold_stop();
        auto finished = app->backend->invoke("main", "finish_screen_recording");
        // The finish runs on another thread; waiting here makes sure the recording is inside the
        // engine's stop before the calls begin.
        engine().wait_until_stop_held();

        std::atomic<bool> done{false};
        std::atomic<int> freed{0};
        std::vector<std::thread> hammers;
        for (const char* command : {"delete_recording_file", "read_recording_chunk"}) {
            // The command and id change with the loops and are copied; the rest is captured by
            // reference, which holds because the threads are joined before the round ends.
            hammers.emplace_back([&, command, id] {
                Json args = {{"recordingId", id}, {"offset", 0}, {"length", 4}};
                if (std::string(command) == "delete_recording_file") args = {{"recordingId", id}};
                // At least five calls are made even when the finish is over before this thread
                // gets to run.
                for (int calls = 0; !done || calls < 5; ++calls) {
                    auto a = app->backend->invoke("main", command, args).get();
                    if (!a.is_error())
                        ++freed;
                    else if (a.error != kBusyText && a.error != kSettlingText)
                        ADD_FAILURE() << a.error;
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine().release_stop();
        Json out = finished.get().json;
        // Set only after the answer arrived, so the calls span both refusals: busy before the
        // handover, settling after it.
        done = true;
        for (auto& h : hammers) h.join();
        EXPECT_EQ(freed.load(), 0) << id;
        EXPECT_EQ(out["fileSizeBytes"], 10) << id;
        EXPECT_TRUE(fs::exists(file(id))) << id;
    }
    clock.release();
    EXPECT_TRUE(eventually([&] { return clock.sleeps() >= 25; }));
}

TEST_F(FinishTest, AWatchOutlivesTheApplicationThatStartedIt) {
    clock.hold();
    start_recording("rec-1");
    write_file(file("rec-1"), "12345");
    engine().set_stop_outcome({900, 0, {0, 0, 0}});
    ASSERT_EQ(call("finish_screen_recording").json["sizeUnknown"], true);
    // A weak pointer does not keep the registry alive, so whether it has expired tells if the
    // watch still owns a share.
    std::weak_ptr<rec::SettlingRecordings> registry = state()->settling;
    app.reset();
    ASSERT_FALSE(registry.expired()) << "the watch shares the registry";
    clock.release();
    EXPECT_TRUE(eventually([&] { return registry.expired(); })) << "and lets it go when it ends";
}

// Feeds the run events straight to the application's handler. The exit request does the
// finalizing; the exit event that follows must find nothing left to do.
class ExitTest : public FinishTest {
protected:
    void exit_requested() { app_lib::on_run_event(app->handle(), {vt::fw::RunEventKind::ExitRequested}); }
    void exited() { app_lib::on_run_event(app->handle(), {vt::fw::RunEventKind::Exit}); }
};

TEST_F(ExitTest, IdleReturnsAtOnceAndSaysNothing) {
    exit_requested();
    exited();
    EXPECT_EQ(engine().stops(), 0);
    EXPECT_TRUE(log->take().empty());
}

TEST_F(ExitTest, TheFileStaysProtectedUntilTheEnginesStopReturned) {
    start_recording("rec-1");
    write_file(file("rec-1"));
    engine().hold_stop();
    // The request blocks until the engine's stop returns, so it needs its own thread while this
    // one checks the commands.
    std::thread quitting([&] { exit_requested(); });
    engine().wait_until_stop_held();
    EXPECT_EQ(call("screen_recording_active").json, "rec-1");
    EXPECT_EQ(read("rec-1").error, kBusyText);
    // An active recording is deferred and its id reported, where a settling one would be deleted.
    EXPECT_EQ(call("delete_all_recording_files").json, (Json{{"deferredRecordingIds", {"rec-1"}}}));
    engine().release_stop();
    quitting.join();

    EXPECT_EQ(engine().stops(), 1);
    EXPECT_TRUE(fs::exists(file("rec-1")));
    EXPECT_TRUE(call("screen_recording_active").json.is_null());
    EXPECT_FALSE(state()->settling->contains("rec-1")) << "no mark at exit";
    exited();
    EXPECT_EQ(engine().stops(), 1) << "the second call returns at once";
    auto lines = log->take();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "app_lib::screen_capture::recorder INFO [ScreenRecorder] finalizing active recording before exit"),
        lines.end());
    EXPECT_TRUE(lines_with(lines, "WARN").empty());
}

TEST_F(ExitTest, AStopHeldPastTheLimitIsLeftBehindWithAWarning) {
    // Shortens the real wait so that the held stop outlasts it; the warning's wording is fixed and
    // does not follow this value.
    state()->exit_wait = std::chrono::milliseconds(20);
    start_recording("rec-1");
    engine().hold_stop();
    exit_requested();
    EXPECT_EQ(lines_with(log->take(), "WARN"),
              (std::vector<std::string>{"app_lib::screen_capture::recorder WARN [ScreenRecorder] the recording did not "
                                        "finalize within 30 s of exit; the fragments already written stay playable"}));
    // The 20 ms may run out before the finalizing thread has reached the engine, so wait for it to
    // arrive before letting it go.
    engine().wait_until_stop_held();
    engine().release_stop();
    EXPECT_TRUE(eventually([&] { return !state()->active_recording_id(); }));
}

TEST_F(ExitTest, AFinaliserLeftBehindOutlivesTheApplication) {
    state()->exit_wait = std::chrono::milliseconds(20);
    start_recording("rec-1");
    engine().hold_stop();
    exit_requested();
    engine().wait_until_stop_held();
    // Held weakly for the same reason as the registry above: only the finalizing thread can keep
    // the state alive once the application is gone.
    std::weak_ptr<ScreenRecorderState> held = state();
    app.reset();
    ASSERT_FALSE(held.expired()) << "the finalising thread shares the state";
    engine().release_stop();
    EXPECT_TRUE(eventually([&] { return held.expired(); }));
    // Tearing down the application did not issue a second stop.
    EXPECT_EQ(engine().stops(), 1);
}

// A failing stop leaves two warnings in this order: the engine layer reports the status, then the
// exit path says that finalizing failed, with the same status.
TEST_F(ExitTest, AFailedEngineStopIsLogged) {
    start_recording("rec-1");
    engine().set_stop_status(VT_STATUS_FAILED);
    exit_requested();
    const std::string status = std::to_string(VT_STATUS_FAILED);
    EXPECT_EQ(lines_with(log->take(), "WARN"),
              (std::vector<std::string>{
                  "app_lib::screen_capture::recorder::macos WARN [ScreenRecorder] stop reported status " + status,
                  "app_lib::screen_capture::recorder WARN [ScreenRecorder] finalize on exit failed: the engine's stop "
                  "answered status " +
                      status}));
}

}  // namespace
