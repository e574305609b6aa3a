// Preview frames (spacing, one at a time, switching, sizes of the real JPEG
// encoder) and level bands, on their own and inside a recording.
#include <turbojpeg.h>

#include <cmath>
#include <condition_variable>
#include <limits>

#include <gtest/gtest.h>

#include "core/audio_level_meter.h"
#include "core/preview_frame_encoder.h"
#include "core/screen_recorder.h"
#include "media_test_support.h"
#include "platform/fake/fake_services.h"
#include "platform/linux/turbojpeg_encoder.h"

using namespace vt::capture;
using namespace vt::capture::fake;

namespace {

// Every frame carries the same presentation time of 1 s, so the spacing seen in the PreviewEncoder
// tests comes from the manual clock alone. The picture's bytes are left as makeNv12 gives them,
// since those tests look at sizes and counts.
MediaSample frameOf(int width, int height) {
    MediaSample sample;
    sample.image = PixelBuffer::makeNv12(width, height);
    sample.timing.presentationTime = MediaTime::fromSeconds(1);
    sample.hasFrameStatus = true;
    return sample;
}

// Collects the size of each delivered preview under a mutex, as the handler may run on another
// thread than the test's. The handler keeps a pointer to this object, so it must be declared
// before the encoder that calls it and thus be destroyed after it.
struct Delivered {
    std::mutex mutex;
    std::vector<std::pair<int, int>> sizes;
    PreviewFrameEncoder::Handler handler() {
        return [this](const std::vector<uint8_t>&, int w, int h) {
            std::lock_guard<std::mutex> lock(mutex);
            sizes.emplace_back(w, h);
        };
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return sizes.size();
    }
};

// An encoder whose encodings wait until the test lets them finish.
struct GatedJpeg final : JpegEncoder {
    std::mutex mutex;
    std::condition_variable cv;
    // Stays true once set, so encodings that start after finish() pass straight through.
    bool open = false;
    int started = 0;
    std::optional<Image> encode(const PixelBuffer&, int, double) override {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        cv.notify_all();
        // Waiting releases the mutex, which is what lets waitStarted() read the count and finish()
        // open the gate while an encoding hangs here.
        cv.wait(lock, [&] { return open; });
        return Image{{0xFF, 0xD8}, 2, 2};
    }
    // Blocks until n encodings have entered encode(). The count is checked before sleeping, so it
    // returns at once if they got there first.
    void waitStarted(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return started >= n; });
    }
    void finish() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

TEST(PreviewJpeg, LongSideIsBroughtTo1280AndNeverEnlarged) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // The long side sets the scale for both sides: 2560x1440 is halved to 1280x720, and upright
    // 720x2560 is halved to 360x1280. 640x360 is below the limit and keeps its size.
    const Case cases[] = {{1280, 720, 1280, 720},
                          {2560, 1440, 1280, 720},
                          {1920, 1200, 1280, 800},
                          {720, 2560, 360, 1280},
                          {640, 360, 640, 360}};
    TurboJpegEncoder encoder;
    tjhandle decoder = tjInitDecompress();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto image = encoder.encode(*PixelBuffer::makeNv12(c.width, c.height), kPreviewMaxLongSide, 0.7);
        ASSERT_TRUE(image);
        EXPECT_EQ(std::make_pair(image->width, image->height), std::make_pair(c.expectedWidth, c.expectedHeight));
        int w = 0, h = 0, subsampling = 0, colourspace = 0;
        // Reads the size from the JPEG header as well, so the size the encoder reports cannot
        // drift from the one it wrote.
        ASSERT_EQ(
            tjDecompressHeader3(decoder, image->bytes.data(), image->bytes.size(), &w, &h, &subsampling, &colourspace),
            0);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.expectedWidth, c.expectedHeight)) << "the JPEG's own size";
    }
    tjDestroy(decoder);
    EXPECT_FALSE(encoder.encode(PixelBuffer{}, kPreviewMaxLongSide, 0.7)) << "an empty image has no preview";
    EXPECT_FALSE(fittedLongSide(0, 100, 1280));
    EXPECT_FALSE(fittedLongSide(100, 0, 1280));
}

TEST(PreviewJpeg, KeepsTheColoursOfAVideoRangeFrame) {
    // Video-range NV12 (BT.601) of white, black and red, as RGB after a decode.
    struct Case {
        uint8_t y, cb, cr;
        int r, g, b;
    };
    // Video range puts black at luma 16 and white at 235, with neutral chroma at 128. Taken as
    // full range, they would decode to about 16 and 235, outside the tolerance of 6. For red, R is
    // 1.164 * (81 - 16) + 1.596 * (240 - 128), about 254, while G and B come out near 0.
    const Case cases[] = {{235, 128, 128, 255, 255, 255}, {16, 128, 128, 0, 0, 0}, {81, 90, 240, 255, 0, 0}};
    TurboJpegEncoder encoder;
    tjhandle decoder = tjInitDecompress();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "/" + std::to_string(c.cb) + "/" + std::to_string(c.cr));
        auto frame = PixelBuffer::makeNv12(1920, 1080);
        // The chroma plane starts at planeOffsets[1], so that offset is also the number of luma
        // bytes to fill.
        std::fill_n(frame->bytes.begin(), frame->planeOffsets[1], c.y);
        // NV12 chroma is interleaved as Cb, Cr pairs, hence the step of two.
        for (size_t i = frame->planeOffsets[1]; i < frame->bytes.size(); i += 2) {
            frame->bytes[i] = c.cb;
            frame->bytes[i + 1] = c.cr;
        }
        auto image = encoder.encode(*frame, kPreviewMaxLongSide, 0.9);
        ASSERT_TRUE(image);
        std::vector<uint8_t> rgb(size_t(image->width) * image->height * 3);
        // A pitch of 0 means rows packed without padding, which the index of the middle pixel
        // below relies on.
        ASSERT_EQ(tjDecompress2(decoder, image->bytes.data(), image->bytes.size(), rgb.data(), image->width, 0,
                                image->height, TJPF_RGB, 0),
                  0);
        // Row, then column, times three bytes a pixel: for 1280x720 that is (360 * 1280 + 640) * 3
        // = 1,384,320. The middle is far from any edge effect of the scaling.
        const size_t middle = (size_t(image->height / 2) * image->width + image->width / 2) * 3;
        EXPECT_NEAR(rgb[middle], c.r, 6);
        EXPECT_NEAR(rgb[middle + 1], c.g, 6);
        EXPECT_NEAR(rgb[middle + 2], c.b, 6);
    }
    tjDestroy(decoder);
}

TEST(PreviewEncoder, FramesCloserThanTheSpacingAreDroppedAndSwitchingOffStopsThem) {
    auto clock = std::make_shared<ManualClock>();
    Delivered delivered;
    auto jpeg = std::make_shared<FakeJpegEncoder>();
    PreviewFrameEncoder encoder(jpeg, clock, milliseconds(60), delivered.handler());
    // Submissions fall at 0, 50, 100, 150, 200 and 250 ms, and those at 0, 100 and 200 pass. The
    // spacing counts from the last accepted frame; counted from the last submitted one, only the
    // first would pass.
    for (int i = 0; i < 6; ++i) {  // 0.05 s apart: every other one
        encoder.submit(frameOf(2560, 1440));
        // Finishing each encoding first leaves the spacing as the only reason for a drop, not an
        // encoder still at work.
        encoder.drain();
        clock->advance(milliseconds(50));
    }
    EXPECT_EQ(delivered.count(), 3u);
    EXPECT_EQ(delivered.sizes.front(), std::make_pair(1280, 720));

    // Moves well past the 60 ms spacing, so the next drop can only come from the switch.
    clock->advance(milliseconds(500));
    encoder.setEnabled(false);
    encoder.submit(frameOf(640, 360));
    encoder.drain();
    EXPECT_EQ(delivered.count(), 3u);
    encoder.setEnabled(true);
    encoder.submit(frameOf(640, 360));  // the next frame, at once
    encoder.drain();
    EXPECT_EQ(delivered.count(), 4u);

    clock->advance(milliseconds(500));
    MediaSample noImage = frameOf(2, 2);
    noImage.image = nullptr;
    encoder.submit(noImage);  // accepted but empty: the encoder is free again at once
    encoder.submit(frameOf(640, 360));
    encoder.drain();
    EXPECT_EQ(delivered.count(), 4u) << "the empty frame took the slot of its spacing";
}

TEST(PreviewEncoder, AFrameArrivingWhileOneEncodesIsDropped) {
    auto clock = std::make_shared<ManualClock>();
    auto jpeg = std::make_shared<GatedJpeg>();
    Delivered delivered;
    PreviewFrameEncoder encoder(jpeg, clock, milliseconds(60), delivered.handler());
    encoder.submit(frameOf(64, 64));
    // The first frame must be inside encode() before the rest runs; otherwise switching off could
    // come before its encoding has begun.
    jpeg->waitStarted(1);
    clock->advance(milliseconds(200));
    encoder.submit(frameOf(64, 64));  // spaced enough, but one is encoding
    encoder.setEnabled(false);        // a frame being encoded is still delivered
    jpeg->finish();
    encoder.drain();
    EXPECT_EQ(delivered.count(), 1u);
    // One start shows that the second frame never reached the JPEG encoder, rather than being
    // encoded and then withheld.
    EXPECT_EQ(jpeg->started, 1);
}

TEST(LevelBands, RmsTimesFourClippedToOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> samples;
        float expected;
    };
    std::vector<float> square(1600);
    for (size_t i = 0; i < square.size(); ++i) square[i] = i % 2 ? 1.0f : -1.0f;
    // 1,000 samples: 62 a band, the last 8 left out.
    std::vector<float> tailOnly(1000, 0.0f);
    // If these eight were added to the last band, its level would be 4 * sqrt(8 / 70), clipped to
    // 1, instead of 0.
    for (size_t i = 992; i < 1000; ++i) tailOnly[i] = 1.0f;
    // The expected value is four times the RMS: 0.1 gives 0.4, while the square wave's 4 and the
    // loud signal's 12 are clipped to 1. Samples that are not numbers give silence.
    const Case cases[] = {{"constant 0.1", std::vector<float>(1600, 0.1f), 0.4f},
                          {"full-scale square", square, 1.0f},
                          {"silence", std::vector<float>(1600, 0.0f), 0.0f},
                          {"loud beyond full scale", std::vector<float>(64, 3.0f), 1.0f},
                          {"not a number", std::vector<float>(1600, nan), 0.0f},
                          {"samples past the last band", tailOnly, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bands = levelBands(c.samples.data(), static_cast<intptr_t>(c.samples.size()));
        ASSERT_EQ(bands.size(), 16u);
        for (float band : bands) EXPECT_NEAR(band, c.expected, 1e-6);
    }
    std::vector<float> ramp(1000, 0.0f);
    // An RMS of 0.25 times four is exactly 1. A boundary even one sample too early would let a
    // 0.25 into the second band, which must be exactly 0.
    for (size_t i = 0; i < 62; ++i) ramp[i] = 0.25f;  // exactly the first band
    auto bands = levelBands(ramp.data(), 1000);
    EXPECT_NEAR(bands[0], 1.0f, 1e-6);
    EXPECT_EQ(bands[1], 0.0f);
    // Fifteen samples cannot give each of the 16 bands one, so there is no set at all.
    EXPECT_TRUE(levelBands(ramp.data(), 15).empty());
}

TEST(LevelMeter, AtMostFifteenSetsASecondAndShortBuffersChangeNothing) {
    auto clock = std::make_shared<ManualClock>();
    std::vector<std::vector<float>> sets;
    // The interval is 66,666,666 ns. A buffer 50 ms after the last set is refused, and one at 50 +
    // 17 = 67 ms is just late enough.
    AudioLevelMeter meter(clock, MediaTime::fromNanoseconds(1'000'000'000 / 15),
                          [&](std::vector<float> bands) { sets.push_back(std::move(bands)); });
    std::vector<float> samples(480, 0.1f);
    meter.submit(samples.data(), 15);  // too short: no set, and the next buffer may still go
    EXPECT_TRUE(sets.empty());
    meter.submit(samples.data(), 480);
    clock->advance(milliseconds(50));
    EXPECT_FALSE(meter.isDue());
    meter.submit(samples.data(), 480);  // 0.05 s later: none
    EXPECT_EQ(sets.size(), 1u);
    clock->advance(milliseconds(17));
    meter.submit(samples.data(), 480);
    EXPECT_EQ(sets.size(), 2u);

    // Planar stereo: the first channel only.
    AudioData planar;
    planar.channels = 2;
    planar.interleaved = false;
    planar.frames = 480;
    planar.samples.assign(960, 0.0f);
    // In planar layout the left channel is samples 0 to 479 and the right 480 to 959. Mixing the
    // channels, or reading them as interleaved, would bring some of these ones into the bands.
    for (int f = 480; f < 960; ++f) planar.samples[f] = 1.0f;  // loud right channel
    clock->advance(milliseconds(100));
    meter.submit(planar);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[2], std::vector<float>(16, 0.0f));
}

namespace {

// Runs a whole recorder on the fake platform, started in SetUp and stopped in TearDown. The
// callbacks store preview sizes and level sets under the mutex, and seen() returns how many of
// each have arrived.
struct PreviewRecording : ::testing::Test {
    FakePlatform fakes;
    std::mutex mutex;
    std::vector<std::pair<int, int>> frames;
    std::vector<std::vector<float>> levels;
    std::shared_ptr<ScreenRecorder> recorder;
    RecorderStartRequest request;

    void SetUp() override {
        ShareableContent content;
        content.displays = {{7, 1920, 1200, {0, 0, 1920, 1200}, std::nullopt}};
        fakes.captureSource->contentAnswer = content;
        // Must match the id of the display offered above.
        request.sourceId = 7;
        request.captureSystemAudio = true;
        request.outputPath = vt::capture::testing::tempPath("preview-recording.mov");
        ::unlink(request.outputPath.c_str());
        ScreenRecorderCallbacks callbacks;
        callbacks.onEvent = [](int32_t, const std::string&) {};
        callbacks.onSystemLevels = [this](const std::vector<float>& bands) {
            std::lock_guard<std::mutex> lock(mutex);
            levels.push_back(bands);
        };
        callbacks.onPreviewFrame = [this](const std::vector<uint8_t>&, int w, int h) {
            std::lock_guard<std::mutex> lock(mutex);
            frames.emplace_back(w, h);
        };
        recorder = ScreenRecorder::create(callbacks, fakes.platform());
        // start() returns an error if there is one, so an empty result means the recording is
        // running.
        ASSERT_FALSE(recorder->start(request));
    }
    void TearDown() override {
        // The tests have already stopped the recorder themselves, so this second stop() must be
        // harmless. It matters when a test ends early.
        recorder->stop();
        recorder->disarmEvents();
        ::unlink(request.outputPath.c_str());
    }
    // Waits for the stream's outputs after handing over the sample, so that a following pause,
    // switch or stop comes after it.
    void deliver(StreamOutputType type, const MediaSample& sample) {
        fakes.captureSource->lastStream->deliver(type, sample);
        fakes.captureSource->lastStream->drainOutputs();
    }
    MediaSample frameAt(double s) {
        MediaSample frame = frameOf(1920, 1200);
        frame.timing.presentationTime = MediaTime::fromSeconds(s);
        return frame;
    }
    // Settles the preview by finishing the recording's queues.
    std::pair<size_t, size_t> seen() {
        // This wait comes before the mutex is taken: holding the mutex here would block a callback
        // on that queue that needs it, and the wait would never end.
        recorder->events().queue().sync([] {});
        std::lock_guard<std::mutex> lock(mutex);
        return {frames.size(), levels.size()};
    }
};

}  // namespace

TEST_F(PreviewRecording, FramesAndBandsFlowWhileRecordingAndStopWithPauseSwitchAndFinish) {
    fakes.clock->set(MediaTime::fromSeconds(10));
    deliver(StreamOutputType::Screen, frameAt(10));
    deliver(StreamOutputType::Audio, vt::capture::testing::sineBuffer(2, 0, 480, 440, MediaTime::fromSeconds(10)));
    recorder->stop();  // also waits for the frame being encoded
    const auto after = seen();
    EXPECT_EQ(after.first, 1u);
    EXPECT_EQ(after.second, 1u);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The display's 1920x1200 scaled by 1280 / 1920, or two thirds, gives 1280x800.
        EXPECT_EQ(frames[0], std::make_pair(1280, 800));
        // Takes the loudest band because 480 samples make bands of 30, only about a quarter of a
        // 440 Hz period at 48 kHz, so single bands differ in level.
        float loudest = 0;
        for (float band : levels[0]) loudest = std::max(loudest, band);
        EXPECT_GT(loudest, 0.0f) << "a tone is not silence";
    }
    // A full second on, the spacing of frames cannot be why the next one is missing.
    fakes.clock->advance(MediaTime::fromSeconds(1));
    deliver(StreamOutputType::Screen, frameAt(11));  // finalised: nothing more
    EXPECT_EQ(seen(), after);
}

TEST_F(PreviewRecording, NoFramesWhilePausedOrSwitchedOff) {
    fakes.clock->set(MediaTime::fromSeconds(10));
    recorder->pause();
    deliver(StreamOutputType::Screen, frameAt(10));
    deliver(StreamOutputType::Audio, vt::capture::testing::sineBuffer(2, 0, 480, 440, MediaTime::fromSeconds(10)));
    recorder->resume();
    // Set after resuming, so the first frame meets only the pause and the second only the switch.
    recorder->setPreviewEnabled(false);
    fakes.clock->advance(MediaTime::fromSeconds(1));
    deliver(StreamOutputType::Screen, frameAt(11));
    // Stopping before counting gives a wrongly accepted frame time to be encoded and show up in
    // the count.
    recorder->stop();
    EXPECT_EQ(seen(), std::make_pair(size_t{0}, size_t{0}));
}
