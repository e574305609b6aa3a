// File access: exports are written below Downloads, Documents and Desktop only, and nothing can
// be read.
#include <gtest/gtest.h>

#include "plugin_fixture.h"

using vt::fw::Json;

namespace {

// Drives the file commands through the complete application and then looks at the disk, since an
// error answer alone would not prove that nothing was touched. The tests cover the two ways to
// write (a whole file in one call, or a handle that is opened, written and closed), the paths that
// are refused and the exact reasons given, and the commands that would read. Each test builds its
// own PluginFixture, so the files and links made in one do not reach another.
const char* kBase64Hello = "aGVsbG8=";  // "hello"

}  // namespace

TEST(FileAccess, MainWritesExportsBelowTheExportFolders) {
    vt_test::PluginFixture f;
    auto dl = *f.paths.downloads;
    std::filesystem::create_directories(dl / "a");
    auto a = f.call("main", "plugin:fs|write_file", {{"path", (dl / "a/notes.docx").string()}, {"data", kBase64Hello}});
    ASSERT_FALSE(a.is_error()) << a.error;
    EXPECT_EQ(vt_test::slurp(dl / "a/notes.docx"), "hello");
    // Overwriting replaces; bytes may also come as a list; "." parts are harmless.
    a = f.call("main", "plugin:fs|write_file",
               {{"path", (dl.string() + "/./a//notes.docx")}, {"data", Json::array({104, 105})}});
    ASSERT_FALSE(a.is_error()) << a.error;
    // 104 and 105 are "h" and "i". The old five bytes must be gone: writing over them without
    // truncating would leave "hillo".
    EXPECT_EQ(vt_test::slurp(dl / "a/notes.docx"), "hi");

    // The handle form: open, write twice, close.
    auto doc = (*f.paths.documents / "t.txt").string();
    auto rid = f.call("main", "plugin:fs|open", {{"path", doc}, {"options", {{"write", true}, {"create", true}}}});
    ASSERT_FALSE(rid.is_error()) << rid.error;
    // The answer counts the decoded bytes: 5 for "hello", not the 8 characters of its base64 form.
    EXPECT_EQ(f.call("main", "plugin:fs|write", {{"rid", rid.json}, {"data", kBase64Hello}}).json, 5);
    // 33 is "!". The handle keeps its position between writes, so this lands after "hello" and the
    // file ends up as "hello!".
    EXPECT_EQ(f.call("main", "plugin:fs|write", {{"rid", rid.json}, {"data", Json::array({33})}}).json, 1);
    EXPECT_FALSE(f.call("main", "plugin:resources|close", {{"rid", rid.json}}).is_error());
    // Closing ends the life of the rid, so a late write fails and the file keeps the six bytes it
    // had.
    EXPECT_TRUE(f.call("main", "plugin:fs|write", {{"rid", rid.json}, {"data", kBase64Hello}}).is_error());
    EXPECT_EQ(vt_test::slurp(doc), "hello!");
}

TEST(FileAccess, PathsOutsideTheFoldersAreRefusedAndNothingChanges) {
    // Documents configured as the home folder itself, through a link: not an export folder.
    vt_test::PluginFixture f([](vt::fw::Paths& p) {
        // Runs in the fixture's hook because the link has to be in place before the application is
        // built with these paths.
        std::filesystem::remove_all(*p.documents);
        std::filesystem::create_symlink(p.home, *p.documents);
    });
    auto home = f.paths.home;
    auto dl = *f.paths.downloads;
    auto outside = f.root / "outside";
    std::filesystem::create_directories(outside);
    // The file that several refused paths lead to: by "..", by a symbolic link, by a hard link and
    // through the linked Documents folder. Its text is compared at the end.
    vt_test::spit(home / ".bashrc", "original");
    std::filesystem::create_symlink(outside, dl / "escape");                 // a folder link out
    std::filesystem::create_symlink(home / ".bashrc", dl / "innocent.txt");  // a file link out
    ::mkfifo((dl / "pipe").c_str(), 0600);
    // Resolving the path does not reveal this one: a hard link is an ordinary name below Downloads
    // that shares its content with .bashrc.
    std::filesystem::create_hard_link(home / ".bashrc", dl / "second-name.txt");  // the same file

    // The second entry shows why parts must be resolved in order: in Downloads/a/../../.bashrc the
    // first ".." cancels "a", the second cancels Downloads, and the result is .bashrc in the home
    // folder. The last two entries are not absolute paths.
    const std::string refused[] = {
        dl.string() + "/../.bashrc",
        dl.string() + "/a/../../.bashrc",
        (dl / "escape/x.txt").string(),
        (dl / "innocent.txt").string(),
        (dl / "pipe").string(),
        (dl / "second-name.txt").string(),
        (*f.paths.documents / ".bashrc").string(),
        (home / "Documents/x.txt").string(),
        (home / "x.txt").string(),
        (f.root / "x.txt").string(),
        "Downloads/x.txt",
        "",
    };
    for (const auto& path : refused) {
        auto a = f.call("main", "plugin:fs|write_file", {{"path", path}, {"data", kBase64Hello}});
        EXPECT_TRUE(a.is_error()) << path;
        // `create` is set so that a wrongly accepted open would leave a new file behind for the
        // checks below to find.
        auto h = f.call("main", "plugin:fs|open", {{"path", path}, {"options", {{"write", true}, {"create", true}}}});
        EXPECT_TRUE(h.is_error()) << path;
    }
    EXPECT_EQ(vt_test::slurp(home / ".bashrc"), "original");
    // Empty means that escape/x.txt was not created through the folder link.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_FALSE(std::filesystem::exists(home / "x.txt"));
    EXPECT_FALSE(std::filesystem::exists(f.root / "x.txt"));

    // An unset export folder (Desktop here) is no root either; nor is any folder for a pop-out.
    auto pop = f.call("panel-x", "plugin:fs|write_file", {{"path", (dl / "p.txt").string()}, {"data", kBase64Hello}});
    EXPECT_TRUE(vt_test::ends_with(pop.error, " not allowed by ACL")) << pop.error;
    EXPECT_FALSE(std::filesystem::exists(dl / "p.txt"));
}

TEST(FileAccess, ARefusedPathSaysWhatIsWrong) {
    vt_test::PluginFixture f;
    auto dl = *f.paths.downloads;
    vt_test::spit(f.paths.home / "kept.txt", "original");
    std::filesystem::create_hard_link(f.paths.home / "kept.txt", dl / "linked.txt");
    // Each path is paired with the full error text. The NUL case gives its length of 4 explicitly,
    // because a plain literal would end at "/a"; the long one is 5001 bytes, over the limit of
    // 4096.
    const std::pair<std::string, std::string> cases[] = {
        {"Downloads/x.txt", "Not allowed to write Downloads/x.txt: the path must be absolute"},
        {"", "Not allowed to write : the path must be absolute"},
        {dl.string() + std::string("/a\0b", 4), "Not allowed to write a path that contains a NUL character"},
        {"/" + std::string(5000, 'a'), "Not allowed to write a path longer than 4096 bytes"},
        {(dl / "linked.txt").string(),
         "Not allowed to write " + (dl / "linked.txt").string() + ": it is a hard link to another file"},
    };
    for (const auto& [path, text] : cases) {
        // Opening with `truncate` would empty the file before a single write, so the refusal has
        // to come before the file is opened and must read the same either way.
        for (bool truncate : {true, false}) {
            auto a = f.call("main", "plugin:fs|open",
                            {{"path", path}, {"options", {{"write", true}, {"truncate", truncate}}}});
            // Cut to 80 characters so that the 5001-byte path does not flood a failure message.
            EXPECT_EQ(a.error, text) << path.substr(0, 80);
        }
        auto w = f.call("main", "plugin:fs|write_file", {{"path", path}, {"data", kBase64Hello}});
        EXPECT_EQ(w.error, text) << path.substr(0, 80);
    }
    EXPECT_EQ(vt_test::slurp(f.paths.home / "kept.txt"), "original") << "not truncated through its other name";
}

TEST(FileAccess, NothingCanBeRead) {
    vt_test::PluginFixture f;
    auto file = *f.paths.downloads / "r.txt";
    vt_test::spit(file, "keep");
    // The file exists, so a refusal here cannot be mistaken for a missing-file error.
    for (const char* cmd : {"plugin:fs|read_file", "plugin:fs|read_text_file", "plugin:fs|read", "plugin:fs|read_dir",
                            "plugin:fs|exists", "plugin:fs|remove"}) {
        auto a = f.call("main", cmd, {{"path", file.string()}});
        EXPECT_TRUE(vt_test::ends_with(a.error, " not allowed by ACL")) << cmd << ": " << a.error;
    }
    // The framework has no image facility, so the granted image commands reach nothing either.
    EXPECT_EQ(f.call("main", "plugin:image|from_path", {{"path", file.string()}}).error,
              "Command plugin:image|from_path not found");
    // The window does hold the right to call `open`, so this request passes the ACL and the
    // command itself turns down the read option, with a different text.
    auto a = f.call("main", "plugin:fs|open", {{"path", file.string()}, {"options", {{"read", true}}}});
    EXPECT_TRUE(a.is_error());
    EXPECT_NE(a.error.find("can only be written"), std::string::npos) << a.error;
    EXPECT_EQ(vt_test::slurp(file), "keep");
}
