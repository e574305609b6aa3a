// Small value types shared by the recorder, the writer and the C entries.
#pragma once

#include <cstdint>

namespace vt::capture {

enum class RecordingQuality { Smaller = 0, Balanced = 1, Sharper = 2 };

// 0 and 2 keep their meaning; every other preset records as balanced.
RecordingQuality qualityFromPreset(int32_t preset);

enum class SourceKind { Display = 0, Window = 1 };

enum class RecorderEventCode : int32_t {
    Started = 1,
    StoppedByOs = 2,
    WriterFailed = 3,
    Finalized = 4,
    MicLost = 5,
    Stalled = 6,
    LowDisk = 7,
};

struct DroppedSampleCounts {
    int64_t video = 0;
    int64_t systemAudio = 0;
    int64_t microphone = 0;
};

struct RecorderFinishOutcome {
    double durationMs = 0;
    bool settled = true;
    DroppedSampleCounts dropped;
};

}  // namespace vt::capture
