// The two recording pages in the real window, started, finished and saved by real key events:
// the screen recorder on the capture module (the window's screen, the tone on the null sink) and
// the microphone recorder on WebKitGTK's own MediaRecorder (the test microphone, through
// GStreamer). Each recording is checked where it ends up, as the service's part store assembled it.
#include <filesystem>
#include <thread>

#include "real_host.h"

using vt::fw::Json;
using vt_test::RealHost;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Asks ffprobe for each stream's type, codec and duration and for the container's duration. Output
// that is not JSON gives a discarded value instead of an exception; codecs() then returns an empty
// list and format_seconds() returns -1, so the checks on the expected codec and length fail.
Json probe(const fs::path& file) {
    auto run =
        vt_test::run_program({"ffprobe", "-v", "error", "-show_entries",
                              "stream=codec_type,codec_name,duration:format=duration", "-of", "json", file.string()});
    return Json::parse(run.out, nullptr, false);
}

// ffprobe writes durations as JSON strings, so "5.250000" goes through stod to 5.25. A missing
// key, a wrong type or unparsable text throws and ends as -1, which can't come within 500 ms of a
// real recording.
double format_seconds(const Json& probed) {
    try {
        return std::stod(probed.at("format").at("duration").get<std::string>());
    } catch (...) {
        return -1;
    }
}

// Keeps ffprobe's stream order, so the first audio entry is the track that tone_share() decodes as
// 0:a:0.
std::vector<std::string> codecs(const Json& probed, const std::string& type) {
    std::vector<std::string> out;
    if (probed.is_object() && probed.contains("streams"))
        for (const auto& s : probed["streams"])
            if (s.value("codec_type", "") == type) out.push_back(s.value("codec_name", ""));
    return out;
}

// The share of the first audio track's power at `hz`.
double tone_share(const fs::path& file, double hz) {
    // The path is passed as the argument $0 and quoted in the script, so spaces or shell
    // characters in it stay literal. Standard output carries nothing but mono 48 kHz float
    // samples.
    auto run = vt_test::run_program(
        {"sh", "-c", "ffmpeg -v error -i \"$0\" -map 0:a:0 -ac 1 -ar 48000 -f f32le - 2>/dev/null", file.string()});
    // Bytes become samples by dividing by the float size: one second is 192000 bytes, or 48000
    // samples.
    return vt::capture::testing::toneShare(reinterpret_cast<const float*>(run.out.data()),
                                           run.out.size() / sizeof(float), hz);
}

// The assembled uploads once there are more than `before`; the newest is last.
Json wait_uploads(RealHost& h, std::size_t before, std::chrono::seconds limit) {
    // Asks every 250 ms. A failed request or an answer without the list counts as not yet, and
    // running out of time returns an empty array.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto r = h.service().ask({{"op", "uploads"}});
        if (r && r->contains("uploads") && (*r)["uploads"].size() > before) return (*r)["uploads"];
        std::this_thread::sleep_for(250ms);
    }
    return Json::array();
}

// The upload assembled after `before` others, which must belong to the session `title`; its
// bytes are written to `object`. Null (with the failure added) when there is none.
Json newest_upload(RealHost& h, std::size_t before, const std::string& title, const fs::path& object) {
    Json uploads = wait_uploads(h, before, 180s);
    // A timeout arrives here as an empty array, whose size 0 is never above `before`, so this also
    // catches it when `before` is 0.
    if (uploads.size() <= before) {
        ADD_FAILURE() << "no upload was assembled";
        return nullptr;
    }
    const Json upload = uploads.back();
    // Only an expectation: a wrong title is recorded as a failure, but the object is still fetched
    // for the checks that follow.
    EXPECT_EQ(upload.value("sessionTitle", ""), title);
    auto written = h.service().ask({{"op", "write"}, {"uploadId", upload["uploadId"]}, {"path", object.string()}});
    if (!written || !written->value("ok", false)) {
        ADD_FAILURE() << "the assembled object could not be read: " << written.value_or(Json()).dump();
        return nullptr;
    }
    return upload;
}

// Take this count before the step that can create an upload: newest_upload() waits for the list to
// grow beyond it. No usable answer counts as 0.
std::size_t upload_count(RealHost& h) {
    auto r = h.service().ask({{"op", "uploads"}});
    return r && r->contains("uploads") ? (*r)["uploads"].size() : 0;
}

// Waits until the m:ss timer `selector` shows at least `seconds`.
bool timer_reaches(RealHost& h, const std::string& selector, int seconds) {
    // "1:05" counts as 65 seconds. A missing element gives an empty string, which fails the
    // pattern, so the wait goes on. The test is "at least", because a slow poll may miss the exact
    // second.
    return h.wait_true("const t = document.querySelector(" + vt_test::js_string(selector) +
                           ")?.textContent.trim() ?? ''; return /^\\d+:\\d\\d$/.test(t) && "
                           "Number(t.split(':')[1]) + 60 * Number(t.split(':')[0]) >= " +
                           std::to_string(seconds) + ";",
                       90s);
}

// Compares the whole trimmed text. A missing element yields undefined, which equals no string, so
// it keeps waiting until the time limit.
bool text_is(RealHost& h, const std::string& selector, const std::string& text) {
    return h.wait_true("return document.querySelector(" + vt_test::js_string(selector) +
                       ")?.textContent.trim() === " + vt_test::js_string(text) + ";");
}

// Goes from the idle page through the picker, recording and save dialog to the dashboard, then
// compares three views of the same recording: the host's answer to the page, the upload's record
// and the assembled file. A failed ASSERT leaves only this function, so the caller goes on to the
// microphone part.
void record_screen(RealHost& h) {
    const std::string status = "[data-testid=screen-recording-status]";
    const std::string controls = "[data-testid=screen-recording-controls]";
    const std::string time = "[data-testid=screen-recording-time]";
    ASSERT_TRUE(h.navigate("/screen-record"));
    ASSERT_TRUE(text_is(h, status, "Choose a screen or window, then press Record."));
    EXPECT_TRUE(h.shoot_themes("screen-record-idle"));

    // The picker opens on its first card; Space chooses it, Tab reaches Share.
    ASSERT_TRUE(h.press("Start recording", controls));
    // Keys go to whatever has the focus, so each key below waits for the page to show the effect
    // of the one before it.
    ASSERT_TRUE(h.wait_true("return document.activeElement?.getAttribute('aria-label') === 'Screen 1 (primary)';"))
        << h.text("[role=dialog]");
    ASSERT_TRUE(h.keys({"space"}));
    ASSERT_TRUE(h.wait_true("return document.activeElement?.getAttribute('aria-checked') === 'true';"));
    ASSERT_TRUE(h.keys({"Tab", "Tab"}));
    // Return presses the focused control; this makes sure the two Tabs ended on Share and not on a
    // neighbour.
    ASSERT_TRUE(h.wait_true("return document.activeElement?.textContent.trim() === 'Share';"));
    const std::size_t uploads_before = upload_count(h);
    ASSERT_TRUE(h.keys({"Return"}));
    ASSERT_TRUE(text_is(h, status, "Now recording")) << h.text(status);
    h.mark("screen recording started");
    // Two marks on the timer: at 2 s the picture is taken with the recording under way, and 5 s
    // gives the length that the duration check below relies on.
    ASSERT_TRUE(timer_reaches(h, time, 2)) << h.text(time);
    EXPECT_TRUE(h.shoot_themes("screen-record-recording"));
    ASSERT_TRUE(timer_reaches(h, time, 5)) << h.text(time);

    h.mark("screen recording at 5 s");
    ASSERT_TRUE(h.press("Finish recording", controls));
    const std::string title_field = "[role=dialog] input";
    // Waits for the focus as well as the dialog, since the input must be ready to take the typed
    // title and the Return that saves it.
    ASSERT_TRUE(
        h.wait_true("const d = document.querySelector('[role=dialog]');"
                    "return !!d && d.textContent.includes('Save screen recording') && "
                    "document.activeElement === d.querySelector('input');"));
    const std::string title = "Real window lecture";
    ASSERT_TRUE(h.fill(title_field, title));
    EXPECT_TRUE(h.shoot_themes("screen-record-saving"));
    ASSERT_TRUE(h.keys({"Return"}));
    ASSERT_TRUE(h.wait_true("return location.pathname === '/dashboard';"));
    h.mark("screen recording saved");

    // What the page was told when the recording finished.
    auto finished = h.calls("finish_screen_recording");
    // Exactly one finish call is expected, and its answer must be an object before the at()
    // lookups below, which throw on a missing key.
    ASSERT_EQ(finished.size(), 1u);
    const Json result = finished[0].answer;
    ASSERT_TRUE(result.is_object()) << finished[0].error;
    const std::string id = result.at("recordingId");
    const double duration_ms = result.at("durationMs");
    EXPECT_GE(duration_ms, 5'000);

    // The upload queue sends the file to the part store; the assembled object is the movie.
    const fs::path object = h.root() / "screen-recording.mov";
    const Json upload = newest_upload(h, uploads_before, title, object);
    ASSERT_FALSE(upload.is_null());
    EXPECT_EQ(upload.value("mimeType", ""), "video/quicktime");
    // The size the host reported at the finish must equal the assembled size, so a lost or
    // repeated part would show here.
    EXPECT_EQ(upload.value("sizeBytes", 0), result.value("fileSizeBytes", 0)) << result.dump();
    const Json probed = probe(object);
    ASSERT_FALSE(probed.contains("error")) << probed.dump();
    EXPECT_EQ(codecs(probed, "video"), std::vector<std::string>{"h264"}) << probed.dump();
    // More than one audio track is accepted; only the first has to be AAC.
    const auto audio = codecs(probed, "audio");
    ASSERT_FALSE(audio.empty()) << probed.dump();
    EXPECT_EQ(audio[0], "aac") << probed.dump();
    // Seconds are turned into milliseconds. With a reported 6200 ms, a file between 5700 and 6700
    // ms passes.
    EXPECT_NEAR(format_seconds(probed) * 1000, duration_ms, 500) << probed.dump();
    std::printf("[realhost] screen recording: finish %.0f ms, file %.0f ms, %s bytes\n", duration_ms,
                format_seconds(probed) * 1000, upload["sizeBytes"].dump().c_str());
    // The system audio is the null sink's tone.
    EXPECT_GT(tone_share(object, 440), 0.3);

    // Uploaded, the local file goes.
    const fs::path local = h.paths().app_data / "recordings" / (id + ".mov");
    // The assembled object can be visible before the application removes its own copy, so this
    // allows 600 waits of 50 ms, about 30 s.
    for (int i = 0; i < 600 && fs::exists(local); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(fs::exists(local)) << local;
}

// Has no source picker, and the length to compare comes from the upload's record instead of a host
// command's answer. The count of uploads is taken afresh, so with one left by the screen
// recording, newest_upload() waits for a second.
void record_microphone(RealHost& h) {
    const std::string toolbar = "[role=toolbar][aria-label='Recording controls']";
    const std::string timer = toolbar + " [role=timer]";
    ASSERT_TRUE(h.navigate("/record"));
    // The start button must exist and be enabled before Space is sent, as a key pressed earlier
    // could be lost.
    ASSERT_TRUE(h.wait_true("const b = [...document.querySelectorAll(" + vt_test::js_string(toolbar + " button") +
                            ")].find((e) => e.getAttribute('aria-label') === 'Start recording');"
                            "return !!b && !b.disabled;"));
    EXPECT_TRUE(h.shoot_themes("record-idle"));
    const std::size_t uploads_before = upload_count(h);
    // Space from the page's body starts a recording.
    ASSERT_TRUE(h.eval("document.activeElement?.blur(); return true;").ok());
    // The focus was dropped just before, because Space on a focused button would press that
    // button.
    ASSERT_TRUE(h.keys({"space"}));
    ASSERT_TRUE(h.wait_true("return document.querySelector(" + vt_test::js_string(timer) +
                            ")?.getAttribute('aria-label') === "
                            "'Now recording';"))
        << h.text("[data-sonner-toast]");
    ASSERT_TRUE(timer_reaches(h, timer, 2)) << h.text(timer);
    EXPECT_TRUE(h.shoot_themes("record-recording"));
    ASSERT_TRUE(timer_reaches(h, timer, 5)) << h.text(timer);
    ASSERT_TRUE(h.press("Finish recording", toolbar));
    ASSERT_TRUE(
        h.wait_true("const d = document.querySelector('[role=dialog]');"
                    "return !!d && d.textContent.includes('Save recording');"));
    // Read while the dialog is still open; saving leaves the page, and the text goes with it.
    const std::string shown = h.text("[data-slot=save-duration]");
    const std::string title = "Real window seminar";
    // Selects what the field already holds, so typing replaces it instead of adding to it.
    ASSERT_TRUE(h.eval("const i = document.querySelector('[role=dialog] input'); i.select(); return true;").ok());
    ASSERT_TRUE(h.fill("[role=dialog] input", title));
    EXPECT_TRUE(h.shoot_themes("record-saving"));
    ASSERT_TRUE(h.keys({"Return"}));
    ASSERT_TRUE(h.wait_true("return location.pathname === '/dashboard';", 120s)) << h.text("[data-sonner-toast]");

    const fs::path object = h.root() / "recording.m4a";
    const Json upload = newest_upload(h, uploads_before, title, object);
    ASSERT_FALSE(upload.is_null());
    const Json probed = probe(object);
    ASSERT_FALSE(probed.contains("error")) << probed.dump();
    // Comparing whole lists also requires exactly one audio stream.
    EXPECT_EQ(codecs(probed, "audio"), std::vector<std::string>{"aac"}) << probed.dump();
    EXPECT_TRUE(codecs(probed, "video").empty()) << probed.dump();
    // The page's clock, as its save dialog showed it ("00 hrs 00 mins 05 secs") and as it posted
    // it with the upload, against the file.
    ASSERT_TRUE(upload["duration"].is_number()) << upload.dump();
    const double page_ms = upload["duration"];
    char expected[64];
    // Whole seconds are cut, not rounded: 5980 ms is expected as "00 hrs 00 mins 05 secs", and
    // 3725000 ms as "01 hrs 02 mins 05 secs".
    const int whole = static_cast<int>(page_ms / 1000);
    std::snprintf(expected, sizeof expected, "%02d hrs %02d mins %02d secs", whole / 3600, whole / 60 % 60, whole % 60);
    EXPECT_EQ(shown, expected);
    EXPECT_NEAR(format_seconds(probed) * 1000, page_ms, 500) << probed.dump();
    std::printf("[realhost] microphone recording: page %.0f ms (shown \"%s\"), file %.0f ms, %s bytes\n", page_ms,
                shown.c_str(), format_seconds(probed) * 1000, upload["sizeBytes"].dump().c_str());
    // The test microphone hears 880 Hz.
    EXPECT_GT(tone_share(object, 880), 0.3);
}

}  // namespace

// One host and one sign-in serve both recordings. start() has to succeed before run(), which keeps
// this thread in the application's loop while the lambda drives the page from the scenario thread.
// The 280 s limit covers sign-in and both recordings together.
TEST(RealHostRecording, ScreenAndMicrophoneRecordingsReachThePartStoreAsPlayableFiles) {
    RealHost host("recording");
    std::string why;
    ASSERT_TRUE(host.start({}, &why)) << why;
    host.mark("display, sound, service and application ready");
    host.run(
        [&](RealHost& h) {
            std::string failed;
            ASSERT_TRUE(h.sign_in(&failed)) << failed;
            h.mark("signed in");
            {
                // Both halves share helpers such as newest_upload(), so the trace tells which
                // recording a failure belongs to. It applies per thread and therefore sits inside
                // the scenario.
                SCOPED_TRACE("screen recording");
                record_screen(h);
                h.mark("screen recording checked");
            }
            {
                SCOPED_TRACE("microphone recording");
                record_microphone(h);
                h.mark("microphone recording checked");
            }
        },
        280s);
}
