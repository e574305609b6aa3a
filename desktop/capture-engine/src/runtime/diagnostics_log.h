// Diagnostics log of the engine: one line per message on standard error,
// beginning with the component prefix. No time stamp, no level.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vt::capture {

enum class LogComponent { ScreenRecorder, RecorderWriter, MicCapture, SystemAudio };

std::string_view logPrefix(LogComponent component);

// Receives each finished line without its line feed.
using LogSink = std::function<void(std::string_view line)>;

// Writes `prefix + message` through the current sink (standard error unless replaced).
void diagnosticsLog(LogComponent component, std::string_view message);

// Replaces the sink (tests); an empty function restores standard error.
// Returns the previous sink.
LogSink setLogSink(LogSink sink);

// Standard-error sink: the line and a line feed in one write; failures are ignored.
void writeLineToStandardError(std::string_view line);

}  // namespace vt::capture
