/*
 * Tests the log file and the clearing of a log directory against real files in a fresh temporary
 * directory. Tests that compare exact bytes open the log with a fixed clock and build the expected
 * text with format_line for the same instant. Failures and races are staged through a replaceable
 * open function, so they need no special permissions or timing. The last test drives the clearing
 * through the application's command, with the log installed as the process's sink. A sink stays
 * installed until it is cleared, so the tests that use one clear it before they end.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "app_fixture.h"
#include "logs.h"

namespace fs = std::filesystem;
using app_lib::logs::LogFile;
using app_lib::logs::LogFileOptions;
using vt::log::Level;

namespace {

// 2026-03-01 14:05:09 UTC
const auto kWhen = std::chrono::system_clock::time_point(std::chrono::seconds(1772373909));

// Reads in binary, so line breaks are compared as stored. A file that cannot be opened reads as an
// empty string, which is why existence and size are checked separately where they matter.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the full size is on disk when this
// returns. With n of 0 it still creates an empty file.
void write_bytes(const fs::path& p, std::size_t n, char fill = 'x') {
    std::ofstream(p, std::ios::binary) << std::string(n, fill);
}

LogFileOptions fixed_clock() {
    LogFileOptions o;
    o.clock = [] { return kWhen; };
    return o;
}

// Returns null after a failed open, because an ASSERT cannot be used in a function that returns a
// value. Callers must assert on the pointer before they use it.
std::shared_ptr<LogFile> open_log(const fs::path& p, LogFileOptions o = fixed_clock()) {
    auto f = LogFile::open(p, std::move(o));
    EXPECT_TRUE(f.ok()) << (f.ok() ? "" : f.error());
    return f.ok() ? f.value() : nullptr;
}

// Declare it before the log in a test: locals are destroyed in reverse order, so the log goes
// first and its directory after it.
struct TempDir {
    fs::path dir = vt_test::fresh_dir("logs");
    ~TempDir() { fs::remove_all(dir); }
};

}  // namespace

TEST(LogLine, FormatInUtcWithLineBreaksEscaped) {
    EXPECT_EQ(app_lib::logs::format_line({Level::Warn, "app_lib::updater", "no manifest"}, kWhen),
              "[2026-03-01][14:05:09][app_lib::updater][WARN] no manifest\n");
    // Each CR and LF becomes a backslash and a letter, so a message that carries its own line
    // break and a fake header still takes up one line.
    EXPECT_EQ(app_lib::logs::format_line({Level::Error, "t", "a\nb\r\n[2026-03-01][00:00:00][x][ERROR] forged"}, kWhen),
              "[2026-03-01][14:05:09][t][ERROR] a\\nb\\r\\n[2026-03-01][00:00:00][x][ERROR] forged\n");
}

TEST(LogFileCap, SizeAtStartAndAtTheNextLine) {
    // The boundary rows need the exact length of the line that will be written, including its
    // newline.
    const std::string line = app_lib::logs::format_line({Level::Warn, "t", "next"}, kWhen);
    // The two limits differ by one byte. Opening empties a file that has already reached the cap,
    // while a write starts anew only if the line would take the file past the cap. So a file of
    // cap - 1 bytes survives the open and is replaced at the next line, and one of cap -
    // line.size() bytes ends at exactly the cap.
    struct Case {
        std::uint64_t initial;
        bool kept_at_start;
        bool line_appended;  // else the file was begun anew with the line
    } cases[] = {
        {app_lib::logs::kMaxLogBytes, false, true},  // at the cap: emptied at start
        {app_lib::logs::kMaxLogBytes - 1, true, false},
        {app_lib::logs::kMaxLogBytes - line.size(), true, true},  // reaches the cap exactly
        {0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initial);
        TempDir t;
        fs::path p = t.dir / "Vantrel.log";
        write_bytes(p, c.initial);
        auto log = open_log(p);
        ASSERT_TRUE(log);
        // Checked before the write, so that emptying at the open is told apart from starting anew
        // at the line.
        EXPECT_EQ(fs::file_size(p), c.kept_at_start ? c.initial : 0u);
        log->write({Level::Warn, "t", "next"});
        std::string content = read_all(p);
        std::uint64_t before = c.kept_at_start ? c.initial : 0;
        EXPECT_EQ(content.size(), c.line_appended ? before + line.size() : line.size());
        EXPECT_EQ(content.substr(content.size() - line.size()), line);
    }
}

TEST(LogFileCap, ALineLongerThanTheCapIsKeptWholeThenTheFileBeginsAnew) {
    TempDir t;
    fs::path p = t.dir / "logs" / "Vantrel.log";  // missing directories are created
    auto log = open_log(p);
    ASSERT_TRUE(log);
    // Even an empty file cannot hold this line within the cap. It is written whole rather than
    // cut, which leaves the file over the cap, so the next line replaces it.
    std::string big(app_lib::logs::kMaxLogBytes + 100, 'b');
    log->write({Level::Error, "t", big});
    EXPECT_EQ(fs::file_size(p), app_lib::logs::format_line({Level::Error, "t", big}, kWhen).size());
    log->write({Level::Warn, "t", "after"});
    EXPECT_EQ(read_all(p), app_lib::logs::format_line({Level::Warn, "t", "after"}, kWhen));
}

TEST(LogFile, KeepsWarningsAndErrorsOnlyAndLinesStayWholeAcrossThreads) {
    TempDir t;
    fs::path p = t.dir / "Vantrel.log";
    // Default options instead of the fixed clock, so the pattern below checks only the shape of
    // the timestamp.
    auto log = open_log(p, LogFileOptions{});
    ASSERT_TRUE(log);
    log->write({Level::Info, "t", "info record"});
    log->write({Level::Debug, "t", "debug record"});
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n) {
                // Each thread writes 50 copies of its own letter, so text from two threads mixed
                // in one line shows up as a change of letter.
                log->write({n % 2 ? Level::Warn : Level::Error, "t", std::string(50, static_cast<char>('a' + i))});
            }
        });
    }
    for (auto& th : threads) th.join();
    std::istringstream in(read_all(p));
    // The back-reference demands 49 more of the first letter. The info and debug records would
    // fail the pattern too, and would raise the count above 4 * 200 = 800.
    std::regex shape(R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[t\]\[(WARN|ERROR)\] ([a-d])\2{49})");
    int lines = 0;
    for (std::string l; std::getline(in, l); ++lines) EXPECT_TRUE(std::regex_match(l, shape)) << l;
    EXPECT_EQ(lines, 800);
}

TEST(LogFile, AFailingWriteIsReportedOnceAndNeverRecurses) {
    TempDir t;
    LogFileOptions o = fixed_clock();
    // On Linux, /dev/full opens normally and fails each write with ENOSPC, so the failure comes at
    // the write and not at the open.
    o.open_file = [](const fs::path&, int, mode_t) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); };
    std::vector<std::string> reports;
    // The callback logs through the same sink whose write has just failed. That must neither loop,
    // nor block, nor add a second report.
    o.report_failure = [&](const std::string& r) {
        reports.push_back(r);
        vt::log::error("t", "logged from the failure report");  // must come back to nothing
    };
    auto log = open_log(t.dir / "Vantrel.log", o);
    ASSERT_TRUE(log);
    vt::log::set_sink(log, Level::Warn);
    vt::log::warn("t", "first");
    vt::log::warn("t", "second");
    // The installed log's callback refers to the local vector, so the sink is cleared before that
    // goes out of scope.
    vt::log::clear_sink();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("No space left on device"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("[t][WARN] first"), std::string::npos) << reports[0];
}

TEST(LogFile, OpenFailureAtStartIsAnError) {
    TempDir t;
    LogFileOptions o;
    o.open_file = [](const fs::path&, int, mode_t) {
        errno = EACCES;
        return -1;
    };
    auto log = LogFile::open(t.dir / "Vantrel.log", o);
    ASSERT_FALSE(log.ok());
    EXPECT_NE(log.error().find("Permission denied"), std::string::npos) << log.error();
}

TEST(ClearLogDirectory, EmptiesRegularFilesAndLeavesTheRestAlone) {
    TempDir t;
    fs::path logs = t.dir / "logs";
    fs::create_directories(logs / "sub");
    write_bytes(logs / "a.log", 10);
    write_bytes(logs / "sub" / "inner.log", 10);
    write_bytes(t.dir / "target.txt", 10);
    fs::create_symlink(t.dir / "target.txt", logs / "link.log");
    // A blocking write-only open of a FIFO waits for a reader, and there is none here, so handling
    // it like a regular file could hang the test.
    ASSERT_EQ(::mkfifo((logs / "fifo").c_str(), 0600), 0);

    ASSERT_TRUE(app_lib::logs::clear_log_directory(logs).ok());
    EXPECT_EQ(fs::file_size(logs / "a.log"), 0u);
    EXPECT_EQ(fs::file_size(logs / "sub" / "inner.log"), 10u);
    EXPECT_TRUE(fs::is_symlink(logs / "link.log"));
    EXPECT_EQ(fs::file_size(t.dir / "target.txt"), 10u);
    EXPECT_TRUE(app_lib::logs::clear_log_directory(t.dir / "missing").ok());
}

TEST(ClearLogDirectory, AnEntrySwappedForALinkAfterTheListingIsNotFollowed) {
    TempDir t;
    fs::path logs = t.dir / "logs";
    fs::create_directories(logs);
    write_bytes(logs / "a.log", 10);
    write_bytes(t.dir / "target.txt", 10);
    // The swap happens between the listing and the open.
    auto open = [&](const fs::path& p, int flags, mode_t mode) {
        fs::remove(p);
        fs::create_symlink(t.dir / "target.txt", p);
        // The flags pass through unchanged, so the real open meets the link with just what the
        // clearing code asked for.
        return ::open(p.c_str(), flags, mode);
    };
    EXPECT_TRUE(app_lib::logs::clear_log_directory(logs, open).ok());
    EXPECT_EQ(fs::file_size(t.dir / "target.txt"), 10u);
}

TEST(ClearLogDirectory, CountsTheFilesThatCannotBeOpened) {
    TempDir t;
    for (auto name : {"a.log", "b.log", "c.log"}) write_bytes(t.dir / name, 10);
    int calls = 0;
    auto open = [&](const fs::path& p, int flags, mode_t mode) {
        if (p.filename() == "c.log") return ::open(p.c_str(), flags, mode);
        // Directory order is unspecified, so the error depends on the order of calls and not on
        // the name. Whichever of a.log and b.log comes first gets EACCES, and the message stays
        // the same.
        errno = ++calls == 1 ? EACCES : EROFS;  // the first failure's kind is reported
        return -1;
    };
    auto r = app_lib::logs::clear_log_directory(t.dir, open);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "2 log file(s) could not be cleared (permission denied)");
    EXPECT_EQ(fs::file_size(t.dir / "c.log"), 0u) << "the others are emptied all the same";
}

TEST(ClearLogFiles, TheLogFileSurvivesEmptyAndTakesTheNextWarning) {
    vt::log::clear_sink();  // so the fixture's set-up installs its own log file
    vt_test::AppFixture f({"panel-s1-notes"});
    fs::path log = f.root / "logs" / "Vantrel.log";
    vt::log::warn("app_lib::test", "before");
    vt::log::info("app_lib::test", "an info record");
    std::string content = read_all(log);
    // The line may follow others written during set-up, so the pattern accepts the start of the
    // text or a preceding newline.
    std::regex warn_line(R"((^|\n)\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[app_lib::test\]\[WARN\] before\n)");
    EXPECT_TRUE(std::regex_search(content, warn_line)) << content;
    EXPECT_EQ(content.find("an info record"), std::string::npos) << content;

    EXPECT_EQ(f.call("panel-s1-notes", "clear_log_files").error,
              "This command may only be invoked from the 'main' window, not 'panel-s1-notes'.");
    EXPECT_FALSE(read_all(log).empty());

    auto a = f.call("main", "clear_log_files");
    EXPECT_TRUE(a.kind == vt::fw::Answer::Kind::Json && a.json.is_null()) << a.error;
    // The file is emptied in place and not deleted, so the log that is already open goes on
    // writing to the same path, as the next warning shows.
    ASSERT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::file_size(log), 0u);
    vt::log::warn("app_lib::test", "after");
    EXPECT_NE(read_all(log).find("[app_lib::test][WARN] after\n"), std::string::npos);

    fs::remove_all(f.root / "logs");
    a = f.call("main", "clear_log_files");
    EXPECT_TRUE(a.kind == vt::fw::Answer::Kind::Json && a.json.is_null()) << a.error;
    vt::log::clear_sink();
}
