// The asset scheme: the embedded interface's files, with their policy headers.
#include "backend_impl.h"

namespace vt::fw {

using namespace wk;

// The body moves to the heap so that GBytes can point at it without copying it. The free function
// deletes the vector when the last reference to the GBytes goes, which may be long after this call
// has returned.
void wk::respond(WebKitURISchemeRequest* request, int status, const std::string& content_type, Bytes body,
                 const Headers& headers) {
    auto* owned = new Bytes(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, owned);
    respond(request, status, content_type, bytes, headers);
    g_bytes_unref(bytes);
}

// Borrows `body`: the stream takes its own reference, so the caller still has to drop the one it
// holds. The request is finished here, so a caller must not answer it again.
void wk::respond(WebKitURISchemeRequest* request, int status, const std::string& content_type, GBytes* body,
                 const Headers& headers) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Appending keeps repeated names as separate headers, where replacing would leave the last
    // one.
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, h);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void wk::fail_request(WebKitURISchemeRequest* request, const std::string& why) {
    GError* error = g_error_new_literal(g_quark_from_static_string("vt-webkitgtk"), 1, why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// The view points into the storage of `headers` and is valid only while they live unchanged. Null
// headers and an absent name both give nullopt.
std::optional<std::string_view> wk::header(SoupMessageHeaders* headers, const char* name) {
    const char* v = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    if (!v) return std::nullopt;
    return std::string_view(v);
}

void WebKitGtkBackend::Impl::serve_asset(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string path = path_of(uri ? uri : "");
    if (!options.web.assets) {
        fail_request(request, "no assets are embedded");
        return;
    }
    // `path` still carries the query and fragment here; the callee cuts them off.
    auto served = vt::fw::serve_asset(*options.web.assets, path, options.web.dev_policy);
    if (!served) {
        // A damaged entry or a missing file fails this one request; the application goes on.
        log::error(kLog, served.error());
        fail_request(request, served.error());
        return;
    }
    Headers headers;
    if (!served->policy.empty()) headers.emplace_back("Content-Security-Policy", served->policy);
    respond(request, 200, served->content_type, std::move(served->body), headers);
}

// The lambda returns a dummy 0 because `guarded` needs a fallback of the lambda's own return type,
// which cannot be void.
void wk::on_asset_request(WebKitURISchemeRequest* request, gpointer impl) {
    guarded(
        "Serving an asset",
        [&] {
            static_cast<WebKitGtkBackend::Impl*>(impl)->serve_asset(request);
            return 0;
        },
        0);
}

}  // namespace vt::fw
