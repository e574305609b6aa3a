// The session page in the real window: a lecture movie (H.264/AAC, made by ffmpeg) played and
// sought through GStreamer from the service's loopback file store; the notes exported as DOCX
// through the GTK save dialog into the XDG Documents folder and as PDF (pdfmake in WebKitGTK),
// both read back by real parsers; and a later launch of the host with a session link, which the
// running window opens and plays.
#include <filesystem>
#include <thread>

#include "real_host.h"

using vt::fw::Json;
using vt_test::RealHost;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The video panel's element, as the page sees it.
constexpr const char* kVideoState =
    "const v = document.querySelector('video'); if (!v) return null;"
    "return { t: v.currentTime, ready: v.readyState, error: v.error ? v.error.code : null, width: v.videoWidth,"
    "         duration: v.duration, paused: v.paused,"
    "         frames: v.getVideoPlaybackQuality ? v.getVideoPlaybackQuality().totalVideoFrames : null };";

// Playback keys act only when no field has the focus.
bool press_playback_key(RealHost& h, const std::string& key) {
    return h.eval("document.activeElement?.blur(); return true;").ok() && h.keys({key});
}

// The files of `dir` with `extension`.
std::vector<fs::path> files_in(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == extension) out.push_back(e.path());
    return out;
}

// Waits for the GTK file chooser, puts `folder` (when given) in front of the name it offers, and
// accepts it with Return, all as key events.
void save_through_dialog(RealHost& h, const std::optional<fs::path>& folder) {
    unsigned long dialog = 0;
    for (int i = 0; i < 1200 && !dialog; ++i) {
        dialog = h.file_dialog();
        if (!dialog) std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(dialog, 0u) << "no save dialog opened";
    h.screenshot("save-dialog", dialog);
    if (folder) {
        ASSERT_TRUE(h.keys({"Home"}, dialog));
        ASSERT_TRUE(h.type(folder->string() + "/", dialog));
    }
    ASSERT_TRUE(h.keys({"Return"}, dialog));
    for (int i = 0; i < 600 && h.file_dialog(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(h.file_dialog(), 0u) << "the save dialog stayed open";
}

void play_and_seek(RealHost& h) {
    ASSERT_TRUE(h.navigate("/session/demo-session-1"));
    ASSERT_TRUE(h.wait_true(
        "return !!document.querySelector('video') && document.querySelector('video').readyState >= 1;", 90s))
        << h.eval(kVideoState).value_or(Json()).dump();
    const Json loaded = h.eval(kVideoState).value_or(Json());
    EXPECT_EQ(loaded.value("width", 0), 320) << loaded.dump();
    EXPECT_NEAR(loaded.value("duration", 0.0), 90, 0.5) << loaded.dump();

    ASSERT_TRUE(press_playback_key(h, "k"));
    ASSERT_TRUE(h.wait_true("const v = document.querySelector('video'); return !v.paused && v.currentTime > 1.5;", 60s))
        << h.eval(kVideoState).value_or(Json()).dump();
    // Two thirds along the seek track: about 60 s of 90, and playing on from there.
    ASSERT_TRUE(h.click("[data-slot='seek-track']", 2.0 / 3.0));
    ASSERT_TRUE(h.wait_true(
        "const v = document.querySelector('video'); return v.currentTime >= 57 && v.currentTime < 66;", 30s))
        << h.eval(kVideoState).value_or(Json()).dump();
    const double landed = h.eval(kVideoState).value_or(Json()).value("t", 0.0);
    ASSERT_TRUE(
        h.wait_true("return document.querySelector('video').currentTime > " + std::to_string(landed + 1) + ";", 30s))
        << h.eval(kVideoState).value_or(Json()).dump();
    const Json playing = h.eval(kVideoState).value_or(Json());
    EXPECT_TRUE(playing["error"].is_null()) << playing.dump();
    EXPECT_GT(playing.value("frames", 0), 0) << "frames were decoded: " << playing.dump();
    // The bar shows the position the element has.
    const Json bar = h.eval(
                          "return { shown: document.querySelector(\"[data-testid='playback-time']\").textContent,"
                          " at: document.querySelector('video').currentTime };")
                         .value_or(Json());
    const std::string shown = bar.value("shown", "");
    const auto colon = shown.find(':');
    ASSERT_NE(colon, std::string::npos) << bar.dump();
    const double shown_seconds = std::stoi(shown.substr(0, colon)) * 60 + std::stoi(shown.substr(colon + 1, 2));
    EXPECT_NEAR(shown_seconds, bar.value("at", 0.0), 1.5) << bar.dump();
    EXPECT_TRUE(h.shoot_themes("session-video"));
    ASSERT_TRUE(press_playback_key(h, "k"));
    EXPECT_TRUE(h.wait_true("return document.querySelector('video').paused;", 20s));
}

// Types `text` into the session's notes as key events.
void write_notes(RealHost& h, const std::string& text) {
    const std::string editor = ".vt-tile-body[data-panel='notes'] .tiptap";
    ASSERT_TRUE(h.wait_true("return !!document.querySelector(" + vt_test::js_string(editor) + ");", 60s));
    ASSERT_TRUE(h.focus(editor));
    ASSERT_TRUE(h.type(text));
    ASSERT_TRUE(h.wait_true("return document.querySelector(" + vt_test::js_string(editor) +
                                ").textContent === " + vt_test::js_string(text) + ";",
                            30s))
        << h.text(editor);
}

void export_notes(RealHost& h, const std::string& kind) {
    ASSERT_TRUE(h.press("Download notes"));
    ASSERT_TRUE(h.wait_true("return !!document.querySelector('[role=menu]');", 20s));
    ASSERT_TRUE(h.press("Download as " + kind, "[role=menu]"));
}

void export_docx_and_pdf(RealHost& h) {
    const std::string text = "Eigenvalues scale their eigenvectors";
    write_notes(h, text);
    ASSERT_TRUE(h.paths().documents.has_value());
    const fs::path documents = *h.paths().documents;
    EXPECT_EQ(documents.filename(), "Papers") << "the folder user-dirs.dirs names";

    export_notes(h, "DOCX");
    save_through_dialog(h, documents);
    auto saves = h.calls("plugin:dialog|save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].args.value("defaultPath", ""), "Linear Algebra- Eigenvalues - Notes.docx")
        << saves[0].args.dump();
    EXPECT_EQ(saves[0].args.value("filters", Json()), Json::parse(R"([{"name":"DOCX","extensions":["docx"]}])"));
    fs::path docx;
    for (int i = 0; i < 600 && docx.empty(); ++i) {
        auto found = files_in(documents, ".docx");
        if (!found.empty() && fs::file_size(found[0]) > 0)
            docx = found[0];
        else
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(docx.empty()) << "no DOCX in " << documents;
    EXPECT_EQ(docx.filename(), "Linear Algebra- Eigenvalues - Notes.docx");
    auto read = vt_test::run_program({"node", "-e",
                                      "require('mammoth').extractRawText({ path: process.argv[1] })"
                                      ".then((r) => process.stdout.write(r.value.trim()), (e) => { console.error(e); "
                                      "process.exit(1); })",
                                      docx.string()},
                                     60s, VT_WEB_DIR);
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_EQ(read.out, text);

    // The PDF: pdfmake runs in the page; the dialog's own folder (Downloads) is accepted.
    export_notes(h, "PDF");
    save_through_dialog(h, std::nullopt);
    ASSERT_TRUE(h.paths().downloads.has_value());
    fs::path pdf;
    for (int i = 0; i < 1200 && pdf.empty(); ++i) {
        auto found = files_in(*h.paths().downloads, ".pdf");
        if (!found.empty() && fs::file_size(found[0]) > 0)
            pdf = found[0];
        else
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(pdf.empty()) << "no PDF in " << *h.paths().downloads << ": " << h.text("[data-sonner-toast]");
    EXPECT_EQ(pdf.filename(), "Linear Algebra- Eigenvalues.pdf");
    auto pdf_text = vt_test::run_program(
        {"node", "--input-type=module", "-e",
         "import { readFileSync } from 'node:fs';"
         "import { getDocument } from 'pdfjs-dist/legacy/build/pdf.mjs';"
         "const pdf = await getDocument({ data: new Uint8Array(readFileSync(process.argv[1])), isEvalSupported: false "
         "}).promise;"
         "const page = await pdf.getPage(1);"
         "const text = (await page.getTextContent()).items.map((i) => i.str ?? '').join('');"
         "process.stdout.write(JSON.stringify({ pages: pdf.numPages, title: (await pdf.getMetadata()).info.Title, text "
         "}));",
         pdf.string()},
        60s, VT_WEB_DIR);
    ASSERT_EQ(pdf_text.status, 0) << pdf_text.out;
    const Json parsed = Json::parse(pdf_text.out, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << pdf_text.out;
    EXPECT_EQ(parsed.value("pages", 0), 1);
    EXPECT_EQ(parsed.value("title", ""), "Linear Algebra: Eigenvalues");
    EXPECT_EQ(parsed.value("text", ""), text);
}

// A later launch of the host binary with `link` and the test's folders: it hands the link to
// this process (the running instance) and ends. Generous: a launch of the full host loads its
// libraries first, which a busy machine makes slow.
vt_test::ProgramRun launch_with_link(RealHost& h, const std::string& link) {
    const fs::path home = h.paths().home;
    return vt_test::run_program(
        {VT_HOST_BINARY, link}, 60s, {},
        {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / ".local/share").string(),
         "XDG_STATE_HOME=" + (home / ".local/state").string(), "XDG_CONFIG_HOME=" + (home / ".config").string()});
}

void open_by_link(RealHost& h) {
    const auto launch = launch_with_link(h, "vantrel://session/demo-session-2");
    EXPECT_EQ(launch.status, 0) << "the later launch hands over and ends: " << launch.out;
    ASSERT_TRUE(h.wait_true("return location.pathname === '/session/demo-session-2';", 30s))
        << h.eval("return location.pathname;").value_or(Json()).dump();
    ASSERT_TRUE(
        h.wait_true("return [...document.querySelectorAll('h1')].some((e) => e.textContent.includes('History of "
                    "Science Lecture'));",
                    60s));
    const std::string time = "[data-testid='playback-time']";
    ASSERT_TRUE(h.wait_true(
        "return /\\/ 1:30$/.test(document.querySelector(" + vt_test::js_string(time) + ")?.textContent ?? '');", 60s))
        << h.text(time);
    ASSERT_TRUE(press_playback_key(h, "k"));
    ASSERT_TRUE(h.wait_true(
        "return /^0:0[2-9] \\//.test(document.querySelector(" + vt_test::js_string(time) + ")?.textContent ?? '');",
        60s))
        << "the linked session plays: " << h.text(time);
    EXPECT_TRUE(h.shoot_themes("session-by-link"));
    ASSERT_TRUE(press_playback_key(h, "k"));
}

}  // namespace

TEST(RealHostSession, AMoviePlaysAndSeeksNotesExportAndALinkOpensItsSession) {
    RealHost host("session");
    std::string why;
    ASSERT_TRUE(host.start({{"lecture.mp4", "lecture.m4a"}}, &why)) << why;
    host.mark("display, sound, service and application ready");
    host.run(
        [&](RealHost& h) {
            std::string failed;
            ASSERT_TRUE(h.sign_in(&failed)) << failed;
            h.mark("signed in");
            {
                SCOPED_TRACE("playback");
                play_and_seek(h);
                h.mark("playback checked");
            }
            {
                SCOPED_TRACE("exports");
                export_docx_and_pdf(h);
                h.mark("exports checked");
            }
            {
                SCOPED_TRACE("session link");
                open_by_link(h);
                h.mark("session link checked");
            }
        },
        280s);
}
