/*
 * Builds one prefixed, sanitized line per message and passes it to a replaceable sink, or to
 * standard error when the sink is empty. The sink is process-wide state guarded by a mutex, which
 * diagnosticsLog() and setLogSink() both take.
 */
#include "runtime/diagnostics_log.h"

#include <unistd.h>

#include <mutex>

#include "runtime/utf8.h"

namespace vt::capture {
namespace {

// Created on first use, so logging also works during static initialization of other source files.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

}  // namespace

std::string_view logPrefix(LogComponent component) {
    switch (component) {
        case LogComponent::ScreenRecorder: return "[ScreenRecorder] ";
        case LogComponent::RecorderWriter: return "[RecorderWriter] ";
        case LogComponent::MicCapture: return "[MicCapture] ";
        case LogComponent::SystemAudio: return "[SystemAudio] ";
    }
    return "";
}

void writeLineToStandardError(std::string_view line) {
    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer.push_back('\n');
    // One write so that lines of several threads never interleave.
    ssize_t ignored = ::write(STDERR_FILENO, buffer.data(), buffer.size());
    (void)ignored;
}

void diagnosticsLog(LogComponent component, std::string_view message) {
    std::string line;
    const std::string_view prefix = logPrefix(component);
    line.reserve(prefix.size() + message.size());
    line.append(prefix);
    // System texts (device names, error descriptions) may be any bytes.
    line.append(sanitizeUtf8(message));
    // The sink is copied under the lock and called outside it, so a sink may itself call
    // setLogSink() without deadlocking. In return, a replaced sink can still be running after
    // setLogSink() has returned.
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    try {
        if (sink) {
            sink(line);
        } else {
            writeLineToStandardError(line);
        }
    } catch (...) {
        // Logging never fails the caller.
    }
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace vt::capture
