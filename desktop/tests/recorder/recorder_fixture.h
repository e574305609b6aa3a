/*
 * Gives each recorder test a freshly built application around one shared fake engine, so a test
 * can send commands and then look at what the engine was asked to do. SetUp clears the fake before
 * it builds the app, so starts from an earlier test are not counted. Most tests go through start
 * or call, which hand back the command's finished Answer.
 */
#pragma once
// The real application on the in-process backend with the fake capture engine, a switchable
// screen-capture permission and a preview channel opened on the main window.
#include <gtest/gtest.h>

#include <atomic>

#include "app_fixture.h"
#include "fake_engine.h"
#include "screen_capture/recorder/state.h"
#include "vt/fw/log.h"

namespace vt_test {

using app_lib::screen_capture::recorder::ScreenRecorderState;
using vt::fw::Answer;
using vt::fw::Json;

class RecorderTest : public testing::Test {
protected:
    void SetUp() override {
        engine().reset();
        open();
    }
    // The app is destroyed while the log sink is still in place, and the sink is then dropped so
    // that it does not reach into the next test.
    void TearDown() override {
        app.reset();
        vt::log::clear_sink();
    }

    // A test may call this again with its own paths. The preview channel is reopened each time
    // because it belongs to the backend that opened it.
    void open(std::optional<vt::fw::Paths> paths = std::nullopt) {
        app_lib::BuildOptions options;
        options.paths = std::move(paths);
        // The lambda reads granted when it is called, so a test can withdraw access after the app
        // is built.
        options.recorder = {&FakeEngine::table(), [this] { return granted.load(); }};
        app.emplace(std::vector<std::string>{"other"}, std::move(options));
        preview = app->backend->open_channel("main");
    }

    static FakeEngine& engine() { return FakeEngine::instance(); }
    std::shared_ptr<ScreenRecorderState> state() const { return app->handle().state<ScreenRecorderState>(); }
    std::filesystem::path recordings() const { return app->root / "data" / "recordings"; }

    Answer call(const std::string& command, Json args = Json::object(), const std::string& label = "main") {
        return app->call(label, command, std::move(args));
    }
    // A channel of 0 stands for the fixture's own preview channel.
    Json start_args(Json options, std::uint64_t channel = 0) const {
        return {{"options", std::move(options)}, {"preview", {{"__vtChannel", channel ? channel : preview}}}};
    }
    // A caller other than "main" passes a channel of its own page.
    Answer start(Json options, const std::string& label = "main") {
        std::uint64_t channel = label == "main" ? preview : app->backend->open_channel(label);
        return call("start_screen_recording", start_args(std::move(options), channel), label);
    }
    static Json options(const std::string& id = "rec-1", const std::string& source = "monitor-1") {
        return {{"recordingId", id}, {"sourceId", source}, {"systemAudio", true}};
    }
    // A failed ASSERT returns from this helper, not from the test that called it.
    void start_recording(const std::string& id = "rec-1") {
        auto a = start(options(id));
        ASSERT_EQ(a.kind, Answer::Kind::Json) << a.json.dump();
        ASSERT_TRUE(engine().recording());
    }
    static Json failed(const std::string& message) { return {{"kind", "failed"}, {"message", message}}; }

    std::atomic<bool> granted{true};
    // Declared after granted, so it is destroyed first: the permission lambda inside the app reads
    // granted.
    std::optional<AppFixture> app;
    std::uint64_t preview = 0;
};

}  // namespace vt_test
