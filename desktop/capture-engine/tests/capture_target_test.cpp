/*
 * Checks the arithmetic that turns a chosen source into an encoder's settings. A display or window
 * id is resolved to a content filter and a scale, the scale and the quality give the video size,
 * and size and quality give the bit rate. Each test is a table of inputs with worked results, so a
 * changed limit or rounding rule shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include "core/capture_target.h"
#include "core/recorder_writer.h"

using namespace vt::capture;

TEST(VideoDimensions, FollowsTheSourceCappedPerQualityAndEven) {
    struct Row {
        double w, h, scale;
        VideoDimensions smaller, balanced, sharper;
    };
    // Points times scale gives pixels, which are shrunk to fit the limits and rounded down to even
    // numbers. For example, 1512x982 at 2 is 3024x1964; with a long side of 1920 the height comes
    // to 1246.98 and so 1246. The portrait row shows a separate height limit: 1600x2400 is within
    // Balanced's 2560, yet becomes 1536x2304.
    const Row rows[] = {
        {1440, 900, 2, {1920, 1200}, {2560, 1600}, {2880, 1800}},
        {2560, 1440, 2, {1920, 1080}, {2560, 1440}, {4096, 2304}},
        {1920, 1080, 1, {1920, 1080}, {1920, 1080}, {1920, 1080}},
        {1512, 982, 2, {1920, 1246}, {2560, 1662}, {3024, 1964}},
        {800, 1200, 2, {1280, 1920}, {1536, 2304}, {1536, 2304}},
        {801, 601, 1, {800, 600}, {800, 600}, {800, 600}},
        {1, 1, 2, {2, 2}, {2, 2}, {2, 2}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.w << "x" << r.h << " at " << r.scale);
        EXPECT_EQ(videoDimensions(r.w, r.h, r.scale, maxLongSide(RecordingQuality::Smaller)), r.smaller);
        EXPECT_EQ(videoDimensions(r.w, r.h, r.scale, maxLongSide(RecordingQuality::Balanced)), r.balanced);
        EXPECT_EQ(videoDimensions(r.w, r.h, r.scale, maxLongSide(RecordingQuality::Sharper)), r.sharper);
    }
    // A broken display mode (NaN scale) still gives a size an encoder accepts.
    EXPECT_EQ(videoDimensions(1440, 900, std::nan(""), 0), (VideoDimensions{2, 2}));
}

TEST(CaptureTarget, ResolvesDisplaysAndWindowsWithTheirDisplayScale) {
    ShareableContent content;
    // The scale is the mode's first number divided by its second: 3024 / 1512 is 2 for display 1,
    // and 1920 / 1920 is 1 for display 2.
    content.displays = {
        {1, 1512, 982, {0, 0, 1512, 982}, DisplayMode{3024, 1512}},
        {2, 1920, 1080, {1512, 0, 1920, 1080}, DisplayMode{1920, 1920}},
        {3, 1920, 1080, {1512, 0, 1920, 1080}, DisplayMode{3840, 1920}},  // mirrors display 2
        {4, 1280, 800, {-5000, 0, 1280, 800}, std::nullopt},
    };
    content.windows = {
        {10, {100, 100, 800, 600}},    // on display 1 (scale 2)
        {11, {1600, 100, 800, 600}},   // on displays 2 and 3: the first one counts (scale 1)
        {12, {9000, 9000, 400, 300}},  // outside every display: scale 2
    };
    auto display = resolveTarget(content, SourceKind::Display, 1, RecordingQuality::Smaller);
    ASSERT_TRUE(display);
    EXPECT_EQ(display->filter.kind, ContentFilter::Kind::Display);
    EXPECT_EQ(display->dimensions, (VideoDimensions{1920, 1246}));
    EXPECT_EQ(resolveTarget(content, SourceKind::Display, 4, RecordingQuality::Sharper)->dimensions,
              (VideoDimensions{2560, 1600}));  // no mode: scale 2
    EXPECT_EQ(resolveTarget(content, SourceKind::Window, 10, RecordingQuality::Sharper)->dimensions,
              (VideoDimensions{1600, 1200}));
    // Display 3 would give scale 2 and 1600x1200, so 800x600 proves that display 2 was taken.
    EXPECT_EQ(resolveTarget(content, SourceKind::Window, 11, RecordingQuality::Sharper)->dimensions,
              (VideoDimensions{800, 600}));
    auto window = resolveTarget(content, SourceKind::Window, 12, RecordingQuality::Sharper);
    EXPECT_EQ(window->dimensions, (VideoDimensions{800, 600}));
    EXPECT_EQ(window->filter.kind, ContentFilter::Kind::Window);
    EXPECT_EQ(window->filter.id, 12u);
    EXPECT_FALSE(resolveTarget(content, SourceKind::Display, 99, RecordingQuality::Balanced));
    // Id 1 exists, but as a display. Ids are looked up within their own kind.
    EXPECT_FALSE(resolveTarget(content, SourceKind::Window, 1, RecordingQuality::Balanced));
}

TEST(VideoBitRate, FollowsPixelsPerSecondWithinFloorAndCap) {
    struct Row {
        int w, h;
        RecordingQuality q;
        int64_t expected;
    };
    // Balanced spends 1.5 bits per second on each pixel of the frame and Sharper 2.4: 1920x1080 is
    // 2,073,600 pixels, hence 3,110,400 and 4,976,640. The floor depends on the quality, as
    // 1280x720 at Sharper works out at 2,211,840 and is raised to 3,000,000. The 4096x2304 row
    // drops a fraction, and the last row would pass 161 million without the cap.
    for (const Row& r :
         {Row{1920, 1080, RecordingQuality::Balanced, 3'110'400}, Row{1920, 1080, RecordingQuality::Sharper, 4'976'640},
          Row{1280, 720, RecordingQuality::Smaller, 1'500'000}, Row{1280, 720, RecordingQuality::Sharper, 3'000'000},
          Row{4096, 2304, RecordingQuality::Sharper, 22'649'241},
          Row{8192, 8192, RecordingQuality::Sharper, 25'000'000}}) {
        EXPECT_EQ(videoBitRate(VideoDimensions{r.w, r.h}, r.q), r.expected) << r.w << "x" << r.h;
    }
    // Numbers that match no preset, above or below the range, fall back to Balanced.
    EXPECT_EQ(qualityFromPreset(7), RecordingQuality::Balanced);
    EXPECT_EQ(qualityFromPreset(-1), RecordingQuality::Balanced);
    EXPECT_EQ(qualityFromPreset(2), RecordingQuality::Sharper);
}
