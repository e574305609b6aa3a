#pragma once
// The dialog plugin ("plugin:dialog|..."), shown on the main thread:
//   message {message, title?, kind?: "info"|"warning"|"error", buttons?: "Ok"|"OkCancel"|"YesNo",
//            okLabel?, cancelLabel?}                           -> "Ok", "Cancel", "Yes" or "No"
//            (ask is YesNo, confirm is OkCancel)
//   open {title?, defaultPath?, filters?: [{name, extensions}], multiple?, directory?}
//                                                              -> a path, a list of paths, or null
//   save {title?, defaultPath?, filters?}                      -> a path or null
// Cancelling answers null. A save dialog given only a file name starts in Downloads.
#include <memory>

#include "plugins/dialog_presenter.h"
#include "vt/fw/app.h"

namespace app_lib::plugins {

std::unique_ptr<vt::fw::Plugin> make_dialog_plugin(std::shared_ptr<DialogPresenter> presenter);

}  // namespace app_lib::plugins
