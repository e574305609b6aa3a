// The GTK presenter on a real display: the dialogs open and their responses come back.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>

#include "plugins/dialog_presenter.h"

using app_lib::plugins::FileRequest;
using app_lib::plugins::MessageButtons;
using app_lib::plugins::MessageRequest;

namespace {

// Answers the first open dialog of `type` with `response` once it has been on screen for a
// moment (a file chooser still loading its folder ignores an early response).
// `transient_for` receives the window the dialog was shown above.
void respond_when_shown(GType type, gint response, GtkWindow** transient_for = nullptr) {
    // State for the timer callback, which runs after this function has returned, so it lives on
    // the heap. It travels as user data because GLib takes a plain function pointer and the lambda
    // can capture nothing.
    struct Job {
        GType type;
        gint response;
        int shown_ticks = 0;
        GtkWindow** transient_for = nullptr;
    };
    g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            // The list belongs to the caller but the windows in it do not, so both ways out of the
            // callback free the list alone.
            GList* all = gtk_window_list_toplevels();
            for (GList* w = all; w; w = w->next) {
                // The increment stands last so that `&&` reaches it only for a mapped window of
                // the wanted type. With one such dialog, ticks 1 to 20 just count and tick 21
                // responds, about 210 ms after it was first seen at the earliest.
                if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, job->type) && gtk_widget_get_mapped(GTK_WIDGET(w->data)) &&
                    ++job->shown_ticks > 20) {
                    // Read before the response is sent, since handling the response may destroy
                    // the dialog.
                    if (job->transient_for) *job->transient_for = gtk_window_get_transient_for(GTK_WINDOW(w->data));
                    gtk_dialog_response(GTK_DIALOG(w->data), job->response);
                    g_list_free(all);
                    delete job;
                    // Must go with the `delete` above: another tick would use the freed job.
                    return G_SOURCE_REMOVE;
                }
            }
            g_list_free(all);
            return G_SOURCE_CONTINUE;
        },
        new Job{type, response, 0, transient_for});
}

template <class T>
T run_until(std::optional<T>& slot) {
    // Monotonic time in microseconds, so 10 seconds from now. Each iteration below may block, but
    // the responder's timer wakes the loop every 10 ms while it is still waiting to answer.
    auto deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!slot && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(slot.has_value()) << "the dialog never answered";
    // After a timeout the caller gets an error result instead of reading an empty optional, and
    // the test fails with a message.
    return slot.value_or(T(vt::err("no answer")));
}

class GtkPresenter : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so a machine without a display reports a
        // skip and not a failure.
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    }
    // Built together with the fixture object, before SetUp runs, so creating the presenter must
    // not rely on GTK being initialised already.
    std::shared_ptr<app_lib::plugins::DialogPresenter> presenter = app_lib::plugins::make_gtk_dialog_presenter();
};

}  // namespace

TEST_F(GtkPresenter, MessageButtonsAndClosing) {
    struct Case {
        MessageButtons buttons;
        gint response;
        const char* answer;
    };
    // GTK_RESPONSE_DELETE_EVENT is what GTK sends when the user closes the dialog window. It has
    // to map to a button the dialog has: "Cancel" where there is one, "Ok" where that is the sole
    // button.
    for (const Case c : {Case{MessageButtons::YesNo, GTK_RESPONSE_YES, "Yes"},
                         Case{MessageButtons::OkCancel, GTK_RESPONSE_DELETE_EVENT, "Cancel"},
                         Case{MessageButtons::Ok, GTK_RESPONSE_DELETE_EVENT, "Ok"}}) {
        // The callback writes here by reference from the main loop, so `got` has to outlive the
        // wait in run_until.
        std::optional<vt::Result<std::string>> got;
        // Can be scheduled before the dialog exists, because the timer counts only while a
        // matching window is mapped.
        respond_when_shown(GTK_TYPE_MESSAGE_DIALOG, c.response);
        presenter->message(MessageRequest{"Vantrel", "Delete the recording?", app_lib::plugins::MessageKind::Warning,
                                          c.buttons, std::nullopt, std::nullopt, nullptr},
                           [&](vt::Result<std::string> r) { got = std::move(r); });
        auto r = run_until(got);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, c.answer);
    }
}

TEST_F(GtkPresenter, DialogsBelongToTheCallingWindow) {
    GtkWidget* main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(main_window);
    GtkWindow* message_parent = nullptr;
    GtkWindow* chooser_parent = nullptr;

    std::optional<vt::Result<std::string>> pressed;
    respond_when_shown(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK, &message_parent);
    MessageRequest m;
    m.message = "Saved";
    m.parent = main_window;
    presenter->message(m, [&](vt::Result<std::string> r) { pressed = std::move(r); });
    EXPECT_TRUE(run_until(pressed).ok());

    std::optional<vt::Result<std::vector<std::string>>> chosen;
    respond_when_shown(GTK_TYPE_FILE_CHOOSER_DIALOG, GTK_RESPONSE_CANCEL, &chooser_parent);
    FileRequest f;
    f.parent = main_window;
    presenter->choose(f, [&](vt::Result<std::vector<std::string>> r) { chosen = std::move(r); });
    EXPECT_TRUE(run_until(chosen).ok());

    EXPECT_EQ(message_parent, GTK_WINDOW(main_window));
    EXPECT_EQ(chooser_parent, GTK_WINDOW(main_window));
    // GTK keeps its own reference to a top-level window, so it stays until it is destroyed
    // explicitly; the pointer comparisons above come first.
    gtk_widget_destroy(main_window);
}

TEST_F(GtkPresenter, SaveStartsInTheGivenFolderWithTheName) {
    // The process id keeps test runs at the same time from sharing a folder.
    auto dir = std::filesystem::temp_directory_path() / ("vt-gtk-save-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::optional<vt::Result<std::vector<std::string>>> got;
    respond_when_shown(GTK_TYPE_FILE_CHOOSER_DIALOG, GTK_RESPONSE_ACCEPT);
    FileRequest r;
    r.mode = FileRequest::Mode::Save;
    // Name and folder are given separately and the dialog is accepted untouched, so the path that
    // comes back is exactly what the presenter filled in.
    r.default_path = "notes.docx";
    r.start_folder = dir.string();
    r.filters = {{"DOCX", {"docx"}}};
    presenter->choose(r, [&](vt::Result<std::vector<std::string>> paths) { got = std::move(paths); });
    auto paths = run_until(got);
    ASSERT_TRUE(paths.ok()) << paths.error();
    ASSERT_EQ(paths->size(), 1u);
    EXPECT_EQ((*paths)[0], (dir / "notes.docx").string());

    // Without the reset, run_until would find the first answer still in the slot and return it at
    // once.
    got.reset();
    respond_when_shown(GTK_TYPE_FILE_CHOOSER_DIALOG, GTK_RESPONSE_CANCEL);
    presenter->choose(r, [&](vt::Result<std::vector<std::string>> chosen) { got = std::move(chosen); });
    auto cancelled = run_until(got);
    ASSERT_TRUE(cancelled.ok());
    // Cancelling is a success with no paths, not an error.
    EXPECT_TRUE(cancelled->empty());
    std::filesystem::remove_all(dir);
}
