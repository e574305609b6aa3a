/*
 * Shows message boxes and file choosers with GTK without blocking the caller. message and choose
 * build a modal dialog, attach a heap-allocated call record holding the done callback, and return
 * while the dialog is still open. When the user responds, the matching handler works out the
 * answer, destroys the dialog, frees the record and calls done last. Without a display, done gets
 * an error straight away and no dialog is built. Like other GTK code, this has to run on the
 * thread of the GTK main loop.
 */
#include <gtk/gtk.h>

#include "plugins/dialog_presenter.h"

namespace app_lib::plugins {
namespace {

constexpr const char* kNoDisplay = "Dialogs need a window system, and none is open";

// Created by message and deleted by on_message_response. It keeps the button set because the
// request is no longer at hand when the user closes the box.
struct MessageCall {
    MessageButtons buttons;
    std::function<void(vt::Result<std::string>)> done;
};

struct ChooseCall {
    std::function<void(vt::Result<std::vector<std::string>>)> done;
};

// Closing the box counts as the declining button of its set, or as "Ok" where that is the only
// one, so the caller gets an answer that the box offered.
std::string closed_answer(MessageButtons b) {
    switch (b) {
        case MessageButtons::Ok: return "Ok";
        case MessageButtons::OkCancel: return "Cancel";
        case MessageButtons::YesNo: return "No";
    }
    return "Cancel";
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* call = static_cast<MessageCall*>(data);
    std::string answer;
    switch (response) {
        case GTK_RESPONSE_OK: answer = "Ok"; break;
        case GTK_RESPONSE_CANCEL: answer = "Cancel"; break;
        case GTK_RESPONSE_YES: answer = "Yes"; break;
        case GTK_RESPONSE_NO: answer = "No"; break;
        // Escape or the window's close button sends GTK_RESPONSE_DELETE_EVENT, which belongs to no
        // button; a YesNo box then answers "No".
        default: answer = closed_answer(call->buttons); break;
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // The callback is moved out so the record can be freed first. done runs last because it may do
    // anything, even open another dialog, and nothing here is used after it.
    auto done = std::move(call->done);
    delete call;
    done(answer);
}

// Cancelling or closing leaves the list empty and is reported as a success with no paths, not as
// an error.
void on_choose_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* call = static_cast<ChooseCall*>(data);
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* f = files; f; f = f->next) {
            // GTK hands over both the list and its strings, so each name is copied and then freed
            // here, and the list nodes are freed after the loop.
            paths.emplace_back(static_cast<const char*>(f->data));
            g_free(f->data);
        }
        g_slist_free(files);
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
    auto done = std::move(call->done);
    delete call;
    done(std::move(paths));
}

// The dialog stays above its window and is centred on it.
GtkWindow* parent_of(void* native) { return native && GTK_IS_WINDOW(native) ? GTK_WINDOW(native) : nullptr; }

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay intact.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(g_ascii_toupper(c));
    return s;
}

class GtkDialogPresenter final : public DialogPresenter {
public:
    void message(const MessageRequest& r, std::function<void(vt::Result<std::string>)> done) override {
        if (!gdk_display_get_default()) return done(vt::err(kNoDisplay));
        // An error or warning keeps its icon whatever the buttons. An info message shows the info
        // icon with a lone OK button and the question icon when there is a choice to make.
        GtkMessageType type = r.kind == MessageKind::Error      ? GTK_MESSAGE_ERROR
                              : r.kind == MessageKind::Warning  ? GTK_MESSAGE_WARNING
                              : r.buttons == MessageButtons::Ok ? GTK_MESSAGE_INFO
                                                                : GTK_MESSAGE_QUESTION;
        // The text goes through "%s" because this parameter is a printf format: a message such as
        // "50% done" must not be read as one. The buttons are added below to allow custom labels.
        GtkWidget* d = gtk_message_dialog_new(parent_of(r.parent), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                              r.message.c_str());
        if (!r.title.empty()) gtk_window_set_title(GTK_WINDOW(d), r.title.c_str());
        // The returned pointer refers to the request's own string, which lives long enough because
        // GTK copies the label. The underscore in the fallbacks marks the keyboard mnemonic.
        auto label = [](const std::optional<std::string>& custom, const char* fallback) {
            return custom ? custom->c_str() : fallback;
        };
        switch (r.buttons) {
            case MessageButtons::Ok:
                gtk_dialog_add_button(GTK_DIALOG(d), label(r.ok_label, "_OK"), GTK_RESPONSE_OK);
                break;
            case MessageButtons::OkCancel:
                // A custom label changes only the text. The response code stays the same, so the
                // answer is still "Cancel" or "Ok" whatever the button says.
                gtk_dialog_add_button(GTK_DIALOG(d), label(r.cancel_label, "_Cancel"), GTK_RESPONSE_CANCEL);
                gtk_dialog_add_button(GTK_DIALOG(d), label(r.ok_label, "_OK"), GTK_RESPONSE_OK);
                break;
            case MessageButtons::YesNo:
                gtk_dialog_add_button(GTK_DIALOG(d), label(r.cancel_label, "_No"), GTK_RESPONSE_NO);
                gtk_dialog_add_button(GTK_DIALOG(d), label(r.ok_label, "_Yes"), GTK_RESPONSE_YES);
                break;
        }
        auto* call = new MessageCall{r.buttons, std::move(done)};
        g_signal_connect(d, "response", G_CALLBACK(on_message_response), call);
        gtk_widget_show_all(d);
    }

    void choose(const FileRequest& r, std::function<void(vt::Result<std::vector<std::string>>)> done) override {
        if (!gdk_display_get_default()) return done(vt::err(kNoDisplay));
        bool save = r.mode == FileRequest::Mode::Save;
        GtkFileChooserAction action = save          ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : r.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
        GtkWidget* d = gtk_file_chooser_dialog_new(r.title.empty() ? nullptr : r.title.c_str(), parent_of(r.parent),
                                                   action, "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open",
                                                   GTK_RESPONSE_ACCEPT, nullptr);
        gtk_window_set_modal(GTK_WINDOW(d), TRUE);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
        // Limits the choice to local files, since the response handler asks for file names and not
        // URIs.
        gtk_file_chooser_set_local_only(chooser, TRUE);
        // GTK does not allow multiple selection in save mode, so the request's flag counts only
        // when opening.
        gtk_file_chooser_set_select_multiple(chooser, !save && r.multiple);
        if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        // Becomes true only if GTK accepted the folder of an absolute default path; otherwise the
        // start folder below is used.
        bool placed = false;
        if (r.default_path && !r.default_path->empty()) {
            std::string p = *r.default_path;
            if (g_path_is_absolute(p.c_str())) {
                gchar* dir = g_path_get_dirname(p.c_str());
                gchar* base = g_path_get_basename(p.c_str());
                // For /home/u/report.pdf the folder is /home/u and the suggested name report.pdf.
                // When opening, only the folder is used.
                placed = gtk_file_chooser_set_current_folder(chooser, dir);
                if (save) gtk_file_chooser_set_current_name(chooser, base);
                g_free(dir);
                g_free(base);
            } else if (save) {
                // A relative default path is taken as a suggested name when saving and has no
                // effect when opening.
                gtk_file_chooser_set_current_name(chooser, p.c_str());
            }
        }
        if (!placed && r.start_folder) gtk_file_chooser_set_current_folder(chooser, r.start_folder->c_str());
        for (const auto& f : r.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const auto& ext : f.extensions) {
                gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
                // Patterns are case-sensitive, so pdf is added both as *.pdf and as *.PDF.
                gtk_file_filter_add_pattern(filter, ("*." + upper(ext)).c_str());
            }
            // The chooser takes over the new filter's floating reference, so it is not released
            // here.
            gtk_file_chooser_add_filter(chooser, filter);
        }
        auto* call = new ChooseCall{std::move(done)};
        g_signal_connect(d, "response", G_CALLBACK(on_choose_response), call);
        gtk_widget_show_all(d);
    }
};

}  // namespace

std::shared_ptr<DialogPresenter> make_gtk_dialog_presenter() { return std::make_shared<GtkDialogPresenter>(); }

}  // namespace app_lib::plugins
