/*
 * Checks how recordings are named, listed, read, probed, deleted and swept, using real files in a
 * test directory. Most tests put files in place, issue a command through the fixture and compare
 * both the answer and what is left on disk. A few call the underlying functions directly, to get
 * past an earlier check or to supply their own directory and time. An id stands for the file named
 * after it with ".mov", and the recording in progress is protected throughout.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "file_helpers.h"
#include "recorder_fixture.h"
#include "screen_capture/recorder/paths.h"
#include "screen_capture/recorder/recording_files.h"

namespace {

using namespace vt_test;
namespace fs = std::filesystem;
namespace rec = app_lib::screen_capture::recorder;

TEST_F(RecorderTest, RecordingPathRefusesBadIdsAndLinks) {
    // The second id is one character over the limit of 80. The slash would let an id name a file
    // outside the directory, and the two-byte letter shows that non-ASCII text is refused.
    for (std::string id :
         std::vector<std::string>{"", std::string(81, 'a'), "a_b", "\xc3\xa9", "../x", "a/b", "a.b", "a b"}) {
        auto path = rec::recording_path(app->handle(), id);
        ASSERT_FALSE(path) << id;
        EXPECT_EQ(path.error(), "Invalid recording id: " + id);
    }
    auto longest = rec::recording_path(app->handle(), std::string(80, 'Z'));
    ASSERT_TRUE(longest);
    EXPECT_EQ(*longest, recordings() / (std::string(80, 'Z') + ".mov")) << "a missing file is the caller's business";

    fs::create_directories(recordings());
    // The target does not exist, so a check that follows links would report a missing file and let
    // this through. The link itself has to be examined.
    fs::create_symlink(recordings() / "nowhere", recordings() / "dangling.mov");
    auto link = rec::recording_path(app->handle(), "dangling");
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), "Recording path is a symlink: dangling");
}

TEST_F(RecorderTest, ListingKeepsOnlyRegularFilesNamedAfterAnId) {
    EXPECT_EQ(call("list_recording_files").json, Json::array()) << "no directory yet";
    EXPECT_FALSE(fs::exists(recordings())) << "listing never creates it";

    write_file(recordings() / "a.mov", "12345");
    // The fraction is cut, not rounded: 987,654,321 ns counts as 987 ms.
    set_mtime(recordings() / "a.mov", 1'700'000'000, 987'654'321);
    for (std::string name :
         std::vector<std::string>{"notes.txt", "x.avi", "y.movie", ".mov", "a.b.mov", "bad id.mov", "under_score.mov",
                                  std::string(81, 'q') + ".mov",
                                  // an id listed from it would resolve to "B-2.mov", another file here
                                  "B-2.MOV", "c.Mov"}) {
        write_file(recordings() / name);
    }
    // Both have a well-formed name, so it is the kind of entry that must rule them out.
    fs::create_symlink(recordings() / "a.mov", recordings() / "l.mov");
    fs::create_directories(recordings() / "d.mov");
    EXPECT_EQ(call("list_recording_files").json,
              (Json{{{"recordingId", "a"}, {"fileSizeBytes", 5}, {"modifiedMs", 1'700'000'000'987}}}));

    write_file(recordings() / "old.mov");
    // Half a second into a day before 1970. The negative time is reported as 0.
    set_mtime(recordings() / "old.mov", -86'400, 500'000'000);
    start_recording("rec-1");
    write_file(recordings() / "rec-1.mov");
    Json listing = call("list_recording_files").json;
    // The two are "a" and "old"; the loop looks the entry up by id, so the test does not depend on
    // the order of the listing.
    ASSERT_EQ(listing.size(), 2u) << listing.dump() << " (the recording in progress is never listed)";
    for (const auto& entry : listing) {
        if (entry["recordingId"] == "old") {
            EXPECT_EQ(entry["modifiedMs"], 0) << "before 1970";
        }
    }
}

// Adds one file that is larger than a single chunk. Its bytes follow a varying pattern, so data
// read from a wrong offset is noticed.
class ChunkReads : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        bytes = pattern(kSize);
        write_file(recordings() / "big.mov", bytes);
    }
    Answer read(const std::string& id, std::uint64_t offset, std::uint64_t length) {
        return call("read_recording_chunk", {{"recordingId", id}, {"offset", offset}, {"length", length}});
    }
    static constexpr std::size_t kSize = 20'000'000;
    std::vector<std::uint8_t> bytes;
};

TEST_F(ChunkReads, AnswersAtMostOneChunkOfTheFilesOwnBytesInSharedMemory) {
    auto span_of = [](const Answer& a) {
        auto got = a.raw_bytes();
        return std::vector<std::uint8_t>(got.begin(), got.end());
    };
    // Asks for the whole file and gets 16 MiB, which leaves 3,222,784 bytes for a later read.
    auto first = read("big", 0, 20'000'000);
    ASSERT_EQ(first.kind, Answer::Kind::Bytes) << first.error;
    // Read straight into the memory the page's process is handed, with no vector in between.
    ASSERT_TRUE(first.shared);
    EXPECT_TRUE(first.bytes.empty());
    ASSERT_EQ(first.raw_bytes().size(), 16'777'216u);
    // Seeking to the end gives the size of the memory object itself, so this proves it holds
    // nothing beyond the answered bytes.
    EXPECT_EQ(static_cast<std::size_t>(::lseek(first.shared->fd(), 0, SEEK_END)), 16'777'216u);
    EXPECT_TRUE(std::equal(first.raw_bytes().begin(), first.raw_bytes().end(), bytes.begin()));

    // Starts at 19,999,990, so only 10 of the 100 bytes asked for exist.
    auto tail = read("big", kSize - 10, 100);
    ASSERT_EQ(tail.kind, Answer::Kind::Bytes) << tail.error;
    EXPECT_EQ(span_of(tail), std::vector<std::uint8_t>(bytes.end() - 10, bytes.end()));
    EXPECT_EQ(static_cast<std::size_t>(::lseek(tail.shared->fd(), 0, SEEK_END)), 10u) << "no more than the file holds";

    auto middle = read("big", 12'345, 7);
    EXPECT_EQ(span_of(middle), std::vector<std::uint8_t>(bytes.begin() + 12'345, bytes.begin() + 12'352));

    // Reading at or past the end is an empty answer, not an error. 2^63 does not fit a signed file
    // offset, and adding the last pair would wrap around, so neither may reach the system
    // unchecked.
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Row {
        std::uint64_t offset, length;
    } empty[] = {{0, 0}, {kSize, 10}, {kSize + 1, 10}, {std::uint64_t{1} << 63, 10}, {kMax, kMax}};
    for (const auto& r : empty) {
        auto a = read("big", r.offset, r.length);
        EXPECT_EQ(a.kind, Answer::Kind::Bytes) << r.offset << ": " << a.error;
        EXPECT_TRUE(a.raw_bytes().empty()) << r.offset;
    }
}

TEST_F(ChunkReads, RefusesWhatIsNoRegularFileWithoutWaiting) {
    EXPECT_EQ(read("missing", 0, 10).error, "Cannot open recording file: No such file or directory");
    // Opening a pipe for reading normally waits for a writer. There is none here, so an ordinary
    // open would block the test forever.
    ASSERT_EQ(::mkfifo((recordings() / "pipe.mov").c_str(), 0600), 0);
    EXPECT_EQ(read("pipe", 0, 10).error, "Cannot open recording file: not a regular file") << "never a hang";
    fs::create_directories(recordings() / "dir.mov");
    EXPECT_EQ(read("dir", 0, 10).error, "Cannot open recording file: not a regular file");

    // A link put in place after the path was checked is not followed.
    fs::create_symlink(recordings() / "big.mov", recordings() / "swapped.mov");
    // Called directly because the command would already refuse the link while resolving the id.
    // The text is the system's message for an open that declines to follow links.
    auto swapped = rec::read_chunk(recordings() / "swapped.mov", 0, 10);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error(), "Cannot open recording file: Too many levels of symbolic links");
}

TEST_F(RecorderTest, ProbeAnswersSizeAndAUsableDuration) {
    write_file(recordings() / "m.mov", "0123456789");
    auto probe = [&](const std::string& id, bool skip) {
        return call("probe_recording", {{"recordingId", id}, {"skipDuration", skip}});
    };
    EXPECT_EQ(probe("gone", false).error, "RECORDING_NOT_FOUND");
    EXPECT_EQ(probe("gone", true).error, "RECORDING_NOT_FOUND");

    // A usable duration is set first, so the 0 in the next answer can only come from skipping.
    engine().set_probe_answer(5000);
    EXPECT_EQ(probe("m", true).json, (Json{{"durationMs", 0}, {"fileSizeBytes", 10}}));
    EXPECT_TRUE(engine().probes().empty()) << "skipping asks the engine nothing";

    // A duration has to be finite and at least one whole millisecond: 0.4 would be cut to 0 and
    // becomes null. Infinity is null as well, unlike in the elapsed time, while the finite 1e300
    // saturates.
    struct Row {
        double engine;
        Json duration;
    } rows[] = {{-1, nullptr},
                {0.4, nullptr},
                {1.0, 1},
                {1234.9, 1234},
                {std::nan(""), nullptr},
                {INFINITY, nullptr},
                {-INFINITY, nullptr},
                {1e300, std::numeric_limits<std::uint64_t>::max()}};
    for (const auto& r : rows) {
        engine().set_probe_answer(r.engine);
        EXPECT_EQ(probe("m", false).json, (Json{{"durationMs", r.duration}, {"fileSizeBytes", 10}})) << r.engine;
    }
    EXPECT_EQ(engine().probes().back(), (recordings() / "m.mov").string());
}

TEST_F(RecorderTest, TheRecordingInProgressIsNeitherReadProbedNorDeleted) {
    start_recording("rec-1");
    // The file exists under a valid name, so the refusals come from the id being active and not
    // from a missing file.
    write_file(recordings() / "rec-1.mov");
    const std::string busy = "Recording is still being written or finalized";
    EXPECT_EQ(call("read_recording_chunk", {{"recordingId", "rec-1"}, {"offset", 0}, {"length", 4}}).error, busy);
    // Skipping the duration does not get around the refusal, although it would not involve the
    // engine.
    EXPECT_EQ(call("probe_recording", {{"recordingId", "rec-1"}, {"skipDuration", true}}).error, busy);
    EXPECT_EQ(call("delete_recording_file", {{"recordingId", "rec-1"}}).error, busy);
    EXPECT_TRUE(fs::exists(recordings() / "rec-1.mov"));
}

TEST_F(RecorderTest, DeletingOneSucceedsOnlyWhenTheFileIsGone) {
    auto remove = [&](const std::string& id) { return call("delete_recording_file", {{"recordingId", id}}); };
    // Deleting is repeatable: a file that is already gone counts as success, but an invalid id is
    // still an error.
    EXPECT_TRUE(remove("none").json.is_null()) << "no directory";
    write_file(recordings() / "a.mov");
    EXPECT_TRUE(remove("a").json.is_null());
    EXPECT_FALSE(fs::exists(recordings() / "a.mov"));
    EXPECT_TRUE(remove("a").json.is_null()) << "again";
    EXPECT_EQ(remove("a_b").error, "Invalid recording id: a_b");

    // The directory is empty, and std::filesystem::remove would delete it, so the error shows that
    // only files are unlinked.
    fs::create_directories(recordings() / "d.mov");
    EXPECT_EQ(remove("d").error, "Cannot delete recording file: Is a directory");
    EXPECT_TRUE(fs::exists(recordings() / "d.mov"));
}

TEST_F(RecorderTest, DeleteAllSparesTheRecordingInProgressAndReportsIt) {
    EXPECT_EQ(call("delete_all_recording_files").json, (Json{{"deferredRecordingIds", Json::array()}}));
    start_recording("rec-1");
    write_file(recordings() / "rec-1.mov");
    // Names that the listing leaves out, such as "bad id.mov" and "B-2.MOV", are still deleted
    // here.
    for (std::string name : {"a.mov", "bad id.mov", "B-2.MOV", "settling.mov", "notes.txt"}) {
        write_file(recordings() / name);
    }
    fs::create_directories(recordings() / "x.mov");
    // Deleting must remove the link but leave its target, which is why notes.txt survives below.
    fs::create_symlink(recordings() / "notes.txt", recordings() / "l.mov");
    // A settling mark does not spare a file from this command; only the active recording is
    // deferred.
    state()->settling->mark("settling");

    EXPECT_EQ(call("delete_all_recording_files").json, (Json{{"deferredRecordingIds", {"rec-1"}}}));
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(recordings())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"rec-1.mov", "notes.txt", "x.mov"}));

    // The recording is still active, but with no directory there is nothing to defer.
    fs::remove_all(recordings());
    EXPECT_EQ(call("delete_all_recording_files").json, (Json{{"deferredRecordingIds", Json::array()}}))
        << "no directory: not even the active id";
}

TEST(DeleteAll, ReportsEntriesItCouldNotRemoveByIdOnly) {
    auto dir = fresh_dir("delete-all");
    // Removal fails for every entry of a directory its owner may not write to; root may anyway.
    if (::geteuid() == 0) GTEST_SKIP() << "removal cannot be made to fail as root";
    for (std::string name : {"a.mov", "bad id.mov", "b.MOV"}) write_file(dir / name);
    // Read and execute rights still allow listing and examining the entries; unlinking needs write
    // permission on the directory.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    auto deferred = rec::delete_recording_files_in(dir, std::nullopt);
    // Restored before the assertion, which could otherwise leave behind a directory that cannot be
    // emptied.
    fs::permissions(dir, fs::perms::owner_all);
    ASSERT_TRUE(deferred);
    std::set<std::string> ids(deferred->begin(), deferred->end());
    // "bad id.mov" could not be removed either, but it has no valid id to report. The upper-case
    // extension does not keep "b" out.
    EXPECT_EQ(ids, (std::set<std::string>{"a", "b"}));
    fs::remove_all(dir);
}

TEST(Sweep, RemovesWhatIsAWeekOldAndUnclaimed) {
    auto dir = fresh_dir("sweep");
    const std::int64_t now_s = 1'800'000'000;
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(now_s));
    // The limit is 604,800 s, seven days, and reaching it exactly is enough. A negative age lies
    // in the future. The kept file is spared by id, the active one by path.
    struct Row {
        std::string name;
        std::int64_t age_s;
        long age_ns;
        bool removed;
    } rows[] = {
        {"week.mov", 604'800, 0, true},
        {"almost.mov", 604'799, 900'000'000, false},
        {"ancient.MOV", now_s + 100'000, 0, true},  // before 1970
        {"future.mov", -10, 0, false},
        {"kept.mov", 9'000'000, 0, false},
        {"active.mov", 9'000'000, 0, false},
        {"bad id.mov", 9'000'000, 0, true},
        {"notes.txt", 9'000'000, 0, false},
    };
    for (const auto& r : rows) {
        write_file(dir / r.name);
        // now - age, written as whole seconds and a positive fraction
        std::int64_t s = now_s - r.age_s - (r.age_ns ? 1 : 0);
        // The nanosecond field cannot be negative, so one second is borrowed. For almost.mov this
        // gives 1,799,395,200 s plus 100,000,000 ns, an age of 604,799.9 s.
        set_mtime(dir / r.name, s, r.age_ns ? 1'000'000'000 - r.age_ns : 0);
    }
    fs::create_directories(dir / "old.mov");
    // Set after the directory is created, so it is old enough to qualify and survives only because
    // it is no file.
    set_mtime(dir / "old.mov", 0);
    // The three are week.mov, ancient.MOV and "bad id.mov".
    EXPECT_EQ(rec::sweep_stale_recordings_in(dir, dir / "active.mov", {"kept"}, now), 3u);
    for (const auto& r : rows) EXPECT_EQ(fs::exists(dir / r.name), !r.removed) << r.name;
    EXPECT_TRUE(fs::is_directory(dir / "old.mov"));
    EXPECT_EQ(rec::sweep_stale_recordings_in(dir / "none", std::nullopt, {}, now), 0u);
    fs::remove_all(dir);
}

TEST_F(RecorderTest, SweepUsesTheRecordersClockAndRefusesTooManyKeptIds) {
    auto log = std::make_shared<CapturedLog>();
    vt::log::set_sink(log, vt::log::Level::Debug);
    write_file(recordings() / "a.mov");
    set_mtime(recordings() / "a.mov", 1'000'000);
    // Replacing the wall clock fixes the age without waiting: 1,604,799 - 1,000,000 is one second
    // short of a week.
    state()->clocks.wall = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'604'799)); };
    auto sweep = [&](std::size_t count) {
        Json keep = Json::array();
        for (std::size_t i = 0; i < count; ++i) keep.push_back("keep-" + std::to_string(i));
        return call("sweep_stale_recordings", {{"keepRecordingIds", keep}});
    };
    // A thousand ids is still within the limit, so this 0 comes from the age and not from a
    // refusal.
    EXPECT_EQ(sweep(1000).json, 0) << "604,799 s is not yet stale";
    state()->clocks.wall = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'604'800)); };
    // The file is stale by now, yet one id too many stops the whole sweep. Shortening the list
    // instead could delete a recording the caller wanted to keep.
    EXPECT_EQ(sweep(1001).error, "Too many recording ids to keep: 1001 (the limit is 1000)");
    EXPECT_TRUE(fs::exists(recordings() / "a.mov"));
    // The exact list also shows that the accepted sweep before it logged nothing.
    EXPECT_EQ(log->take(),
              (std::vector<std::string>{"app_lib::screen_capture::recorder ERROR [ScreenRecorder] refusing "
                                        "the stale sweep: Too many recording ids to keep: 1001 (the "
                                        "limit is 1000)"}));
    // The same clock with an acceptable list removes the file, so the refusal was what had saved
    // it.
    EXPECT_EQ(sweep(0).json, 1);
    EXPECT_FALSE(fs::exists(recordings() / "a.mov"));
}

}  // namespace
