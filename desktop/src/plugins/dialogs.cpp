/*
 * Turns the message, open and save commands into requests for a presenter and sends the user's
 * choice back as the reply. Arguments are read and checked first, and a bad one fails the command
 * before any dialog appears. A valid request is posted to the main thread while the command itself
 * returns at once. The responder taken from the invocation travels with it and answers when the
 * presenter reports back.
 */
#include "plugins/dialogs.h"

#include "vt/fw/args.h"

namespace app_lib::plugins {
namespace {

using vt::fw::Answer;
using vt::fw::Invocation;
using vt::fw::Json;

constexpr std::size_t kMaxText = 4096;
// Limits two things: the filters in a request and the extensions within one filter.
constexpr std::size_t kMaxFilters = 16;

// Has three outcomes: an error, an unset value, or a text of at most 4096 bytes. Callers test the
// result first and the optional inside it second.
vt::Result<std::optional<std::string>> text(const Invocation& inv, const char* name) {
    auto v = vt::fw::args::optional_string(inv, name);
    if (v && *v && (*v)->size() > kMaxText) return vt::fw::args::invalid(inv, name, "too long");
    return v;
}

// Dots, stars and slashes are refused, so "png" passes but ".png", "*.png" and "tar.gz" do not.
bool plain_extension(const std::string& ext) {
    if (ext.empty() || ext.size() > 16) return false;
    for (char c : ext) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

vt::Result<std::vector<FileFilter>> filters(const Invocation& inv) {
    std::vector<FileFilter> out;
    // Leaving the argument out and passing null both mean no filters, which is not an error.
    if (!inv.args.contains("filters") || inv.args["filters"].is_null()) return out;
    const Json& list = inv.args["filters"];
    if (!list.is_array() || list.size() > kMaxFilters)
        return vt::fw::args::invalid(inv, "filters", "expected a short list");
    for (const auto& f : list) {
        // The order matters: the name must be known to be a text before its size is read by
        // reference in the last test.
        if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
            !f["extensions"].is_array() || f["name"].get_ref<const std::string&>().size() > 128) {
            return vt::fw::args::invalid(inv, "filters", "each filter has a name and a list of extensions");
        }
        FileFilter filter{f["name"].get<std::string>(), {}};
        for (const auto& e : f["extensions"]) {
            // The count is tested before adding, so 16 extensions are accepted and the 17th fails
            // the whole request with the same message as a malformed one.
            if (!e.is_string() || !plain_extension(e.get<std::string>()) || filter.extensions.size() >= kMaxFilters) {
                return vt::fw::args::invalid(inv, "filters", "an extension is a few letters or digits");
            }
            filter.extensions.push_back(e.get<std::string>());
        }
        out.push_back(std::move(filter));
    }
    return out;
}

// A missing or null flag counts as false; any other value is left to the argument reader to judge.
vt::Result<bool> flag(const Invocation& inv, const char* name) {
    if (!inv.args.contains(name) || inv.args[name].is_null()) return false;
    return vt::fw::args::boolean(inv, name);
}

// Only the message is required. The remaining fields keep the defaults of MessageRequest unless
// the caller sets them.
vt::Result<MessageRequest> message_request(const Invocation& inv) {
    MessageRequest r;
    auto message = vt::fw::args::string(inv, "message");
    if (!message) return std::move(message).take_error();
    if (message->size() > kMaxText) return vt::fw::args::invalid(inv, "message", "too long");
    r.message = std::move(*message);
    auto title = text(inv, "title");
    auto kind = text(inv, "kind");
    auto buttons = text(inv, "buttons");
    auto ok = text(inv, "okLabel");
    auto cancel = text(inv, "cancelLabel");
    // The five optional texts are read first and checked together, so if several are bad the first
    // in this list is the one reported. Past this loop they can be dereferenced.
    for (const auto* v : {&title, &kind, &buttons, &ok, &cancel}) {
        if (!*v) return vt::err(v->error());
    }
    r.title = title->value_or("");
    // One star gives the optional, two give the text. An unset kind skips the block and stays
    // Info, while an unknown word is refused instead of falling back to Info.
    if (*kind) {
        if (**kind == "warning")
            r.kind = MessageKind::Warning;
        else if (**kind == "error")
            r.kind = MessageKind::Error;
        else if (**kind != "info")
            return vt::fw::args::invalid(inv, "kind", "expected info, warning or error");
    }
    if (*buttons) {
        if (**buttons == "OkCancel")
            r.buttons = MessageButtons::OkCancel;
        else if (**buttons == "YesNo")
            r.buttons = MessageButtons::YesNo;
        else if (**buttons != "Ok")
            return vt::fw::args::invalid(inv, "buttons", "expected Ok, OkCancel or YesNo");
    }
    // Labels are passed on as optionals, so the presenter can tell a label that was not given from
    // an empty one.
    r.ok_label = *ok;
    r.cancel_label = *cancel;
    return r;
}

// Builds the request for both file dialogs; `mode` decides which arguments are looked at.
vt::Result<FileRequest> file_request(const Invocation& inv, FileRequest::Mode mode, const vt::fw::Paths& paths) {
    FileRequest r;
    r.mode = mode;
    auto title = text(inv, "title");
    if (!title) return std::move(title).take_error();
    r.title = title->value_or("");
    auto default_path = text(inv, "defaultPath");
    if (!default_path) return std::move(default_path).take_error();
    r.default_path = *default_path;
    auto f = filters(inv);
    if (!f) return std::move(f).take_error();
    r.filters = std::move(*f);
    // Saving names a single file, so "multiple" and "directory" are not read in that mode and both
    // stay false even if the caller sends them.
    if (mode == FileRequest::Mode::Open) {
        auto multiple = flag(inv, "multiple");
        auto directory = flag(inv, "directory");
        if (!multiple) return std::move(multiple).take_error();
        if (!directory) return std::move(directory).take_error();
        r.multiple = *multiple;
        r.directory = *directory;
    }
    // Exports may be written only below Downloads, Documents and Desktop; start where they can.
    if (paths.downloads) r.start_folder = paths.downloads->string();
    return r;
}

// The command closures hold a plain `this`, so the plugin must live as long as its command table
// is in use. The closures posted to the main thread take their own share of the presenter instead.
class DialogPlugin final : public vt::fw::Plugin {
public:
    explicit DialogPlugin(std::shared_ptr<DialogPresenter> presenter) : presenter_(std::move(presenter)) {}

    std::string name() const override { return "dialog"; }

    vt::fw::CommandTable commands() override {
        using vt::fw::Mode;
        return {
            {"message", Mode::Sync,
             [this](const vt::fw::AppHandle& app, Invocation& inv) { return message(app, inv); }},
            {"open", Mode::Sync,
             [this](const vt::fw::AppHandle& app, Invocation& inv) {
                 return choose(app, inv, FileRequest::Mode::Open);
             }},
            {"save", Mode::Sync,
             [this](const vt::fw::AppHandle& app, Invocation& inv) {
                 return choose(app, inv, FileRequest::Mode::Save);
             }},
        };
    }

    // The dialog opens on the main thread, parented to the caller's window; the answer comes
    // when the user closes it.
    vt::fw::Reply message(const vt::fw::AppHandle& app, Invocation& inv) {
        auto request = message_request(inv);
        if (!request) return vt::fw::failure_of(request);
        // The command has returned by the time this runs, so the closure owns its request, label
        // and responder and must not refer to `inv`. It is mutable because the parent is filled in
        // later.
        app.post_to_main([app, presenter = presenter_, r = std::move(*request), label = inv.window_label,
                          responder = inv.responder]() mutable {
            // The window is looked up by label only now, on the main thread, just before the
            // dialog is shown.
            r.parent = app.backend().native_window(label);
            presenter->message(r, [responder](vt::Result<std::string> pressed) {
                responder.respond(vt::fw::answer_of(std::move(pressed)));
            });
        });
        return vt::fw::answered_later();
    }

    vt::fw::Reply choose(const vt::fw::AppHandle& app, Invocation& inv, FileRequest::Mode mode) {
        auto request = file_request(inv, mode, app.paths());
        if (!request) return vt::fw::failure_of(request);
        // Decides the shape of the answer and is worked out before the request is moved into the
        // closure.
        bool list = mode == FileRequest::Mode::Open && request->multiple;
        app.post_to_main([app, presenter = presenter_, r = std::move(*request), list, label = inv.window_label,
                          responder = inv.responder]() mutable {
            r.parent = app.backend().native_window(label);
            presenter->choose(r, [responder, list](vt::Result<std::vector<std::string>> chosen) {
                // Cancelling answers null, not an error. The shape follows the request and not the
                // number of paths: one chosen file gives a list of one if "multiple" was set,
                // otherwise a plain text.
                if (!chosen)
                    responder.respond(Answer::failure(chosen.error()));
                else if (chosen->empty())
                    responder.respond(Answer::null());
                else if (list)
                    responder.respond(Answer::value(*chosen));
                else
                    responder.respond(Answer::value(chosen->front()));
            });
        });
        return vt::fw::answered_later();
    }

private:
    std::shared_ptr<DialogPresenter> presenter_;
};

}  // namespace

std::unique_ptr<vt::fw::Plugin> make_dialog_plugin(std::shared_ptr<DialogPresenter> presenter) {
    return std::make_unique<DialogPlugin>(std::move(presenter));
}

}  // namespace app_lib::plugins
