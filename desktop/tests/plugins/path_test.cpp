// The framework's path commands: names computed by POSIX rules, folders from the paths.
#include <gtest/gtest.h>

#include "plugin_fixture.h"

using vt::fw::Json;

// Runs a table of path commands from the "panel-x" window and compares each JSON answer with a
// fixed value, then checks two folder names that must fail. Most rows only work on text, so the
// paths in them need not exist.
TEST(PathCommands, NamesAndFolders) {
    vt_test::PluginFixture f;
    struct Case {
        const char* command;
        Json args;
        Json expected;
    };
    // `join` treats "/b" as one more piece and gives "a/b", while `resolve` starts again at an
    // absolute piece, so "/a" discards "/x/y". The `ext` argument has no dot, yet the dot goes
    // too: "notes.docx" becomes "notes". A leading dot starts no extension.
    const Case cases[] = {
        {"normalize", {{"path", "/a/./b//c/../d/"}}, "/a/b/d"},
        {"normalize", {{"path", ""}}, "."},
        {"join", {{"paths", {"/a", "b/", "../c"}}}, "/a/c"},
        {"join", {{"paths", {"a", "/b"}}}, "a/b"},
        {"resolve", {{"paths", {"/x", "y", "/a", "b"}}}, "/a/b"},
        {"dirname", {{"path", "/a/b/"}}, "/a"},
        {"dirname", {{"path", "a"}}, "."},
        {"dirname", {{"path", "/a"}}, "/"},
        {"basename", {{"path", "/a/notes.docx"}, {"ext", "docx"}}, "notes"},
        {"basename", {{"path", "/a/notes.docx/"}}, "notes.docx"},
        {"extname", {{"path", "/a/notes.tar.gz"}}, "gz"},
        {"extname", {{"path", "/a/.hidden"}}, ""},
        {"is_absolute", {{"path", "a/b"}}, false},
        {"resolve_directory",
         {{"directory", "download"}, {"path", "a.docx"}},
         (*f.paths.downloads / "a.docx").string()},
        {"resolve_directory", {{"directory", "appData"}}, f.paths.app_data.string()},
    };
    for (const auto& c : cases) {
        auto a = f.call("panel-x", std::string("plugin:path|") + c.command, c.args);
        EXPECT_FALSE(a.is_error()) << c.command << ": " << a.error;
        EXPECT_EQ(a.json, c.expected) << c.command << " " << c.args.dump();
    }
    // "desktop" is a known name whose folder the fixture leaves unset; "etc" is not a known name
    // at all.
    EXPECT_EQ(f.call("main", "plugin:path|resolve_directory", {{"directory", "desktop"}}).error,
              "The Desktop folder is not set up");
    EXPECT_TRUE(f.call("main", "plugin:path|resolve_directory", {{"directory", "etc"}}).is_error());
}
