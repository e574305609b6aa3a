/*
 * Turns the JSON text compiled into the program into the framework's context. The parsing runs on
 * a separate thread while the caller waits, and one job object carries the builder in and the
 * result or failure text out. Failing to start that thread or to build the context ends the
 * process, so a caller of the threaded form never has an error to handle.
 */
#include "config.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "generated_config.h"

namespace app_lib::config {

std::string_view embedded_json() { return kAppConfigJson; }

vt::fw::Context build_context() {
    using vt::fw::Json;
    Json cfg = Json::parse(embedded_json());
    vt::fw::Context ctx;
    ctx.info.name = cfg.at("productName").get<std::string>();
    ctx.info.version = cfg.at("version").get<std::string>();
    ctx.info.identifier = cfg.at("identifier").get<std::string>();
    for (const auto& w : cfg.at("app").at("windows")) {
        vt::fw::WindowConfig wc;
        wc.label = w.at("label").get<std::string>();
        // Unlike the label, these keys may be absent and then take the default; a present value of
        // the wrong type still throws.
        wc.url = w.value("url", "index.html");
        wc.title = w.value("title", "");
        wc.width = w.value("width", 800);
        wc.height = w.value("height", 600);
        wc.decorations = w.value("decorations", true);
        wc.drag_drop_enabled = w.value("dragDropEnabled", true);
        wc.zoom_hotkeys_enabled = w.value("zoomHotkeysEnabled", false);
        ctx.windows.push_back(std::move(wc));
    }
    ctx.plugin_settings = cfg.at("plugins");
    return ctx;
}

namespace {
struct ContextJob {
    const std::function<vt::fw::Context()>* builder;
    vt::fw::Context result;
    bool panicked = false;
    std::string why;
};

// An exception leaving a thread's start function would terminate the process, so each is turned
// into a flag for the waiting thread.
void* build_on_thread(void* arg) {
    auto* job = static_cast<ContextJob*>(arg);
    try {
        job->result = (*job->builder)();
    } catch (const std::exception& e) {
        job->panicked = true;
        job->why = e.what();
    } catch (...) {
        job->panicked = true;
    }
    return nullptr;
}
}  // namespace

vt::fw::Context build_context_on_large_stack(const std::function<vt::fw::Context()>& builder) {
    constexpr std::size_t kStack = 8 * 1024 * 1024;
    auto job = std::make_unique<ContextJob>();
    job->builder = &builder;
    pthread_attr_t attr;
    pthread_t thread;
    bool created = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kStack) == 0 &&
                   pthread_create(&thread, &attr, build_on_thread, job.get()) == 0;
    pthread_attr_destroy(&attr);
    if (!created) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
        std::exit(1);
    }
    pthread_setname_np(thread, "vt-context");
    // The join must come before job is read or freed: until then the other thread may still be
    // writing to it.
    pthread_join(thread, nullptr);
    if (job->panicked) {
        std::fprintf(stderr, "the generated context panicked during creation: %s\n", job->why.c_str());
        std::exit(101);
    }
    return std::move(job->result);
}

}  // namespace app_lib::config
