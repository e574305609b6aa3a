#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/duration_probe.h"
#include "runtime/completion.h"
#include "runtime/diagnostics_log.h"

namespace vt::capture {
namespace {

constexpr int kReadBufferSize = 64 * 1024;

enum class ProbeStatus { Loaded, Failed, TimedOut };

struct ProbeAnswer {
    ProbeStatus status = ProbeStatus::Failed;
    double ms = -1;
};

// Reads the file through its own descriptor, opened without blocking, so that a
// FIFO or a device cannot hold the prober past its deadline.
struct ProbeInput {
    int fd = -1;
    bool regular = false;
    int64_t size = 0;
    std::chrono::steady_clock::time_point deadline;
    bool deadlinePassed = false;

    ~ProbeInput() {
        if (fd >= 0) ::close(fd);
    }

    int remainingMs() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(std::min<int64_t>(left.count(), 1'000'000)) : 0;
    }

    static int read(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<ProbeInput*>(opaque);
        for (;;) {
            pollfd p{self->fd, POLLIN, 0};
            const int wait = self->remainingMs();
            if (wait == 0) {
                self->deadlinePassed = true;
                return AVERROR_EXIT;
            }
            const int ready = ::poll(&p, 1, wait);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return AVERROR(errno);
            if (ready == 0) continue;  // the deadline check above ends it
            const ssize_t n = ::read(self->fd, buffer, static_cast<size_t>(size));
            if (n > 0) return static_cast<int>(n);
            if (n == 0) return AVERROR_EOF;
            if (errno == EAGAIN || errno == EINTR) continue;
            return AVERROR(errno);
        }
    }

    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<ProbeInput*>(opaque);
        if (!self->regular) return -1;
        if (whence & AVSEEK_SIZE) return self->size;
        const off_t at = ::lseek(self->fd, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    static int interrupted(void* opaque) {
        auto* self = static_cast<ProbeInput*>(opaque);
        if (std::chrono::steady_clock::now() >= self->deadline) self->deadlinePassed = true;
        return self->deadlinePassed ? 1 : 0;
    }
};

ProbeAnswer readDuration(const std::string& path, std::chrono::steady_clock::time_point deadline) {
    ProbeInput input;
    input.deadline = deadline;
    input.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (input.fd < 0) return {};
    struct stat st {};
    if (::fstat(input.fd, &st) != 0) return {};
    input.regular = S_ISREG(st.st_mode);
    input.size = st.st_size;

    auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferSize));
    if (buffer == nullptr) return {};
    AVIOContext* io = avio_alloc_context(buffer, kReadBufferSize, 0, &input, &ProbeInput::read, nullptr,
                                         input.regular ? &ProbeInput::seek : nullptr);
    if (io == nullptr) {
        av_free(buffer);
        return {};
    }
    auto freeIo = [](AVIOContext* ctx) {
        av_freep(&ctx->buffer);
        avio_context_free(&ctx);
    };
    std::unique_ptr<AVIOContext, decltype(freeIo)> ioGuard(io, freeIo);

    AVFormatContext* format = avformat_alloc_context();
    if (format == nullptr) return {};
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback = AVIOInterruptCB{&ProbeInput::interrupted, &input};
    // Recordings are QuickTime movies: nothing else is taken for one.
    const AVInputFormat* movie = av_find_input_format("mov");
    if (avformat_open_input(&format, nullptr, movie, nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        return ProbeAnswer{input.deadlinePassed ? ProbeStatus::TimedOut : ProbeStatus::Failed, -1};
    }
    avformat_find_stream_info(format, nullptr);
    // The movie lasts until the end of its latest track on the presentation
    // timeline. Media an edit list puts before 0 (encoder delay) does not count,
    // which the format's own figure would include.
    double seconds = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->duration == AV_NOPTS_VALUE || stream->duration < 0) continue;
        const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        seconds = std::max(seconds, static_cast<double>(start + stream->duration) * av_q2d(stream->time_base));
    }
    if (seconds < 0 && format->duration != AV_NOPTS_VALUE)
        seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    avformat_close_input(&format);
    if (input.deadlinePassed) return ProbeAnswer{ProbeStatus::TimedOut, -1};
    const double ms = seconds * 1000.0;
    if (!std::isfinite(ms) || ms < 0) return {};
    return ProbeAnswer{ProbeStatus::Loaded, ms};
}

}  // namespace

std::string lastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos || trimmed.size() == 1) return trimmed;
    return trimmed.substr(slash + 1);
}

double probeMovieDurationMs(const std::string& path, MediaTime timeout) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(timeout.nanoseconds());
    // The reading thread owns its copy of the path and its state: if it answers
    // after we gave up, nothing of ours is touched.
    std::optional<ProbeAnswer> answer = runDetachedWithTimeout<ProbeAnswer>(
        [path, deadline]() -> ProbeAnswer {
            try {
                return readDuration(path, deadline);
            } catch (...) {
                return ProbeAnswer{};
            }
        },
        // A little grace so that a reader stopped by the same deadline still answers.
        timeout + MediaTime::fromNanoseconds(100'000'000));
    if (!answer || answer->status == ProbeStatus::TimedOut) {
        diagnosticsLog(LogComponent::ScreenRecorder, "duration probe timed out for " + lastPathComponent(path));
        return -1;
    }
    return answer->status == ProbeStatus::Loaded ? answer->ms : -1;
}

}  // namespace vt::capture
