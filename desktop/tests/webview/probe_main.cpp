// webview_probe STORAGE_DIR SCRIPT: opens the fixture page in one window on the real backend
// with its storage in STORAGE_DIR, runs SCRIPT as an async function body in the page, prints
// the JSON result on a line of its own after "RESULT " and ends as the application would on an exit request.
#include <cstdio>

#include "live_host.h"
#include "webview_fixture_assets.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: webview_probe STORAGE_DIR SCRIPT\n");
        return 2;
    }
    std::string script = argv[2];
    vt_test::LiveHost live(vt_test::fixture_web(), {vt_test::window("main")}, vt::fw::CommandTable{}, argv[1]);
    if (!live.ok()) return 1;
    std::string result = "null";
    int code = live.run([&](vt_test::LiveHost& h) {
        if (!h.wait_ready("main")) return;
        auto r = h.eval("main", script);
        result = r ? r->dump() : "error: " + r.error();
    });
    std::printf("RESULT %s\n", result.c_str());
    return code;
}
