#include "platform/linux/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using vt::capture::FramePacer;

constexpr int64_t kPacerInterval = 1'000'000'000 / 30;

// Runs a loop that checks every `stepNs` and takes a frame whenever one is due, each grab
// finishing `lateNs` after the check; answers the frames taken in ten seconds.
int framesInTenSeconds(int64_t stepNs, int64_t lateNs) {
    FramePacer pacer(kPacerInterval);
    int frames = 0;
    for (int64_t now = 0; now < 10'000'000'000;) {
        if (pacer.due(now)) {
            pacer.took(now);
            ++frames;
            now += lateNs;
        }
        now += stepNs;
    }
    return frames;
}

TEST(FramePacer, KeepsTheFullRateWhenEveryWakeUpIsLate) {
    // A millisecond poll and a grab of a few milliseconds: measured from the last frame, the
    // millisecond poll alone made it 34 ms a frame, 295 frames in ten seconds.
    struct Case {
        int64_t step, late;
    } cases[] = {{1'000'000, 0}, {1'000'000, 3'000'000}, {700'000, 900'000}, {100'000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << c.step << " late " << c.late);
        EXPECT_EQ(framesInTenSeconds(c.step, c.late), 300);
    }
}

TEST(FramePacer, NeverTakesTwoFramesWithinAnIntervalAfterAPause) {
    FramePacer pacer(kPacerInterval);
    EXPECT_TRUE(pacer.due(0));
    pacer.took(0);
    EXPECT_FALSE(pacer.due(kPacerInterval - 1));
    EXPECT_EQ(pacer.waitNs(kPacerInterval - 10), 10);
    // Nothing changed for a second: the next frame starts a new grid instead of a burst of
    // frames to make up the second.
    pacer.took(1'000'000'000);
    EXPECT_FALSE(pacer.due(1'000'000'000 + kPacerInterval / 2));
    EXPECT_TRUE(pacer.due(1'000'000'000 + kPacerInterval));
    EXPECT_EQ(pacer.waitNs(1'000'000'000), kPacerInterval);
}

}  // namespace
