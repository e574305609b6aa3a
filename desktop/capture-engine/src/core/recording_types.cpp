/*
 * Turns a preset number into a recording quality; unknown or negative numbers are accepted instead
 * of refused.
 */
#include "core/recording_types.h"

namespace vt::capture {

RecordingQuality qualityFromPreset(int32_t preset) {
    switch (preset) {
        case 0: return RecordingQuality::Smaller;
        case 2: return RecordingQuality::Sharper;
        default: return RecordingQuality::Balanced;
    }
}

}  // namespace vt::capture
