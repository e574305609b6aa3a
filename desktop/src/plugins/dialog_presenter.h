#pragma once
// What the dialog plugin asks of the window system, so tests can answer in place of a user.
// Every call happens on the main thread, and `done` is called exactly once, on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vt/fw/result.h"

namespace app_lib::plugins {

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };

struct MessageRequest {
    std::string title;
    std::string message;
    MessageKind kind = MessageKind::Info;
    MessageButtons buttons = MessageButtons::Ok;
    std::optional<std::string> ok_label;      // the Ok or Yes button's text
    std::optional<std::string> cancel_label;  // the Cancel or No button's text
    void* parent = nullptr;                   // the calling window's native handle, if it has one
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct FileRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    std::string title;
    std::optional<std::string> default_path;  // a file name, or a path to start from
    std::optional<std::string> start_folder;  // where to start when default_path names no folder
    std::vector<FileFilter> filters;
    bool multiple = false;
    bool directory = false;
    void* parent = nullptr;  // the calling window's native handle, if it has one
};

class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    // Answers the pressed button: "Ok", "Cancel", "Yes" or "No"; closing the dialog counts as
    // Cancel or No (Ok when it is the only button).
    virtual void message(const MessageRequest& request, std::function<void(vt::Result<std::string>)> done) = 0;
    // Answers the chosen paths; none when the user cancelled.
    virtual void choose(const FileRequest& request, std::function<void(vt::Result<std::vector<std::string>>)> done) = 0;
};

// GTK dialogs; without an open display every request fails with a plain error.
std::shared_ptr<DialogPresenter> make_gtk_dialog_presenter();

}  // namespace app_lib::plugins
