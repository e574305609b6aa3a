// Every wait, time-out and period of the engine in one place, with the
// production values. Tests shrink them.
#pragma once

#include "runtime/media_time.h"

namespace vt::capture {

struct EngineTimings {
    // Start sequence.
    MediaTime shareableContentTimeout = milliseconds(10'000);
    MediaTime captureStartTimeout = milliseconds(10'000);
    // Finalisation.
    MediaTime streamStopTimeout = milliseconds(5'000);
    int tailFrameAttempts = 50;
    MediaTime tailFrameRetryInterval = milliseconds(10);
    // Movie writer.
    MediaTime fragmentInterval = milliseconds(2'000);
    int audioAppendAttempts = 20;
    MediaTime audioAppendRetryInterval = milliseconds(5);
    MediaTime writerFinishTimeout = milliseconds(10'000);
    int writerFinishPolls = 20;
    MediaTime writerFinishPollInterval = milliseconds(500);
    // Microphone.
    MediaTime micAccessTimeout = milliseconds(30'000);
    MediaTime micStopTimeout = milliseconds(3'000);
    MediaTime micRecoveryWindow = milliseconds(5'000);
    // Watchdog and disk checks.
    MediaTime watchdogInterval = milliseconds(1'000);
    MediaTime watchdogLeeway = milliseconds(250);
    double stallLagSeconds = 5.0;
    double stallClockJumpSeconds = 60.0;
    double watchdogLateTickSeconds = 3.0;
    double diskCheckPeriodSeconds = 30.0;
    // Media clock.
    MediaTime audioSlack = milliseconds(2'000);
    // Preview and levels.
    MediaTime previewMinInterval = milliseconds(60);
    MediaTime levelsMinInterval = MediaTime::fromNanoseconds(1'000'000'000 / 15);
    // System audio on its own.
    MediaTime systemAudioStartTimeout = milliseconds(10'000);
    MediaTime systemAudioStopTimeout = milliseconds(5'000);
    // Duration probe.
    MediaTime probeTimeout = milliseconds(10'000);
};

}  // namespace vt::capture
