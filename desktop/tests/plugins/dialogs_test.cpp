// The dialog plugin with a presenter that answers in place of a user, on the main thread.
#include <gtest/gtest.h>

#include <thread>

#include "plugin_fixture.h"
#include "plugins/dialogs.h"

using app_lib::plugins::FileRequest;
using app_lib::plugins::MessageButtons;
using app_lib::plugins::MessageRequest;
using vt::fw::Json;

namespace {

// Sends dialog commands through an application that holds just this plugin, then checks both the
// answer and the request that reached the presenter. ScriptedPresenter stores each request and
// calls `done` at once with a preset result, so a test sets `press` or `choose_answer` before a
// call and inspects `messages` or `files` after it. DialogApp shares the presenter with the plugin
// through a shared pointer, which lets a test change the script between calls. The last test runs
// the full application with its own presenter instead.
struct ScriptedPresenter : app_lib::plugins::DialogPresenter {
    // Captured when the presenter is constructed, which the tests do on their own thread; that
    // thread is what counts as the main one here.
    std::thread::id main_thread = std::this_thread::get_id();
    // Sticky: `|=` can set it but not clear it, so one check at the end of a test covers all the
    // calls before it.
    bool off_main = false;
    std::vector<MessageRequest> messages;
    std::vector<FileRequest> files;
    vt::Result<std::string> press = std::string("Ok");
    // An empty list stands for a cancelled dialog; the save command answers it with JSON null.
    vt::Result<std::vector<std::string>> choose_answer = std::vector<std::string>{};

    void message(const MessageRequest& r, std::function<void(vt::Result<std::string>)> done) override {
        off_main |= std::this_thread::get_id() != main_thread;
        messages.push_back(r);
        done(press);
    }
    void choose(const FileRequest& r, std::function<void(vt::Result<std::vector<std::string>>)> done) override {
        off_main |= std::this_thread::get_id() != main_thread;
        files.push_back(r);
        done(choose_answer);
    }
};

struct DialogApp {
    std::shared_ptr<ScriptedPresenter> presenter = std::make_shared<ScriptedPresenter>();
    // Must stay below `presenter`: members are built in declaration order and this initialiser
    // reads it.
    vt_test::SinglePluginApp app{app_lib::plugins::make_dialog_plugin(presenter)};

    vt::fw::Answer call(const std::string& cmd, Json args, const std::string& label = "main") {
        return app.call(cmd, std::move(args), label);
    }
};

}  // namespace

TEST(Dialogs, MessageAskAndConfirmAnswerThePressedButton) {
    DialogApp d;
    d.presenter->press = std::string("Yes");
    auto a = d.call("plugin:dialog|message",
                    {{"message", "Delete?"}, {"title", "Vantrel"}, {"kind", "warning"}, {"buttons", "YesNo"}});
    EXPECT_EQ(a.json, "Yes");
    ASSERT_EQ(d.presenter->messages.size(), 1u);
    EXPECT_EQ(d.presenter->messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(d.presenter->messages[0].title, "Vantrel");
    // Without this check the comparison below would also pass if both pointers were null.
    EXPECT_NE(d.presenter->messages[0].parent, nullptr);
    EXPECT_EQ(d.presenter->messages[0].parent, d.app.backend->native_window("main"))
        << "the dialog belongs to the caller's window";

    // A presenter failure becomes the command's error with its text unchanged.
    d.presenter->press = vt::err("Dialogs need a window system, and none is open");
    EXPECT_EQ(d.call("plugin:dialog|message", {{"message", "x"}}).error,
              "Dialogs need a window system, and none is open");
    // In turn: a message of the wrong type, an unknown kind, an unknown button set, and no message
    // at all.
    for (Json bad : {Json{{"message", 3}}, Json{{"message", "x"}, {"kind", "scary"}},
                     Json{{"message", "x"}, {"buttons", "Maybe"}}, Json::object()}) {
        EXPECT_TRUE(d.call("plugin:dialog|message", bad).is_error()) << bad.dump();
    }
    // The two are the "Yes" call and the call whose presenter failed.
    EXPECT_EQ(d.presenter->messages.size(), 2u) << "bad arguments show nothing";
    EXPECT_TRUE(vt_test::ends_with(d.call("plugin:dialog|message", {{"message", "x"}}, "panel-x").error,
                                   " not allowed by ACL"));
    EXPECT_FALSE(d.presenter->off_main);
}

TEST(Dialogs, SaveAndOpenAnswerPathsOrNull) {
    DialogApp d;
    Json save = {{"defaultPath", "Lecture 1 - Notes.docx"},
                 {"filters", {{{"name", "DOCX"}, {"extensions", {"docx"}}}}}};
    EXPECT_EQ(d.call("plugin:dialog|save", save).json, nullptr) << "cancelled";
    ASSERT_EQ(d.presenter->files.size(), 1u);
    // A reference into the vector: the next call appends to `files` and may reallocate it, so `r`
    // must not be used after that.
    const auto& r = d.presenter->files[0];
    EXPECT_EQ(r.mode, FileRequest::Mode::Save);
    EXPECT_EQ(r.parent, d.app.backend->native_window("main"));
    EXPECT_EQ(r.default_path, "Lecture 1 - Notes.docx");
    EXPECT_EQ(r.start_folder, d.app.paths.downloads->string()) << "a bare name starts where exports may go";
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].extensions, std::vector<std::string>{"docx"});

    d.presenter->choose_answer = std::vector<std::string>{"/home/u/Downloads/a.docx"};
    EXPECT_EQ(d.call("plugin:dialog|save", save).json, "/home/u/Downloads/a.docx");
    d.presenter->choose_answer = std::vector<std::string>{"/a", "/b"};
    // `multiple` decides the shape of the answer: with it the whole list comes back as an array,
    // without it just the first path as a string, although the presenter offers two both times.
    EXPECT_EQ(d.call("plugin:dialog|open", {{"multiple", true}}).json, Json::array({"/a", "/b"}));
    EXPECT_EQ(d.call("plugin:dialog|open", Json::object()).json, "/a");

    EXPECT_TRUE(d.call("plugin:dialog|save", {{"filters", {{{"name", "X"}, {"extensions", {"*;rm"}}}}}}).is_error());
    EXPECT_FALSE(d.presenter->off_main);
}

TEST(Dialogs, WithoutAWindowSystemTheRealPresenterFails) {
    // The real application on the in-process backend has no display open.
    vt_test::PluginFixture f;
    auto a = f.call("main", "plugin:dialog|message", {{"message", "hello"}});
    EXPECT_EQ(a.error, "Dialogs need a window system, and none is open");
}
