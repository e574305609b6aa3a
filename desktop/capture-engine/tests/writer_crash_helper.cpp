// Writes a recording into argv[1] until it is killed; used to show that a
// movie cut off by a crash still plays up to its last complete fragment.
#include <cstdio>

#include "media_test_support.h"

using namespace vt::capture;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FfmpegAssetWriterFactory factory(FfmpegWriterOptions{{}, "ultrafast"});
    auto writer = RecorderWriter::create(factory, argv[1], VideoDimensions{320, 180}, RecordingQuality::Balanced, true,
                                         true, HostClock::shared(), EngineTimings{});
    if (!writer) return 3;
    testing::FeedPlan plan;
    plan.seconds = 3600;  // far more than the test waits for
    testing::feed(*writer.value(), plan, MediaTime::fromSeconds(50));
    return 0;
}
