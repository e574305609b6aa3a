// The host-call scheme: a page's POST becomes a call of the application, and its answer goes
// back in the response, with raw bytes handed over in shared memory where the page's extension
// can take them; and the channels that stream messages to a page.
#include <fcntl.h>
#include <gio/gunixfdlist.h>

#include <cstring>

#include "backend_impl.h"
#include "page_scripts.h"

namespace vt::fw {

using namespace wk;

namespace {

// Reads at most `cap` bytes; more is an error.
Result<std::string> read_capped(GInputStream* stream, std::size_t cap) {
    std::string out;
    // A request without a body gives empty text, which `parse_arguments` takes as an empty object.
    if (!stream) return out;
    char buf[64 * 1024];
    for (;;) {
        GError* error = nullptr;
        // May deliver fewer bytes than the buffer holds, so only 0 marks the end of the stream.
        gssize n = g_input_stream_read(stream, buf, sizeof buf, nullptr, &error);
        if (n < 0) {
            std::string why = error ? error->message : "read failed";
            if (error) g_error_free(error);
            return err("Cannot read the IPC request: " + why);
        }
        if (n == 0) return out;
        // Tested before appending, so `out` never grows beyond the cap. With a cap of 100 and 60
        // bytes read, 40 more are accepted and 41 are an error.
        if (out.size() + static_cast<std::size_t>(n) > cap) {
            return err("IPC request body exceeds " + std::to_string(cap) + " bytes");
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// A host call waiting for its answer. GObject references are released only on the main thread.
struct PendingCall {
    // Shared, so the destructor can still ask for the thread when the call outlives the backend's
    // state.
    std::shared_ptr<MainQueue> queue;
    // An owned reference, and also the mark of an open call: it becomes null once an answer is
    // sent.
    WebKitURISchemeRequest* request = nullptr;
    WebKitWebView* view = nullptr;  // set when the page can take raw answers in shared memory
    std::shared_ptr<IpcStats> stats;
    // Kept as a copy because the answer may come after `serve_ipc` has returned.
    Headers cors;
    ~PendingCall() {
        // The host holds the call through its deliver function and may drop the last copy on
        // another thread, where the references must not be released.
        if (!queue->on_main_thread()) return;  // left to the ending process (see MainQueue)
        if (request) g_object_unref(request);
        if (view) g_object_unref(view);
    }
};

void answer_call(PendingCall& call, ipc::WireAnswer wire) {
    // Takes the request out of the call, so a second answer finds null and does nothing. The
    // reference now belongs to this function, which releases it below.
    WebKitURISchemeRequest* request = std::exchange(call.request, nullptr);
    if (!request) return;
    Headers headers = call.cors;
    headers.emplace_back(ipc::kAnswerHeader, wire.kind);
    respond(request, wire.status, wire.content_type, std::move(wire.body), headers);
    g_object_unref(request);
}

// Raw bytes in the response body; shared memory is sent from its mapping as it is.
void answer_inline(PendingCall& call, Answer answer) {
    // Counts answers, not bytes, and includes those that fall back from a failed handover.
    ++call.stats->inline_bytes;
    if (!answer.shared) {
        answer_call(call, ipc::to_wire(std::move(answer)));
        return;
    }
    WebKitURISchemeRequest* request = std::exchange(call.request, nullptr);
    if (!request) return;
    // GBytes can carry only a raw pointer to its free function, so the shared pointer itself lives
    // on the heap. It keeps the mapping alive until the response body is no longer needed.
    auto* held = new std::shared_ptr<const SharedBytes>(std::move(answer.shared));
    GBytes* body = g_bytes_new_with_free_func(
        (*held)->data(), (*held)->size(),
        [](gpointer p) { delete static_cast<std::shared_ptr<const SharedBytes>*>(p); }, held);
    Headers headers = call.cors;
    headers.emplace_back(ipc::kAnswerHeader, "bytes");
    respond(request, 200, "application/octet-stream", body, headers);
    g_bytes_unref(body);
    g_object_unref(request);
}

// The answer's bytes in shared memory: as they are when the command read them there, else
// copied once.
std::shared_ptr<const SharedBytes> in_shared_memory(Answer& answer) {
    std::shared_ptr<const SharedBytes> shared = answer.shared;
    if (!shared) {
        auto made = SharedBytes::allocate(answer.bytes.size());
        // The answer is still untouched at this point, so the caller can send its bytes in the
        // body instead.
        if (!made) return nullptr;
        if (!answer.bytes.empty()) std::memcpy(made.value()->data(), answer.bytes.data(), answer.bytes.size());
        shared = std::move(made.value());
    }
    return shared;
}

// Hands the shared memory to the page's extension first; the answer then names it. Whatever
// goes wrong on that path, the bytes still arrive in the body.
void answer_with_shared_bytes(std::shared_ptr<PendingCall> call, Answer answer) {
    std::shared_ptr<const SharedBytes> shared = in_shared_memory(answer);
    // The descriptor list will close the descriptor it is given, so it gets a duplicate and the
    // shared memory keeps its own. Close-on-exec keeps the duplicate from passing to programs
    // started meanwhile.
    int fd = shared ? fcntl(shared->fd(), F_DUPFD_CLOEXEC, 0) : -1;
    // Covers both a failed allocation and a failed duplication.
    if (fd < 0) {
        answer_inline(*call, std::move(answer));
        return;
    }
    answer = Answer::shared_bytes(shared);  // the vector's copy is no longer needed
    struct Handover {
        std::shared_ptr<PendingCall> call;
        Answer answer;
        std::string id;
    };
    // The reply arrives after this function has returned, so the state goes on the heap and
    // travels as the callback's data. The id is 16 random bytes, that is 32 hex digits.
    auto* h = new Handover{std::move(call), std::move(answer), random_hex(16)};
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the fd
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        "vt-bytes", g_variant_new("(st)", h->id.c_str(), static_cast<guint64>(shared->size())), fds);
    // The message holds its own reference to the list, so the descriptor stays open until the
    // message is done with it.
    g_object_unref(fds);
    webkit_web_view_send_message_to_page(
        h->call->view, message, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes ownership back, so the state is freed whichever way the callback ends.
            std::unique_ptr<Handover> handover(static_cast<Handover*>(data));
            WebKitUserMessage* reply =
                webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            // A null reply means that sending failed; a reply of another name counts as not taken
            // as well.
            bool taken = reply && g_strcmp0(webkit_user_message_get_name(reply), "vt-bytes-taken") == 0;
            if (reply) g_object_unref(reply);
            PendingCall& c = *handover->call;
            if (taken) {
                ++c.stats->shared_bytes;
                ipc::WireAnswer w;
                w.kind = "bytes-ref";
                w.content_type = "text/plain";
                // The body is just the id, under which the page can get the bytes from its
                // extension.
                w.body.assign(handover->id.begin(), handover->id.end());
                answer_call(c, std::move(w));
            } else {
                // The answer was kept through the handover for this case and is sent from its
                // mapping.
                answer_inline(c, std::move(handover->answer));
            }
        },
        h);
}

// Has to run on the main thread; `serve_ipc` gets it there through the queue. A null request means
// the call has been answered, and a late second answer is dropped. Only raw bytes can take the
// shared-memory route.
void finish_call(const std::shared_ptr<PendingCall>& call, Answer answer) {
    if (!call->request) return;
    if (answer.kind == Answer::Kind::Bytes) {
        if (call->view)
            answer_with_shared_bytes(call, std::move(answer));
        else
            answer_inline(*call, std::move(answer));
        return;
    }
    answer_call(*call, ipc::to_wire(std::move(answer)));
}

}  // namespace

void ChannelSender::post(std::uint64_t channel_id, ChannelMessage message, std::shared_ptr<PageLifetime> page,
                         std::uint64_t generation) {
    // The task captures this pointer rather than the sender, so it can run after the sender has
    // gone.
    auto* impl = impl_;
    queue_->post([impl, channel_id, message = std::move(message), page = std::move(page), generation]() {
        // Checked when the task runs, not when it is posted, because the page can change while the
        // message waits.
        if (page->current() != generation) return;
        for (auto& [label, w] : impl->windows) {
            // The lifetime object identifies the window, so a later window with the same label
            // does not receive the message.
            if (w->page != page) continue;
            Json m = {{"kind", "channel"}, {"id", channel_id}};
            if (message.binary) {
                // JSON cannot carry raw bytes, so they go as base64. The encoder allocates its
                // result, which is freed once the JSON value has copied it.
                gchar* b64 = g_base64_encode(message.bytes.data(), message.bytes.size());
                m["bytes"] = b64;
                g_free(b64);
            } else {
                m["message"] = message.json;
            }
            impl->send_to_page(*w, m);
        }
    });
}

// The checks run from cheap to costly: preflight, method and window, caller, command, then the
// body. The body is thus not read for a caller that has been refused. A request that fails a check
// is answered at once; one that passes them is answered later through its `PendingCall`.
void WebKitGtkBackend::Impl::serve_ipc(WebKitURISchemeRequest* request) {
    // The page and this scheme are different origins, so the browser applies CORS. Without the
    // expose header the page's script could not read what kind of answer it got.
    Headers cors = {{"Access-Control-Allow-Origin", page_origin},
                    {"Access-Control-Expose-Headers", ipc::kAnswerHeader},
                    {"Cache-Control", "no-store"},
                    {"Vary", "Origin"}};
    auto answer_now = [&](ipc::WireAnswer wire) {
        Headers h = cors;
        h.emplace_back(ipc::kAnswerHeader, wire.kind);
        respond(request, wire.status, wire.content_type, std::move(wire.body), h);
    };
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* raw_method = webkit_uri_scheme_request_get_http_method(request);
    std::string method = raw_method ? raw_method : "GET";
    auto origin = header(headers, "Origin");

    // The custom headers make the browser ask first with OPTIONS. That request does not carry the
    // token, so it has to be handled before the caller check.
    if (method == "OPTIONS") {
        bool ours = origin && *origin == page_origin;
        Headers h = cors;
        if (ours) {
            h.emplace_back("Access-Control-Allow-Methods", "POST");
            h.emplace_back("Access-Control-Allow-Headers",
                           std::string("Content-Type, ") + ipc::kTokenHeader + ", " + ipc::kAcceptHeader);
        }
        respond(request, ours ? 204 : 403, "text/plain", {}, h);
        return;
    }
    auto refuse = [&](std::string why) {
        ++stats->refused;
        answer_now(ipc::refusal(std::move(why)));
    };
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    // The window is found by the view that sent the request, and its token is the one the caller
    // must present.
    WebWindow* w = view ? find_view(view) : nullptr;
    if (method != "POST" || !w) {
        refuse(method != "POST" ? "IPC refused: host calls are POST requests"
                                : "IPC refused: the call came from no window of the application");
        return;
    }
    if (auto caller = ipc::check_caller(origin, header(headers, ipc::kTokenHeader), page_origin, w->token); !caller) {
        log::warn(kLog, "Window '" + w->label + "': " + caller.error());
        refuse(caller.error());
        return;
    }
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string path = path_of(uri ? uri : "");
    // The query is cut before decoding, so an escaped "%3F" remains part of the command name.
    auto command = ipc::command_of(path.substr(0, path.find_first_of("?#")));
    if (!command) {
        refuse(command.error());
        return;
    }
    GInputStream* body_stream = webkit_uri_scheme_request_get_http_body(request);
    auto body = read_capped(body_stream, kMaxIpcBody);
    if (body_stream) g_object_unref(body_stream);
    // A read error is passed on as if parsing had failed, so both are answered in one place.
    Result<Json> args = body ? ipc::parse_arguments(*body, kMaxJsonDepth) : Result<Json>(std::move(body).take_error());
    if (!args) {
        ++stats->refused;
        // The caller was accepted, so this goes out with status 200 and kind "error", although it
        // is counted among the refused calls.
        answer_now(ipc::to_wire(Answer::failure(args.error())));
        return;
    }

    auto call = std::make_shared<PendingCall>();
    call->queue = queue;
    // The call needs a reference of its own, since the answer can come after this handler returns.
    call->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    call->stats = stats;
    call->cors = cors;
    // Needs exactly this value. An absent header compares unequal and leaves `view` null, which
    // selects the inline answer.
    if (header(headers, ipc::kAcceptHeader) == std::optional<std::string_view>("bytes-ref")) {
        call->view = WEBKIT_WEB_VIEW(g_object_ref(view));
    }
    ++stats->calls;
    // The host may call this from another thread; posting brings the answer to the main thread,
    // where the request may be touched.
    Responder::Deliver deliver = [call](Answer answer) {
        auto q = call->queue;
        q->post([call, answer = std::move(answer)]() mutable { finish_call(call, std::move(answer)); });
    };
    if (host) host->on_ipc(w->label, std::move(*command), std::move(*args), std::move(deliver), resolver_for(*w));
}

// The generation is read now, while the call is being served, and not when an id is resolved. The
// resolver holds shared pointers and no reference to the window, so it may outlive it.
ChannelResolver WebKitGtkBackend::Impl::resolver_for(const WebWindow& w) {
    std::shared_ptr<ChannelTransport> transport = channels;
    auto page = w.page;
    std::uint64_t generation = page->current();
    return [transport, page, generation](std::uint64_t id) -> std::optional<Channel> {
        // Ids are the page's own counter; a channel resolved after the page went is closed.
        constexpr std::uint64_t kMaxSafeInteger = (1ull << 53) - 1;
        // The bound is the largest integer a JavaScript number counts to without gaps:
        // 9007199254740991 is accepted and the next one refused.
        if (id == 0 || id > kMaxSafeInteger || page->current() != generation) return std::nullopt;
        return Channel(id, transport, page);
    };
}

// No callback is passed, so the script's result and its errors are not reported back.
void WebKitGtkBackend::Impl::send_to_page(WebWindow& w, const Json& message) {
    std::string script = wk::dispatch_script(w.dispatch, message);
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void wk::on_ipc_request(WebKitURISchemeRequest* request, gpointer impl) {
    guarded(
        "A host call",
        [&] {
            static_cast<WebKitGtkBackend::Impl*>(impl)->serve_ipc(request);
            return 0;
        },
        0);
}

}  // namespace vt::fw
