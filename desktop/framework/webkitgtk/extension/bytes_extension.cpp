// Loaded by WebKit into each web content process. It gives the top frame of the application's
// pages a fast path for raw-byte answers: the host hands the bytes over in shared memory (a
// memfd attached to a page message) instead of through the custom scheme, which WebKit streams
// in 8 KiB pieces. The page takes them by id as an ArrayBuffer.
//
// Runs inside WebKit's process: no exception may leave a callback, and nothing here trusts
// the message beyond its shape.
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

std::string g_app_origin;  // from the host's initialisation data

// Defines the page's taker (window.__vtBytes, which the bridge takes and removes at document
// start) and answers the function that stores an arrived buffer under its id.
constexpr const char* kStore = R"js((function () {
  const waiting = new Map(), ready = new Map();
  function take(id) {
    if (ready.has(id)) { const b = ready.get(id); ready.delete(id); return Promise.resolve(b); }
    return new Promise((resolve) => waiting.set(id, resolve));
  }
  Object.defineProperty(window, "__vtBytes", { value: take, configurable: true, enumerable: false, writable: false });
  return function put(id, buffer) {
    const resolve = waiting.get(id);
    if (resolve) { waiting.delete(id); resolve(buffer); } else ready.set(id, buffer);
  };
})())js";

constexpr std::size_t kMaxBytes = 1ull << 31;

bool own_page(WebKitFrame* frame) {
    const char* uri = webkit_frame_get_uri(frame);
    if (!uri || g_app_origin.empty()) return false;
    std::string u = uri;
    return u.compare(0, g_app_origin.size(), g_app_origin) == 0 &&
           (u.size() == g_app_origin.size() || u[g_app_origin.size()] == '/');
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    // Only the top frame of the application's own pages has a taker; a subframe's document
    // leaves the top frame's in place.
    if (!webkit_frame_is_main_frame(frame)) return;
    g_object_set_data(G_OBJECT(page), "vt-put", nullptr);
    if (!own_page(frame)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* put = jsc_context_evaluate(context, kStore, -1);
    if (put && jsc_value_is_function(put))
        g_object_set_data_full(G_OBJECT(page), "vt-put", put, g_object_unref);
    else if (put)
        g_object_unref(put);
    g_object_unref(context);
}

// Pages the buffer's memory in at once, in huge pages where they fit: touching thousands of
// fresh small pages one by one costs far more than the copy itself.
void populate(void* data, std::size_t size) {
    constexpr std::uintptr_t kHuge = 2u << 20;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto at = reinterpret_cast<std::uintptr_t>(data);
    auto huge_begin = (at + kHuge - 1) & ~(kHuge - 1), huge_end = (at + size) & ~(kHuge - 1);
    if (huge_end > huge_begin) madvise(reinterpret_cast<void*>(huge_begin), huge_end - huge_begin, MADV_HUGEPAGE);
    auto begin = (at + page - 1) & ~(page - 1), end = (at + size) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);  // hints only
}

// Reads the whole shared memory into `data`; false when it holds less.
bool read_shared(int fd, void* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, static_cast<char*>(data) + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the shared memory into a new ArrayBuffer of the page, in one copy, and stores it under
// its id. (The page's JavaScript engine keeps buffers in its own caged memory: it refuses
// buffers over memory mapped from elsewhere.)
bool deliver(WebKitWebPage* page, WebKitUserMessage* message) {
    auto* put = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(page), "vt-put"));
    GVariant* params = webkit_user_message_get_parameters(message);
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    if (!put || !params || !fds || !g_variant_is_of_type(params, G_VARIANT_TYPE("(st)")) ||
        g_unix_fd_list_get_length(fds) != 1) {
        return false;
    }
    const char* id = nullptr;
    guint64 size = 0;
    g_variant_get(params, "(&st)", &id, &size);
    if (size > kMaxBytes) return false;
    int fd = g_unix_fd_list_get(fds, 0, nullptr);
    if (fd < 0) return false;

    JSCContext* context = jsc_value_get_context(put);
    JSCValue* ctor = jsc_context_get_value(context, "ArrayBuffer");
    JSCValue* length = jsc_value_new_number(context, static_cast<double>(size));
    JSCValue* buffer = jsc_value_constructor_call(ctor, JSC_TYPE_VALUE, length, G_TYPE_NONE);
    bool ok = false;
    if (buffer && jsc_value_is_array_buffer(buffer)) {
        gsize got = 0;
        void* data = jsc_value_array_buffer_get_data(buffer, &got);
        if (got == size) {
            populate(data, size);
            if (read_shared(fd, data, size)) {
                JSCValue* r = jsc_value_function_call(put, G_TYPE_STRING, id, JSC_TYPE_VALUE, buffer, G_TYPE_NONE);
                if (r) g_object_unref(r);
                ok = true;
            }
        }
    }
    close(fd);
    if (buffer) g_object_unref(buffer);
    g_object_unref(length);
    g_object_unref(ctor);
    return ok;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), "vt-bytes") != 0) return FALSE;
    bool ok = false;
    try {
        ok = deliver(page, message);
    } catch (...) {
    }
    // The reply tells the host whether the page holds the bytes now.
    webkit_user_message_send_reply(message,
                                   webkit_user_message_new(ok ? "vt-bytes-taken" : "vt-bytes-refused", nullptr));
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
    auto* v = const_cast<GVariant*>(data);
    if (v && g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) g_app_origin = g_variant_get_string(v, nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
