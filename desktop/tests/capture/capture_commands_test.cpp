// The capture commands over a scripted system-audio engine and a scripted screen and window
// facility: events and texts of system audio, the listing's rules, thumbnails, titles, the
// settings program.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <turbojpeg.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "screen_capture/sources/capture_sources.h"
#include "screen_capture/system_audio/settings_pane.h"
#include "screen_capture/system_audio/system_audio.h"

namespace {

using vt::fw::Answer;
using vt::fw::Json;
namespace sources = app_lib::screen_capture::sources;
namespace system_audio = app_lib::screen_capture::system_audio;

// A system-audio engine the test drives: what the host asked, and the samples it delivers.
struct ScriptedSystemAudio {
    // Both counters go up on every call, including a start that fails or finds the engine running,
    // so tests can tell a call the host made from one it left out.
    int starts = 0, stops = 0;
    // Any value but 0 makes the next start fail with that status and leaves the engine stopped.
    std::int32_t start_status = 0;
    bool running = false;
    void* context = nullptr;
    VtSystemAudioSamplesCallback callback = nullptr;
    // Window number and layer, in the order in which list_layers reports them.
    std::vector<std::pair<std::uint32_t, std::int32_t>> layers;

    static ScriptedSystemAudio& get() {
        // The engine table holds plain functions with no object behind them, so the script has to
        // be one process-wide instance. It outlives each app, which is why tests assign a fresh
        // value before they rely on the counters.
        static ScriptedSystemAudio s;
        return s;
    }
    static std::int32_t start(void* ctx, VtSystemAudioSamplesCallback cb) {
        auto& s = get();
        ++s.starts;
        // A start while running succeeds and keeps the first context and callback. This comes
        // before the status check, so a scripted failure shows only on an engine that is stopped.
        if (s.running) return 0;
        if (s.start_status != 0) return s.start_status;
        s.running = true;
        s.context = ctx;
        s.callback = cb;
        return 0;
    }
    static void stop() {
        auto& s = get();
        ++s.stops;
        s.running = false;
        // The context belongs to the host's capture, so it is forgotten together with that
        // capture.
        s.context = nullptr;
    }
    static std::int32_t is_running() { return get().running ? 1 : 0; }
    static void list_layers(void* ctx, VtWindowLayerCallback cb) {
        for (auto [number, layer] : get().layers) cb(ctx, number, layer);
    }
    // Starts from the stub engine and replaces only the system-audio and window-layer entries. The
    // table is static because the build options keep a pointer to it, which must stay valid as
    // long as the app does.
    static const app_lib::screen_capture::recorder::CaptureEngine& table() {
        static app_lib::screen_capture::recorder::CaptureEngine t = [] {
            auto engine = app_lib::screen_capture::recorder::stub_engine();
            engine.system_audio_start = start;
            engine.system_audio_stop = stop;
            engine.system_audio_is_running = is_running;
            engine.list_window_layers = list_layers;
            return engine;
        }();
        return t;
    }
};

// Answers with whatever the test stored. By default both lists are empty successes, so a test sets
// only the part it is about, and an error value makes the whole query fail.
struct ScriptedSources final : sources::SourceFacility {
    vt::Result<std::vector<sources::MonitorSource>> monitor_answer = std::vector<sources::MonitorSource>{};
    vt::Result<std::vector<sources::WindowSource>> window_answer = std::vector<sources::WindowSource>{};
    vt::Result<std::vector<sources::MonitorSource>> monitors() override { return monitor_answer; }
    vt::Result<std::vector<sources::WindowSource>> windows() override { return window_answer; }
};

sources::RgbaImage image_of(int width, int height) {
    // Four bytes per pixel. The cast makes the multiplication run in std::size_t and not in int; a
    // zero width or height gives an image without pixels.
    return sources::RgbaImage{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0x80)};
}

std::function<vt::Result<sources::RgbaImage>()> captured(int width, int height) {
    // The sizes are captured by value because the function runs later, when the listing asks for
    // the image. The pixels are built only then.
    return [width, height]() -> vt::Result<sources::RgbaImage> { return image_of(width, height); };
}

// Gives a window that passes every listing rule: titled, with a size, not minimized and able to be
// captured. Tests then spoil one property at a time, so a missing entry points to one rule.
sources::WindowSource window(std::uint32_t number, std::string title, std::uint32_t w = 640, std::uint32_t h = 360) {
    sources::WindowSource source;
    source.number = number;
    source.title = std::move(title);
    source.width = w;
    source.height = h;
    source.minimized = false;
    source.capture = captured(int(w), int(h));
    return source;
}

// The pixel size of a thumbnail data URL's JPEG.
std::pair<int, int> jpeg_size(const std::string& url) {
    const std::string prefix = "data:image/jpeg;base64,";
    EXPECT_EQ(url.rfind(prefix, 0), 0u);
    std::vector<unsigned char> bytes(url.size());
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), url.data() + prefix.size(), url.size() - prefix.size(),
                                nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    tjhandle decoder = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    // Only the header is read, which is enough for the size. Decoding problems are reported here
    // as test failures, with the size still returned.
    EXPECT_EQ(tjDecompressHeader3(decoder, bytes.data(), length, &w, &h, &subsampling, &colourspace), 0);
    tjDestroy(decoder);
    return {w, h};
}

struct SystemAudioCommands : ::testing::Test {
    // Optional, because the app can be built only after SetUp has reset the engine script.
    std::optional<vt_test::AppFixture> app;
    void SetUp() override {
        // Clears counters, status and layers left by an earlier test in the same process. It has
        // to come before the app is built, so that nothing the app does to the engine is lost.
        ScriptedSystemAudio::get() = ScriptedSystemAudio{};
        app_lib::BuildOptions options;
        options.recorder.engine = &ScriptedSystemAudio::table();
        // An empty scripted facility, so these tests do not depend on a display.
        options.capture_sources = std::make_shared<ScriptedSources>();
        app.emplace(std::vector<std::string>{"panel-x"}, std::move(options));
    }
    // What the main window received; every window receives the same.
    std::vector<vt::fw::FakeEvent> events_named(const std::string& name) {
        std::vector<vt::fw::FakeEvent> out;
        for (auto& e : app->backend->events())
            if (e.event == name && e.window == "main") out.push_back(e);
        return out;
    }
};

}  // namespace

TEST_F(SystemAudioCommands, TwoStartsMakeOneStreamAndOneConfigurationEvent) {
    EXPECT_TRUE(app->call("main", "start_system_audio").json.is_null());
    EXPECT_TRUE(app->call("panel-x", "start_system_audio").json.is_null());
    auto& engine = ScriptedSystemAudio::get();
    // The second start, from another window, is answered without reaching the engine, so the whole
    // app shares one capture.
    EXPECT_EQ(engine.starts, 1);
    const auto config = events_named("system-audio-config");
    ASSERT_EQ(config.size(), 1u);
    // Counts over both windows: one configuration event times two windows. The helper above looks
    // at the main window only and so sees one.
    EXPECT_EQ(app->backend->events().size(), 2u) << "to every window: main and panel-x";
    EXPECT_EQ(config[0].payload, (Json{{"channels", 2}, {"sampleRate", 48000}}));

    // Interleaved samples of one buffer, sent as the floats they are; short buffers are not sent.
    std::vector<float> samples(960);
    // Different values at even and odd places show that the two channels keep their order on the
    // way to the page.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? -0.1f : 0.25f;
    // Of the four deliveries, 960 and 256 samples get through, while 255 samples and the null
    // pointer are dropped. That leaves two data events, with 256 as the smallest size sent.
    engine.callback(engine.context, samples.data(), 960);
    engine.callback(engine.context, samples.data(), 255);
    engine.callback(engine.context, samples.data(), 256);
    engine.callback(engine.context, nullptr, 960);
    // Samples are queued from the audio callback, and the page sees them only once the main loop
    // runs.
    app->backend->drain();
    const auto data = events_named("system-audio-data");
    ASSERT_EQ(data.size(), 2u);
    ASSERT_EQ(data[0].payload.size(), 960u);
    EXPECT_EQ(data[0].payload[0].dump(), "0.25");
    // -0.1 has no exact float form, and widened to double it would print as -0.10000000149011612.
    // The short text shows that the number is written with float precision.
    EXPECT_EQ(data[0].payload[1].dump(), "-0.1");
    EXPECT_EQ(data[1].payload.size(), 256u);

    EXPECT_TRUE(app->call("main", "stop_system_audio").json.is_null());
    EXPECT_TRUE(app->call("main", "stop_system_audio").json.is_null());
    EXPECT_EQ(engine.stops, 1) << "a stop without a capture calls nothing";
}

TEST_F(SystemAudioCommands, AStreamThatEndedIsStartedAgainAndFailuresAreTexts) {
    auto& engine = ScriptedSystemAudio::get();
    EXPECT_TRUE(app->call("main", "stop_system_audio").json.is_null());
    // Nothing was started yet, so the stop answers null without calling the engine.
    EXPECT_EQ(engine.stops, 0);
    ASSERT_TRUE(app->call("main", "start_system_audio").json.is_null());
    // Only the running flag changes; the host still believes it has a capture and has to ask the
    // engine to find out.
    engine.running = false;  // the sound server went away
    ASSERT_TRUE(app->call("main", "start_system_audio").json.is_null());
    EXPECT_EQ(engine.starts, 2);
    EXPECT_EQ(engine.stops, 1) << "the ended capture is stopped before the new one";
    EXPECT_EQ(events_named("system-audio-config").size(), 2u) << "the page learns of the new stream";
    EXPECT_TRUE(engine.running);

    EXPECT_TRUE(app->call("main", "stop_system_audio").json.is_null());
    // Set after the stop above, so the next start reaches the status check and fails.
    engine.start_status = -1;
    EXPECT_EQ(app->call("main", "start_system_audio").error, "Failed to start ScreenCaptureKit capture (status -1)");
    EXPECT_FALSE(engine.running);
    EXPECT_TRUE(app->call("main", "stop_system_audio").json.is_null());
    // The two stops are the one made before the restart and the one asked for by the page after
    // it. The stop after the failed start adds none.
    EXPECT_EQ(engine.stops, 2) << "a failed start leaves nothing to stop";
}

TEST_F(SystemAudioCommands, APoisonedLockAnswersLockFailed) {
    auto state = app->handle().state<system_audio::SystemAudioState>();
    try {
        // The guard is destroyed while the exception unwinds, and that is what poisons the lock
        // for the commands that follow.
        auto lock = state->capture.lock();
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(app->call("main", "start_system_audio").error, "Lock failed");
    EXPECT_EQ(app->call("main", "stop_system_audio").error, "Lock failed");
    // Both commands give up at the lock, before the engine is touched.
    EXPECT_EQ(ScriptedSystemAudio::get().starts, 0);
}

TEST(SystemAudioState, ACaptureStillRunningAtExitIsStopped) {
    // This test does not use the fixture, so it has to reset the shared script itself.
    ScriptedSystemAudio::get() = ScriptedSystemAudio{};
    {
        app_lib::BuildOptions options;
        options.recorder.engine = &ScriptedSystemAudio::table();
        vt_test::AppFixture app({}, std::move(options));
        ASSERT_TRUE(app.call("main", "start_system_audio").json.is_null());
    }
    // Read after the block has destroyed the app, since the stop is expected to come from that
    // destruction. The script is static and still there to be asked.
    EXPECT_EQ(ScriptedSystemAudio::get().stops, 1);
    EXPECT_FALSE(ScriptedSystemAudio::get().running);
}

TEST(CaptureSources, ScreensThenTheWindowsThatPassEveryRule) {
    ScriptedSystemAudio::get() = ScriptedSystemAudio{};
    // Window 20 is on layer 0 and is listed; 21 and 22 are on other layers and are left out.
    // Windows 10 and 23 are missing from the map on purpose, since an unknown layer does not
    // exclude a window.
    ScriptedSystemAudio::get().layers = {{20, 0}, {21, 3}, {22, 25}};
    ScriptedSources facility;
    sources::MonitorSource first, second;
    first.display_id = 7;
    first.width = 1920u;
    first.height = 1080u;
    first.primary = vt::err("cannot read");  // counts as not primary
    // The image is twice the reported size in each direction, as on a scaled display. The listing
    // must give the reported 1920 and use the image only for the thumbnail.
    first.capture = captured(3840, 2160);
    second.display_id = 9;
    second.width = 1000u;
    second.height = 1000u;
    second.primary = true;
    // A failed capture costs a source its thumbnail, which becomes null, but not its place in the
    // list.
    second.capture = [] { return vt::Result<sources::RgbaImage>(vt::err("no image")); };
    facility.monitor_answer = std::vector<sources::MonitorSource>{first, second};

    std::vector<sources::WindowSource> windows;
    windows.push_back(window(10, "Editor"));               // listed, not in the layer map
    windows.push_back(window(11, ""));                     // no title
    windows.push_back(window(12, "Zero width", 0, 100));   // no width
    windows.push_back(window(13, "Zero height", 100, 0));  // no height
    windows.push_back(window(14, "Minimised"));            // minimised
    windows.back().minimized = true;
    windows.push_back(window(15, "Unreadable state"));
    // A state that cannot be read drops the window, unlike the unreadable primary flag of a
    // screen, which only counts as false.
    windows.back().minimized = vt::err("gone");
    windows.push_back(window(16, "Unreadable title"));
    windows.back().title = vt::err("gone");
    // Sanitizing removes both characters, so the rule against empty titles has to look at the
    // cleaned title and not at the raw one.
    windows.push_back(window(17, "\x01\x02"));          // only control characters
    windows.push_back(window(20, "Slides"));            // layer 0
    windows.push_back(window(21, "Floating palette"));  // layer 3
    windows.push_back(window(22, "Menu"));              // layer 25
    windows.push_back(window(23, "No image", 200, 100));
    windows.back().capture = [] { return vt::Result<sources::RgbaImage>(vt::err("no image")); };
    facility.window_answer = windows;

    auto listed = sources::list_sources(facility, ScriptedSystemAudio::table());
    ASSERT_TRUE(listed) << listed.error();
    std::vector<Json> json;
    for (auto& s : *listed) json.push_back(s.to_json());
    // Two screens plus windows 10, 20 and 23; the other nine windows each break one rule.
    ASSERT_EQ(json.size(), 5u);
    EXPECT_EQ(json[0]["id"], "monitor-7");
    // Screens are numbered from 1 by their place in the list, while the id carries the display's
    // own number, 7.
    EXPECT_EQ(json[0]["name"], "Screen 1");
    EXPECT_EQ(json[0]["screenNumber"], 1);
    EXPECT_EQ(json[0]["isPrimary"], false);
    EXPECT_EQ(json[0]["sourceType"], "screen");
    EXPECT_EQ(json[0]["width"], 1920);
    EXPECT_EQ(jpeg_size(json[0]["thumbnail"]), std::make_pair(480, 270));
    EXPECT_EQ(json[1]["name"], "Screen 2 (Primary)");
    EXPECT_EQ(json[1]["screenNumber"], 2);
    EXPECT_EQ(json[1]["isPrimary"], true);
    EXPECT_TRUE(json[1]["thumbnail"].is_null());
    EXPECT_EQ(json[2]["id"], "window-10");
    EXPECT_EQ(json[2]["name"], "Editor");
    EXPECT_EQ(json[2]["sourceType"], "window");
    EXPECT_EQ(jpeg_size(json[2]["thumbnail"]), std::make_pair(480, 270));
    EXPECT_EQ(json[3]["id"], "window-20");
    EXPECT_EQ(json[4]["id"], "window-23");
    EXPECT_TRUE(json[4]["thumbnail"].is_null());
    for (std::size_t i = 2; i < json.size(); ++i) {
        EXPECT_FALSE(json[i].contains("screenNumber"));
        EXPECT_FALSE(json[i].contains("isPrimary"));
    }
}

TEST(CaptureSources, FailuresOfTheFacilityAnswerTheirTexts) {
    ScriptedSources facility;
    facility.monitor_answer = vt::err("no display");
    // A failure of the whole query gets a prefix that tells which of the two lists broke.
    EXPECT_EQ(sources::list_sources(facility, ScriptedSystemAudio::table()).error(),
              "Failed to list monitors: no display");
    sources::MonitorSource monitor;
    monitor.width = 100u;
    monitor.height = vt::err("height unreadable");
    facility.monitor_answer = std::vector<sources::MonitorSource>{monitor};
    // An error in one field of a monitor is passed on as it is, without a prefix, and fails the
    // whole listing.
    EXPECT_EQ(sources::list_sources(facility, ScriptedSystemAudio::table()).error(), "height unreadable");
    // The monitors must succeed again, because their failure would be answered before the windows
    // are looked at.
    facility.monitor_answer = std::vector<sources::MonitorSource>{};
    facility.window_answer = vt::err("tree gone");
    EXPECT_EQ(sources::list_sources(facility, ScriptedSystemAudio::table()).error(),
              "Failed to list windows: tree gone");
}

TEST(CaptureSources, ThumbnailsFitInto480By270) {
    // The smaller of 480/width and 270/height scales both sides. For 200x100 these are 2.4 and
    // 2.7, so 2.4 gives 480x240; 1000x1000 shrinks by 0.27 to 270x270. For 1x4000 the width would
    // come to 0.07 and is held at 1, since a JPEG needs at least one pixel each way.
    struct Case {
        int width, height, expected_width, expected_height;
    } cases[] = {{3840, 2160, 480, 270}, {1000, 1000, 270, 270}, {200, 100, 480, 240},
                 {960, 540, 480, 270},   {1, 4000, 1, 270},      {4000, 1, 480, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto url = sources::encode_thumbnail(image_of(c.width, c.height));
        ASSERT_TRUE(url);
        EXPECT_EQ(jpeg_size(*url), std::make_pair(c.expected_width, c.expected_height));
    }
    EXPECT_FALSE(sources::encode_thumbnail(image_of(0, 0)));
    EXPECT_FALSE(sources::encode_thumbnail(image_of(0, 100)));
    // A 100x100 image needs 40000 bytes; an empty buffer has to be refused before the encoder
    // reads from it.
    EXPECT_FALSE(sources::encode_thumbnail(sources::RgbaImage{100, 100, {}})) << "pixels missing";
}

TEST(CaptureSources, TitlesFromOtherProgramsAreMadeSafeForJson) {
    // Each invalid byte becomes its own U+FFFD. Control characters vanish, among them 0x7F and the
    // two-byte U+0085, while other two-byte characters stay. The limit is 512 bytes, not
    // characters: 511 letters plus a two-byte character make 513, so that character is dropped
    // whole and 511 bytes remain.
    struct Case {
        std::string title, expected;
    } cases[] = {
        {"Notes \xff\xfe end", "Notes \xEF\xBF\xBD\xEF\xBF\xBD end"},   {"Tab\there\nnewline\x7f", "Tabherenewline"},
        {"C1 \xC2\x85 gone, \xC3\xA9 kept", "C1  gone, \xC3\xA9 kept"}, {std::string(600, 'a'), std::string(512, 'a')},
        {std::string(511, 'a') + "\xC3\xA9", std::string(511, 'a')},  // never half a character
    };
    for (const Case& c : cases) {
        const std::string safe = sources::sanitized_title(c.title);
        EXPECT_EQ(safe, c.expected);
        // Writing JSON is the step that throws on text that is not valid UTF-8, so it is tried on
        // every cleaned title.
        EXPECT_NO_THROW((void)Json(safe).dump());
    }
}

TEST(SettingsPane, StartsTheFirstProgramFoundWithoutAShell) {
    const auto dir = vt_test::fresh_dir("settings");
    const auto marker = dir / "ran.txt";
    const auto program = dir / "sound-settings";
    {
        std::ofstream script(program);
        // The script ends each argument with a bar, so arguments that were split, joined or
        // expanded on the way would show in the marker file.
        script << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << marker.string() << "'\n";
    }
    ::chmod(program.c_str(), 0755);
    // The first program is not found and must be skipped. The second gets arguments full of shell
    // syntax, which would run a command or expand a variable if a shell saw them.
    const std::vector<system_audio::SettingsProgram> programs = {
        {"not-installed-anywhere", {}}, {"sound-settings", {"sound; touch /tmp/never", "$HOME"}}};
    // A relative entry and an empty one come before the real directory, so the search has to pass
    // over both and go on.
    const std::string search_path = "relative/dir::" + dir.string();
    EXPECT_EQ(system_audio::find_program("sound-settings", "relative"), std::nullopt) << "only absolute entries";
    EXPECT_EQ(system_audio::find_program("./sound-settings", dir.string()), std::nullopt) << "names only";
    auto started = system_audio::open_settings_with(programs, search_path);
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, program.string());
    // The program runs on its own after the call returns, so the test polls for its marker file,
    // for at least 5 seconds (1000 times 5 ms) before giving up.
    for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(marker);
    std::string seen((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(seen, "sound; touch /tmp/never|$HOME|") << "arguments reach the program as they are";
    // With no program found the answer is a failure, so the caller can tell that nothing was
    // opened.
    EXPECT_FALSE(system_audio::open_settings_with({{"not-installed-anywhere", {}}}, search_path));
    std::filesystem::remove_all(dir);
}
