// The capture commands over the real capture module on a private Xvfb display and PulseAudio
// server: the source listing of real windows, system audio of a playing tone, and the preview
// frames and level bands of a recording.
#include <gtest/gtest.h>
#include <sodium.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app_fixture.h"
#include "media_harness.h"
#include "screen_capture/recorder/engine.h"

namespace {

using vt::fw::Answer;
using vt::fw::Json;
using Clock = std::chrono::steady_clock;

// Strips the data URL's prefix, decodes the base64 text and reads only the JPEG header, so no
// pixels are decompressed. A wrong prefix or malformed base64 gives {0, 0}, which matches no
// expected size, so the caller's comparison fails with both pairs printed.
std::pair<int, int> jpeg_size(const std::string& url) {
    const std::string prefix = "data:image/jpeg;base64,";
    if (url.rfind(prefix, 0) != 0) return {0, 0};
    // Base64 spends four characters on three bytes, so a buffer as long as the whole URL has room
    // for the decoded image.
    std::vector<unsigned char> bytes(url.size());
    std::size_t length = 0;
    // With no characters to ignore and no end pointer passed, libsodium refuses stray characters
    // and leftover text instead of stopping at them quietly.
    if (sodium_base642bin(bytes.data(), bytes.size(), url.data() + prefix.size(), url.size() - prefix.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return {0, 0};
    tjhandle decoder = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    tjDecompressHeader3(decoder, bytes.data(), length, &w, &h, &subsampling, &colourspace);
    tjDestroy(decoder);
    return {w, h};
}

// Puts the capture module's own engine behind the commands. The capture_sources option stays at
// its default, so the listing looks at the harness's display and not at a script.
app_lib::BuildOptions real_capture() {
    app_lib::BuildOptions options;
    options.recorder = {&app_lib::screen_capture::recorder::module_engine(), [] { return true; }};
    return options;
}

// Copies matching events in the order they were recorded, whatever window they went to. An event
// sent to every window counts once per window, so the exact counts below rely on fixtures that
// have only the main window.
std::vector<vt::fw::FakeEvent> events_named(const vt::fw::FakeBackend& backend, const std::string& name) {
    std::vector<vt::fw::FakeEvent> out;
    for (auto& e : backend.events())
        if (e.event == name) out.push_back(e);
    return out;
}

// Delivers what the main loop holds, then waits (generously: the machine may be busy) until
// `done` holds.
template <class F>
bool eventually(vt::fw::FakeBackend& backend, F done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        // Events stay queued until they are drained, so `done` would keep looking at old data
        // without this.
        backend.drain();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more delivery and check after the deadline, so that something which arrived during the
    // last sleep still counts.
    backend.drain();
    return done();
}

// What the main loop holds after `span`.
void settle(vt::fw::FakeBackend& backend, std::chrono::milliseconds span) {
    // The sleep comes first so that the drain picks up everything queued during the span; the
    // other way round, late arrivals would stay queued and unseen.
    std::this_thread::sleep_for(span);
    backend.drain();
}

// A recording starts from `source_id` (and is cancelled again).
void expect_recording_starts_from(vt_test::AppFixture& f, const std::string& source_id) {
    // The preview channel has to be opened for the same window that makes the call, since a
    // channel id the calling page does not own is refused.
    const Json start = {{"options",
                         {{"recordingId", "rec-listed"},
                          {"sourceId", source_id},
                          {"systemAudio", false},
                          {"micDeviceUid", nullptr},
                          {"quality", "balanced"}}},
                        {"preview", {{"__vtChannel", f.backend->open_channel("main")}}}};
    Answer started = f.call("main", "start_screen_recording", start);
    EXPECT_EQ(started.kind, Answer::Kind::Json) << started.json.dump() << started.error;
    // EXPECT does not return, so the cancel is sent even when the start was refused, and a
    // recording that did start is not left running into the rest of the test.
    EXPECT_EQ(f.call("main", "cancel_screen_recording").kind, Answer::Kind::Json);
}

}  // namespace

TEST(CaptureSourcesOnX11, ScreensAndTheTitledWindowWithThumbnails) {
    vt::capture::testing::MediaHarness harness;
    vt::capture::testing::MediaHarness::Options options;
    options.scene = "windows";
    // The listing needs no sound, so the harness plays no tone here.
    options.tone = false;
    std::string why;
    ASSERT_TRUE(harness.start(options, &why)) << why;
    // The additional panel-x window is there for the refusal checked further down.
    vt_test::AppFixture f({"panel-x"}, real_capture());
    Answer listed = f.call("main", "list_capture_sources");
    ASSERT_EQ(listed.kind, Answer::Kind::Json) << listed.error;
    const Json& sources = listed.json;
    // One screen and one window. The dump is cut to 400 characters because the thumbnails inside
    // it are long data URLs. The check is an ASSERT since both entries are indexed below.
    ASSERT_EQ(sources.size(), 2u) << sources.dump().substr(0, 400);

    const Json& screen = sources[0];
    EXPECT_EQ(screen["id"].get<std::string>().rfind("monitor-", 0), 0u);
    EXPECT_EQ(screen["name"], "Screen 1 (Primary)");
    EXPECT_EQ(screen["sourceType"], "screen");
    EXPECT_EQ(screen["screenNumber"], 1);
    EXPECT_EQ(screen["isPrimary"], true);
    EXPECT_EQ(screen["width"], 960);
    EXPECT_EQ(screen["height"], 540);
    // The 960x540 screen is halved, which fills the 480x270 thumbnail box exactly.
    EXPECT_EQ(jpeg_size(screen["thumbnail"]), std::make_pair(480, 270));

    // The untitled window and the override-redirect one (a layer above the normal one) are left out.
    const Json& window = sources[1];
    EXPECT_EQ(window["id"], "window-" + std::to_string(harness.sceneWindow()));
    // The last three bytes are U+FFFD in UTF-8, the character that stands in for bytes that are
    // not valid text.
    EXPECT_EQ(window["name"], "Lecture notes \xEF\xBF\xBD") << "the title as the program set it, made safe";
    EXPECT_EQ(window["sourceType"], "window");
    EXPECT_EQ(window["width"], 320);
    EXPECT_EQ(window["height"], 180);
    // Small windows are enlarged: 320x180 times 1.5 gives 480x270.
    EXPECT_EQ(jpeg_size(window["thumbnail"]), std::make_pair(480, 270));
    // The screen-only keys must be absent altogether, not present with a null value.
    EXPECT_FALSE(window.contains("screenNumber"));
    EXPECT_FALSE(window.contains("isPrimary"));

    EXPECT_EQ(f.call("panel-x", "list_capture_sources").error,
              "This command may only be invoked from the 'main' window, not 'panel-x'.");

    // The listed ids are what a recording takes.
    expect_recording_starts_from(f, window["id"].get<std::string>());
}

// Under a window manager the listed ids are clients inside the manager's frames, not the root's
// children: a recording must still find them.
TEST(CaptureSourcesOnX11, AWindowInsideAFrameIsListedAndRecorded) {
    vt::capture::testing::MediaHarness harness;
    vt::capture::testing::MediaHarness::Options options;
    options.scene = "managed";
    options.tone = false;
    std::string why;
    ASSERT_TRUE(harness.start(options, &why)) << why;
    vt_test::AppFixture f({}, real_capture());
    Answer listed = f.call("main", "list_capture_sources");
    ASSERT_EQ(listed.kind, Answer::Kind::Json) << listed.error;
    // The harness reports the client window's own number, so a listing that gave the frame's
    // number instead would not match this id.
    const std::string id = "window-" + std::to_string(harness.sceneWindow());
    // Found by id and not by position, so the test does not depend on what else the managed scene
    // lists or in which order.
    const auto window =
        std::find_if(listed.json.begin(), listed.json.end(), [&](const Json& s) { return s["id"] == id; });
    // Must be an ASSERT: the next check dereferences the iterator.
    ASSERT_NE(window, listed.json.end()) << listed.json.dump().substr(0, 400);
    EXPECT_EQ((*window)["name"], "Framed lecture");

    expect_recording_starts_from(f, id);
}

TEST(SystemAudioOnPulseAudio, TheToneArrivesAsInterleavedStereoUntilTheStop) {
    vt::capture::testing::MediaHarness harness;
    std::string why;
    ASSERT_TRUE(harness.start({}, &why)) << why;
    vt_test::AppFixture f({}, real_capture());
    ASSERT_TRUE(f.call("main", "start_system_audio").json.is_null());
    // A second start while the first is running also answers null, but it must not announce the
    // stream again; the count of one configuration event below shows that.
    ASSERT_TRUE(f.call("main", "start_system_audio").json.is_null());
    EXPECT_EQ(events_named(*f.backend, "system-audio-config").size(), 1u);
    ASSERT_TRUE(eventually(*f.backend, [&] { return events_named(*f.backend, "system-audio-data").size() >= 50; }));
    ASSERT_TRUE(f.call("main", "stop_system_audio").json.is_null());
    // Delivers what was queued before the stop took effect, so that these events belong to the
    // baseline and are not mistaken for late ones.
    f.backend->drain();
    const auto data = events_named(*f.backend, "system-audio-data");
    double loudest = 0;
    for (const auto& event : data) {
        ASSERT_TRUE(event.payload.is_array());
        // Counts single samples, not stereo pairs; shorter buffers are not sent to the page.
        ASSERT_GE(event.payload.size(), 256u);
        // An odd count would split a left and right pair between two events and swap the channels
        // from there on.
        ASSERT_EQ(event.payload.size() % 2, 0u);
        for (const auto& value : event.payload) loudest = std::max(loudest, std::abs(value.get<double>()));
    }
    EXPECT_GT(loudest, 0.05) << "the tone, not silence";
    // Taken after the drain above; any growth during the next 300 ms is audio that was still
    // captured or sent after the stop.
    const std::size_t after_stop = events_named(*f.backend, "system-audio-data").size();
    settle(*f.backend, std::chrono::milliseconds(300));
    EXPECT_EQ(events_named(*f.backend, "system-audio-data").size(), after_stop) << "nothing after the stop";
}

TEST(RecordingPreviewOnX11, FramesComeAtMostTwoUnacknowledgedAndBandsHearTheTone) {
    vt::capture::testing::MediaHarness harness;
    std::string why;
    ASSERT_TRUE(harness.start({}, &why)) << why;
    vt_test::AppFixture f({}, real_capture());
    Answer listed = f.call("main", "list_capture_sources");
    ASSERT_EQ(listed.kind, Answer::Kind::Json) << listed.error;
    ASSERT_FALSE(listed.json.empty());
    const std::uint64_t channel = f.backend->open_channel("main");
    // Records the first listed source, with system audio on so that the level bands have the tone
    // to show, and with no microphone.
    const Json start = {{"options",
                         {{"recordingId", "rec-preview"},
                          {"sourceId", listed.json[0]["id"]},
                          {"systemAudio", true},
                          {"micDeviceUid", nullptr},
                          {"quality", "balanced"}}},
                        {"preview", {{"__vtChannel", channel}}}};
    Answer started = f.call("main", "start_screen_recording", start);
    ASSERT_EQ(started.kind, Answer::Kind::Json) << started.json.dump() << started.error;

    // Without acknowledgements the page gets two frames and no more.
    ASSERT_TRUE(eventually(*f.backend, [&] { return f.backend->channel_messages(channel).size() >= 2; }));
    // Half a second gives a third frame time to turn up if the limit on unacknowledged frames did
    // not hold.
    settle(*f.backend, std::chrono::milliseconds(500));
    EXPECT_EQ(f.backend->channel_messages(channel).size(), 2u);
    // Each acknowledgement lets one more through.
    for (std::size_t acknowledged = 1; acknowledged <= 3; ++acknowledged) {
        // After n acknowledgements 2 + n frames are expected, so the third one brings the total to
        // five.
        ASSERT_TRUE(f.call("main", "acknowledge_preview_frame").json.is_null());
        ASSERT_TRUE(
            eventually(*f.backend, [&] { return f.backend->channel_messages(channel).size() >= 2 + acknowledged; }));
    }
    // Waits again after the last acknowledgement, since the loop only proves that at least five
    // frames came, not that they stopped there.
    settle(*f.backend, std::chrono::milliseconds(300));
    EXPECT_EQ(f.backend->channel_messages(channel).size(), 5u);

    // Looks through every levels event so far on each poll. Events whose bands are all zero do not
    // end the wait; one positive band does.
    ASSERT_TRUE(eventually(*f.backend, [&] {
        for (const auto& event : events_named(*f.backend, "vt:screen-recording-levels")) {
            for (const auto& band : event.payload["bands"])
                if (band.get<double>() > 0) return true;
        }
        return false;
    })) << "the 440 Hz tone shows in the bands";
    const auto levels = events_named(*f.backend, "vt:screen-recording-levels");
    // Indexing is possible because the wait above only succeeds once at least one levels event has
    // been delivered.
    EXPECT_EQ(levels[0].window, "main");
    EXPECT_EQ(levels[0].payload["source"], "system");
    EXPECT_EQ(levels[0].payload["bands"].size(), 16u);
    ASSERT_EQ(f.call("main", "finish_screen_recording").kind, Answer::Kind::Json);
}
