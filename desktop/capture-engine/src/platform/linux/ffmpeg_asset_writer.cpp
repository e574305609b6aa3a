/*
 * Encodes captured pictures to H.264 and sound to AAC and writes them to a QuickTime file in
 * self-contained fragments. Track::append() puts samples in a bounded queue, and the thread in
 * Muxer::run() takes them out, encodes them and passes the packets to the muxer. queueMutex_
 * guards that hand-over and is held briefly; mutex_ guards encoding and may be held through disk
 * writes, and is taken first where both are held. Inputs are added before startWriting(), and a
 * sample is dropped if the thread reaches it before startSession(). finishWriting() drains the
 * queue, and release() frees the encoders and closes the file on every path.
 */
#include "platform/linux/ffmpeg_asset_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/linux/scaler.h"

namespace vt::capture {
namespace {

// Video ticks per second. A picture 33,333,333 ns into the session lands on tick 3000.
constexpr int kVideoTimescale = 90'000;
// The only sample rate accepted, by canAddInput() for tracks and by appendAudio() for buffers,
// because nothing here resamples.
constexpr int kAudioRate = 48'000;
constexpr int kAvioBufferSize = 64 * 1024;
// An audio buffer that lands further than this from where the track's samples
// so far end is moved there (silence for a gap, overlap cut off); closer ones
// simply follow on, so timestamp jitter never clicks.
constexpr int64_t kAudioSnapSamples = 1'440;  // 30 ms

PlatformError ffmpegError(int code, const std::string& what) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return PlatformError{kFfmpegErrorDomain, code, what + ": " + text};
}

int64_t nsToTicks(int64_t ns, int64_t rate) {
    // Nearest tick, without overflow for long recordings.
    return av_rescale_rnd(ns, rate, 1'000'000'000, AV_ROUND_NEAR_INF);
}

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

class Muxer;

// One input of the movie. Its methods run on the appending threads and touch just the atomics and
// the queue, while the encoder state further down belongs to the Muxer. The object outlives its
// encoder, so a late call is refused rather than reaching freed state.
class Track final : public AssetWriterInput {
public:
    Track(Muxer& owner, TrackSettings settings) : owner_(owner), settings_(std::move(settings)) {}
    ~Track() override;

    void setExpectsMediaDataInRealTime(bool) override {}
    // False while the track's queue is full: the sample is not taken then.
    bool isReadyForMoreMediaData() const override;
    // Hands the sample to the writer's thread; never encodes on the caller's.
    bool append(const MediaSample& sample) override;
    // Stops further appends only. Samples already queued are still written, and the encoder is
    // flushed later in finishNow().
    void markAsFinished() override { finished_.store(true); }
    int64_t droppedAfterAppend() const override { return dropped_.load(); }

    bool isVideo() const { return std::holds_alternative<VideoTrackSettings>(settings_); }

private:
    friend class Muxer;
    Muxer& owner_;
    TrackSettings settings_;
    std::atomic<bool> finished_{false};
    std::atomic<int64_t> dropped_{0};
    // The hand-over queue, under the muxer's queue lock.
    struct Queued {
        // Drawn from one counter shared by all tracks, which lets run() merge the queues back into
        // hand-over order.
        uint64_t order;
        MediaSample sample;
    };
    std::deque<Queued> queue_;
    // Sum of audioDurationNs() over the queued buffers. Audio is bounded by duration, since
    // buffers can differ in length.
    int64_t queuedAudioNs_ = 0;
    // Below: the writer's thread only, under the muxer's lock.
    AVStream* stream_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    // Video.
    Scaler scaler_;
    // Kept so that cutFragmentAfterAudio() can encode the picture again while the screen is still.
    std::shared_ptr<const PixelBuffer> lastImage_;
    // INT64_MIN means no picture yet, which makes the first one a key frame and lets a timestamp
    // of 0 pass the ordering check.
    int64_t lastFramePts_ = INT64_MIN;  // encoder ticks
    PacketPtr heldPacket_;              // written once the next frame tells its duration
    // Audio.
    std::vector<std::vector<float>> pending_;  // per channel, not yet encoded
    // Position where the next buffer would follow on, counting inserted silence. Once the track
    // has begun it equals encodedSamples_ plus the samples waiting in pending_; -1 means no buffer
    // has been placed yet.
    int64_t trackSamples_ = -1;                // samples placed on the timeline so far
    int64_t encodedSamples_ = 0;
    // Zero until the track's first packet is written; writePacket() holds the movie header back
    // until no track is at zero.
    int64_t packetsWritten_ = 0;
};

// 960 frames at 48,000 Hz give 20,000,000 ns. enqueue() adds this value and run() subtracts it
// again, so both must compute it alike for the queue's total to return to zero. A buffer without a
// usable rate counts as 0 and is turned away later by appendAudio().
int64_t audioDurationNs(const MediaSample& sample) {
    if (!sample.audio || sample.audio->sampleRate <= 0) return 0;
    return int64_t{sample.audio->frames} * 1'000'000'000 / sample.audio->sampleRate;
}

// The muxer and encoders of one file, driven by a thread of its own: the
// appending threads only queue samples (bounded per track), so a slow encode or
// disk never holds up capture. The thread shares the muxer, so a finish that
// outlives the writer object stays safe.
class Muxer : public std::enable_shared_from_this<Muxer> {
public:
    // Takes over the descriptor. The write and sync calls can be replaced through the options and
    // otherwise go to the system.
    Muxer(int fd, FfmpegWriterOptions options) : fd_(fd), options_(std::move(options)) {
        if (!options_.writeFn) options_.writeFn = [](int f, const void* d, size_t n) { return ::write(f, d, n); };
        if (!options_.syncFn) options_.syncFn = [](int f) { return ::fdatasync(f); };
    }
    // The writer's thread holds a shared pointer to the muxer, so this cannot run while that
    // thread is still working.
    ~Muxer() { release(); }

    AssetWriterStatus status() const { return status_.load(); }
    // Uses its own lock, so asking for the error does not wait for an encode or a disk write under
    // mutex_.
    std::optional<PlatformError> error() const {
        std::lock_guard<std::mutex> lock(errorMutex_);
        return error_;
    }

    void configure(const AssetWriterOptions& options) {
        std::lock_guard<std::mutex> lock(mutex_);
        // An invalid, zero or negative interval leaves the default in place. fragmentNs_ must stay
        // positive because the cut times are computed by dividing by it.
        if (options.movieFragmentInterval.isValid() && options.movieFragmentInterval.nanoseconds() > 0) {
            fragmentNs_ = options.movieFragmentInterval.nanoseconds();
        }
    }

    // Accepts only what the encoders below can take. Width and height must be even because NV12
    // stores colour at half resolution both ways, and frame reordering is refused because the
    // encoder runs without B-frames. Takes mutex_ itself, so it must not be called with that lock
    // held.
    bool canAddInput(const TrackSettings& settings) const {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_.load() != AssetWriterStatus::Unknown) return false;
        if (const auto* v = std::get_if<VideoTrackSettings>(&settings)) {
            const bool haveVideo = std::any_of(tracks_.begin(), tracks_.end(), [](auto& t) { return t->isVideo(); });
            return !haveVideo && v->width >= 2 && v->height >= 2 && v->width % 2 == 0 && v->height % 2 == 0 &&
                   !v->allowFrameReordering && v->averageBitRate > 0;
        }
        const auto& a = std::get<AudioTrackSettings>(settings);
        return a.sampleRate == kAudioRate && (a.channels == 1 || a.channels == 2) && a.bitRate > 0;
    }

    AssetWriterInput* addInput(const TrackSettings& settings) {
        if (!canAddInput(settings)) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        // The muxer owns the track and the caller gets a plain pointer. Holding tracks by
        // unique_ptr keeps that pointer valid when the vector grows.
        tracks_.push_back(std::make_unique<Track>(*this, settings));
        return tracks_.back().get();
    }

    bool startWriting() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_.load() != AssetWriterStatus::Unknown) return false;
        // A failed open() may leave encoders, muxer and buffers half built; release() frees
        // whatever exists and closes the file.
        if (std::optional<PlatformError> problem = open()) {
            failLocked(*problem);
            release();
            return false;
        }
        // Set before the thread starts, because run() skips samples and finishNow() returns early
        // unless the status is Writing.
        status_.store(AssetWriterStatus::Writing);
        {
            std::lock_guard<std::mutex> queueLock(queueMutex_);
            threadStarted_ = true;
        }
        // The detached thread keeps the muxer alive through this shared pointer, even after the
        // writer object is gone.
        std::shared_ptr<Muxer> self = shared_from_this();
        std::thread([self] { self->run(); }).detach();
        return true;
    }

    bool hasRoom(const Track& track) const {
        std::lock_guard<std::mutex> lock(queueMutex_);
        return roomLocked(track);
    }

    // Room is checked again under the same lock as the push, so two threads cannot both take the
    // last place after asking isReadyForMoreMediaData(). A false return means the sample was not
    // taken and no counter changes.
    bool enqueue(Track& track, const MediaSample& sample) {
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (stopping_ || finishRequested_ || !roomLocked(track)) return false;
            track.queue_.push_back(Track::Queued{nextOrder_++, sample});
            if (!track.isVideo()) track.queuedAudioNs_ += audioDurationNs(sample);
        }
        queueWake_.notify_one();
        return true;
    }

    void startSession(MediaTime t) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the first valid start counts. Every timestamp is measured from it, so moving it
        // later would shift samples that are already written.
        if (sessionStart_.isValid()) return;
        sessionStart_ = t;
        nextCutNs_ = 0;  // the first sample of every track opens the first fragment
    }

    // Only remembered here. finishNow() uses it to give the last picture its length and to trim
    // the encoder's final audio packets.
    void endSession(MediaTime t) {
        std::lock_guard<std::mutex> lock(mutex_);
        sessionEnd_ = t;
    }

    bool appendVideo(Track& track, const MediaSample& sample);
    // Both append functions run on the writer's thread and return false either for a sample that
    // does not fit the timeline or after a failure; run() tells the two apart by the status.
    bool appendAudio(Track& track, const MediaSample& sample);

    // The writer's thread writes what is queued, then finishes the file and calls
    // the completion, so the caller's timed wait stays in charge of a slow disk.
    void finishWriting(std::function<void()> completion) {
        bool running;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            // Just the first finish of a healthy writer goes to the thread. A second call, or one
            // after a failure or cancel, runs its completion at once on the calling thread.
            running = !stopping_ && !finishRequested_ && status_.load() == AssetWriterStatus::Writing;
            if (running) {
                finishRequested_ = true;
                completion_ = std::move(completion);
            }
        }
        if (running) {
            queueWake_.notify_one();
        } else {
            runCompletion(completion);
        }
    }

    // Waits for the sample being encoded, since that holds mutex_. If a finish is queued but not
    // yet begun, the thread sees stopping_, skips finishNow() and still runs the completion; if
    // finishNow() has already completed, the status is no longer Writing and this does nothing.
    void cancelWriting() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (status_.load() != AssetWriterStatus::Writing) return;
            status_.store(AssetWriterStatus::Cancelled);
        }
        stop();
    }

    // The writer object goes away. A finish under way ends by itself; waiting
    // for it here could block on a stuck disk.
    void abandon() {
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (finishRequested_) return;
        }
        if (status_.load() == AssetWriterStatus::Writing) status_.store(AssetWriterStatus::Cancelled);
        stop();
    }

private:
    friend class Track;

    static int writePacketThunk(void* opaque, uint8_t* data, int size) {
        return static_cast<Muxer*>(opaque)->writeBytes(data, size);
    }

    // Every byte of the file goes through here; a short or failed write is an error.
    int writeBytes(const uint8_t* data, int size) {
        // After the first failure nothing more is written, so the file cannot gain bytes beyond a
        // hole. The stored errno is what failWith() reports later.
        if (writeErrno_ != 0) return AVERROR(writeErrno_);
        size_t done = 0;
        // The system may take fewer bytes than asked. If 65,536 bytes are offered and 40,000
        // taken, the next round offers the remaining 25,536 from where it stopped.
        while (done < static_cast<size_t>(size)) {
            const ssize_t n = options_.writeFn(fd_, data + done, static_cast<size_t>(size) - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that takes nothing without an error is reported as a full disk;
                // otherwise the loop would spin forever.
                writeErrno_ = n < 0 ? errno : ENOSPC;
                if (writeErrno_ == 0) writeErrno_ = EIO;
                return AVERROR(writeErrno_);
            }
            done += static_cast<size_t>(n);
        }
        return size;
    }

    static void runCompletion(const std::function<void()>& completion) {
        // An exception leaving the writer's detached thread would end the process, so whatever the
        // completion throws stops here.
        try {
            if (completion) completion();
        } catch (...) {
        }
    }

    bool roomLocked(const Track& track) const {
        // A configured limit below one still leaves room for one frame; with zero, no video could
        // pass at all.
        if (track.isVideo()) return track.queue_.size() < static_cast<size_t>(std::max(1, options_.videoQueueFrames));
        // Compares what is queued before the new buffer, so the last one may overshoot. With a
        // limit of 1 s and 990 ms queued, a 20 ms buffer is accepted and the next one waits until
        // the thread takes one out.
        return track.queuedAudioNs_ < std::max<int64_t>(1, options_.audioQueueDuration.nanoseconds());
    }

    // Ends the writer's thread: what is still queued is dropped, the encoders released.
    void stop() {
        bool started;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            stopping_ = true;
            started = threadStarted_;
        }
        queueWake_.notify_one();
        // With no thread to clean up after itself, the release happens here. Otherwise run() does
        // it once it leaves its loop, and the caller does not wait for that.
        if (!started) {
            std::lock_guard<std::mutex> lock(mutex_);
            release();
        }
    }

    void run();
    bool write(Track& track, const MediaSample& sample);

    std::optional<PlatformError> open();
    std::optional<PlatformError> openVideoEncoder(Track& track, const VideoTrackSettings& s);
    std::optional<PlatformError> openAudioEncoder(Track& track, const AudioTrackSettings& s);

    void failLocked(const PlatformError& error) {
        {
            std::lock_guard<std::mutex> lock(errorMutex_);
            // The first error stays, since later ones are usually its consequences. It is stored
            // before the status changes, so whoever sees Failed through status() also finds the
            // reason in error().
            if (!error_) error_ = error;
        }
        status_.store(AssetWriterStatus::Failed);
    }
    // The error of a failed FFmpeg call, preferring the write error behind it.
    void failWith(int code, const std::string& what) {
        failLocked(writeErrno_ != 0 ? posixError(writeErrno_, "writing the movie file failed")
                                    : ffmpegError(code, what));
    }
    // FFmpeg buffers its output, so a call can succeed although an earlier write failed. The I/O
    // context remembers that failure, and this check turns it into a failed writer.
    bool checkIo() {
        if (avio_ != nullptr && avio_->error < 0) {
            failWith(avio_->error, "writing the movie file failed");
            return false;
        }
        return true;
    }

    bool writePacket(Track& track, AVPacket* packet);
    bool encodeVideoFrame(Track& track, AVFrame* frame, bool forceKey);
    bool drainVideo(Track& track);
    bool encodeAudio(Track& track, bool flushAll);
    bool cutFragment();
    bool syncFile();
    bool writeHeaderNow();
    bool cutFragmentAfterAudio(int64_t audioEndNs);
    FramePtr videoFrameFor(Track& track, const std::shared_ptr<const PixelBuffer>& image);
    void finishNow();
    bool flushEncoder(Track& track, const std::string& what);
    void release();

    mutable std::mutex mutex_;
    int fd_;
    FfmpegWriterOptions options_;
    std::vector<std::unique_ptr<Track>> tracks_;
    std::atomic<AssetWriterStatus> status_{AssetWriterStatus::Unknown};
    mutable std::mutex errorMutex_;
    std::optional<PlatformError> error_;
    // First errno met by writeBytes(), zero while the file is healthy.
    int writeErrno_ = 0;

    // The hand-over between the appending threads and the writer's thread.
    mutable std::mutex queueMutex_;
    std::condition_variable queueWake_;
    uint64_t nextOrder_ = 0;
    bool threadStarted_ = false;
    bool stopping_ = false;
    bool finishRequested_ = false;
    std::function<void()> completion_;

    AVFormatContext* format_ = nullptr;
    AVIOContext* avio_ = nullptr;
    MediaTime sessionStart_, sessionEnd_;
    int64_t fragmentNs_ = 2'000'000'000;
    int64_t nextCutNs_ = 0;  // relative to the session start
    // Set when a key frame is requested and cleared by the cut, which happens only when that
    // frame's packet comes out of the encoder.
    bool cutPending_ = false;
    // Guards against a flush with no packets since the last cut, which would otherwise produce an
    // empty fragment.
    bool fragmentHasData_ = false;
    // True once the delayed movie header was requested. Until then the first flush goes to the
    // header, so a fragment needs a second one.
    bool moovWritten_ = false;
    Track* video_ = nullptr;
};

Track::~Track() { avcodec_free_context(&encoder_); }

bool Track::isReadyForMoreMediaData() const {
    return owner_.status() == AssetWriterStatus::Writing && !finished_.load() && owner_.hasRoom(*this);
}

bool Track::append(const MediaSample& sample) {
    // An early refusal without taking the queue lock. True from here means queued, not written; a
    // sample rejected later shows up in droppedAfterAppend().
    if (owner_.status() != AssetWriterStatus::Writing || finished_.load()) return false;
    if (isVideo() ? !sample.image : !sample.audio) return false;
    return owner_.enqueue(*this, sample);
}

void Muxer::run() {
    for (;;) {
        Track* next = nullptr;
        MediaSample sample;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            auto queued = [&] {
                return std::any_of(tracks_.begin(), tracks_.end(), [](auto& t) { return !t->queue_.empty(); });
            };
            // The predicate is tested before sleeping and after each wake-up, so a notification
            // sent while the thread was busy encoding is not lost.
            queueWake_.wait(lock, [&] { return stopping_ || finishRequested_ || queued(); });
            // Comes before the finish case, so a cancel wins over a finish that still has samples
            // queued.
            if (stopping_) break;
            // Samples are written in the order they were handed over, across tracks.
            for (auto& track : tracks_) {
                if (!track->queue_.empty() &&
                    (next == nullptr || track->queue_.front().order < next->queue_.front().order)) {
                    next = track.get();
                }
            }
            if (next == nullptr) break;  // finishing, and everything is written
            // Taken out under the lock and encoded after it is released, which frees a queue place
            // for the appending threads while this sample is worked on.
            sample = std::move(next->queue_.front().sample);
            next->queue_.pop_front();
            if (!next->isVideo()) next->queuedAudioNs_ -= audioDurationNs(sample);
        }
        if (options_.beforeEachSample) options_.beforeEachSample();
        // After a failure the queue is still emptied but nothing is encoded. A false result counts
        // as a drop only while the status is still Writing; otherwise it was an error, not a late
        // sample.
        if (status_.load() == AssetWriterStatus::Writing && !write(*next, sample) &&
            status_.load() == AssetWriterStatus::Writing) {
            ++next->dropped_;  // taken, but older than what the track already holds
        }
    }
    std::function<void()> completion;
    bool finish;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        finish = finishRequested_ && !stopping_;
        // Moved out under the lock and called at the very end, when the status is final and the
        // file is closed, so the completion may inspect both.
        completion = std::move(completion_);
        for (auto& track : tracks_) {
            track->queue_.clear();
            track->queuedAudioNs_ = 0;
        }
    }
    if (finish) {
        finishNow();
    } else {
        std::lock_guard<std::mutex> lock(mutex_);
        release();
    }
    runCompletion(completion);
}

bool Muxer::write(Track& track, const MediaSample& sample) {
    return track.isVideo() ? appendVideo(track, sample) : appendAudio(track, sample);
}

std::optional<PlatformError> Muxer::open() {
    // The first added input must be video. Together with the single video track allowed by
    // canAddInput(), this fixes track 0 as the picture.
    if (tracks_.empty() || !tracks_.front()->isVideo()) {
        return PlatformError{kRecorderWriterErrorDomain, -3, "a movie needs its video track first"};
    }
    int rc = avformat_alloc_output_context2(&format_, nullptr, "mov", nullptr);
    if (rc < 0 || format_ == nullptr) return ffmpegError(rc, "cannot create the QuickTime muxer");
    auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferSize));
    if (buffer == nullptr) return ffmpegError(AVERROR(ENOMEM), "cannot allocate the write buffer");
    avio_ = avio_alloc_context(buffer, kAvioBufferSize, 1, this, nullptr, &Muxer::writePacketThunk, nullptr);
    if (avio_ == nullptr) {
        // The write buffer belongs to the context only once that exists, so it is freed by hand on
        // this one path.
        av_free(buffer);
        return ffmpegError(AVERROR(ENOMEM), "cannot allocate the write context");
    }
    avio_->seekable = 0;  // written strictly in order: fragments, no header rewrite
    // The muxer now writes through our context but does not own it; release() detaches it before
    // freeing the format.
    format_->pb = avio_;

    for (auto& track : tracks_) {
        track->stream_ = avformat_new_stream(format_, nullptr);
        if (track->stream_ == nullptr) return ffmpegError(AVERROR(ENOMEM), "cannot add a track");
        std::optional<PlatformError> problem;
        if (const auto* v = std::get_if<VideoTrackSettings>(&track->settings_)) {
            problem = openVideoEncoder(*track, *v);
            video_ = track.get();
        } else {
            problem = openAudioEncoder(*track, std::get<AudioTrackSettings>(track->settings_));
        }
        if (problem) return problem;
        rc = avcodec_parameters_from_context(track->stream_->codecpar, track->encoder_);
        if (rc < 0) return ffmpegError(rc, "cannot describe a track");
        // A wish only: the muxer may pick another time base when the header is written. That is
        // why writePacket() converts from the encoder's base to the stream's.
        track->stream_->time_base = track->encoder_->time_base;
    }

    AVDictionary* muxOptions = nullptr;
    // empty_moov: the header holds no samples, every sample lives in a fragment.
    // delay_moov: the header waits for the first fragment, so it can carry the
    // edit lists (encoder delay, a track starting later). frag_custom: we cut.
    av_dict_set(&muxOptions, "movflags", "empty_moov+delay_moov+frag_custom+default_base_moof", 0);
    rc = avformat_write_header(format_, &muxOptions);
    av_dict_free(&muxOptions);
    if (rc < 0)
        return writeErrno_ != 0 ? posixError(writeErrno_, "writing the movie file failed")
                                : ffmpegError(rc, "cannot write the movie header");
    // Pushes any buffered header bytes out now, so an unwritable file fails startWriting() instead
    // of a later sample.
    avio_flush(avio_);
    if (avio_->error < 0) return posixError(writeErrno_ != 0 ? writeErrno_ : EIO, "writing the movie file failed");
    return std::nullopt;
}

std::optional<PlatformError> Muxer::openVideoEncoder(Track& track, const VideoTrackSettings& s) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr)
        return PlatformError{kFfmpegErrorDomain, AVERROR_ENCODER_NOT_FOUND, "libx264 is not available"};
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    if (enc == nullptr) return ffmpegError(AVERROR(ENOMEM), "cannot allocate the video encoder");
    // Stored in the track before anything can fail, so release() frees the encoder on each error
    // path below.
    track.encoder_ = enc;
    enc->width = s.width;
    enc->height = s.height;
    enc->pix_fmt = AV_PIX_FMT_NV12;
    enc->time_base = AVRational{1, kVideoTimescale};
    // A nominal rate for the encoder. Actual timing comes from each frame's pts in 1/90,000 s
    // ticks, so pictures may arrive at uneven intervals.
    enc->framerate = AVRational{30, 1};
    enc->bit_rate = s.averageBitRate;
    enc->max_b_frames = 0;  // decode order equals presentation order
    enc->gop_size = 600;    // fragments force their own IDR frames
    enc->color_range = AVCOL_RANGE_MPEG;
    enc->colorspace = AVCOL_SPC_BT709;
    enc->color_primaries = AVCOL_PRI_BT709;
    enc->color_trc = AVCOL_TRC_BT709;
    // Containers such as QuickTime keep the codec's parameter sets in the track description rather
    // than in the stream, so the encoder has to provide them there.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "preset", options_.x264Preset.c_str(), 0);
    av_dict_set(&opts, "tune", "zerolatency", 0);  // a frame in, its packet out: no lookahead
    av_dict_set(&opts, "profile", "high", 0);
    av_dict_set(&opts, "forced-idr", "1", 0);
    const int rc = avcodec_open2(enc, codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) return ffmpegError(rc, "cannot open the H.264 encoder");
    return std::nullopt;
}

std::optional<PlatformError> Muxer::openAudioEncoder(Track& track, const AudioTrackSettings& s) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) return PlatformError{kFfmpegErrorDomain, AVERROR_ENCODER_NOT_FOUND, "AAC is not available"};
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    if (enc == nullptr) return ffmpegError(AVERROR(ENOMEM), "cannot allocate the audio encoder");
    track.encoder_ = enc;
    // Planar float: each channel has its own array, which matches pending_ and lets encodeAudio()
    // copy channel by channel.
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = s.sampleRate;
    av_channel_layout_default(&enc->ch_layout, s.channels);
    enc->bit_rate = s.bitRate;
    enc->time_base = AVRational{1, s.sampleRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(enc, codec, nullptr);
    if (rc < 0) return ffmpegError(rc, "cannot open the AAC encoder");
    // One plane per channel of the track. appendAudio() later reads the channel count from the
    // size of this vector.
    track.pending_.assign(static_cast<size_t>(s.channels), {});
    return std::nullopt;
}

// Consumes the packet: its contents are released whether or not the write succeeds. Packets go out
// in call order without interleaving by FFmpeg, so the callers decide which fragment a packet
// falls into.
bool Muxer::writePacket(Track& track, AVPacket* packet) {
    packet->stream_index = track.stream_->index;
    av_packet_rescale_ts(packet, track.encoder_->time_base, track.stream_->time_base);
    const int rc = av_write_frame(format_, packet);
    av_packet_unref(packet);
    if (rc < 0) {
        failWith(rc, "cannot write a sample");
        return false;
    }
    fragmentHasData_ = true;
    ++track.packetsWritten_;
    if (!moovWritten_ && std::all_of(tracks_.begin(), tracks_.end(), [](auto& t) { return t->packetsWritten_ > 0; })) {
        // Every track's first sample is known now, so the header can say where
        // each one starts (edit lists); the first fragment still begins at 0.
        return writeHeaderNow();
    }
    return checkIo();
}

bool Muxer::writeHeaderNow() {
    // With a delayed header, the first flush writes only the header.
    moovWritten_ = true;
    const int rc = av_write_frame(format_, nullptr);
    if (rc < 0) {
        failWith(rc, "cannot write the movie header");
        return false;
    }
    avio_flush(avio_);
    return checkIo();
}

// Closes the current fragment so that packets written afterwards open the next one. The order
// matters: header if still due, then the fragment, then FFmpeg's buffer to the kernel, then the
// kernel's to the disk.
bool Muxer::cutFragment() {
    cutPending_ = false;
    if (!fragmentHasData_) return true;
    if (!moovWritten_ && !writeHeaderNow()) return false;
    const int rc = av_write_frame(format_, nullptr);
    fragmentHasData_ = false;
    if (rc < 0) {
        failWith(rc, "cannot write a fragment");
        return false;
    }
    // Hand the fragment to the kernel and on to the disk now: a crash or a power
    // loss from here on keeps every fragment the file holds.
    avio_flush(avio_);
    return checkIo() && syncFile();
}

bool Muxer::syncFile() {
    // EINVAL and EROFS mean the target does not support syncing, as with a pipe, and are
    // tolerated; any other failure means the data may not be on disk.
    if (options_.syncFn(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        failLocked(posixError(errno, "flushing the movie file failed"));
        return false;
    }
    return true;
}

// Collects what the encoder has ready, always holding back the newest packet, because its duration
// is known only when the next one arrives. With packets at ticks 3000 and 6000, the first is
// written with a duration of 3000 and the second is held.
bool Muxer::drainVideo(Track& track) {
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        const int rc = avcodec_receive_packet(track.encoder_, packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            failWith(rc, "H.264 encoding failed");
            return false;
        }
        if (track.heldPacket_) {
            track.heldPacket_->duration = std::max<int64_t>(1, packet->pts - track.heldPacket_->pts);
            if (!writePacket(track, track.heldPacket_.get())) return false;
        }
        // By now the previous picture is written and the key frame is not, so the cut falls
        // exactly between them and the new fragment starts with an IDR frame.
        if ((packet->flags & AV_PKT_FLAG_KEY) && cutPending_ && !cutFragment()) return false;
        track.heldPacket_ = std::move(packet);
    }
}

// Wraps or converts a captured picture into a frame of the track's size and format. Returns null
// when memory or a converter is lacking; appendVideo() then drops the picture without failing the
// recording.
FramePtr Muxer::videoFrameFor(Track& track, const std::shared_ptr<const PixelBuffer>& image) {
    AVCodecContext* enc = track.encoder_;
    FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    frame->format = AV_PIX_FMT_NV12;
    frame->width = enc->width;
    frame->height = enc->height;
    // Keeps the capture's own strides, so padded rows need no copy. The buffer is marked read-only
    // because others may still share the picture.
    if (image->format == PixelFormat::Nv12 && image->width == enc->width && image->height == enc->height) {
        // Encode straight from the captured planes; the frame keeps the buffer alive.
        auto* keep = new std::shared_ptr<const PixelBuffer>(image);
        frame->buf[0] = av_buffer_create(
            const_cast<uint8_t*>(image->bytes.data()), static_cast<int>(image->bytes.size()),
            [](void* opaque, uint8_t*) { delete static_cast<std::shared_ptr<const PixelBuffer>*>(opaque); }, keep,
            AV_BUFFER_FLAG_READONLY);
        if (frame->buf[0] == nullptr) {
            delete keep;
            return nullptr;
        }
        for (int i = 0; i < 2; ++i) {
            frame->data[i] = const_cast<uint8_t*>(image->plane(i));
            frame->linesize[i] = image->strides[i];
        }
        return frame;
    }
    // Another format or size (a window that changed size): convert to the track's frame.
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    const AVPixelFormat source = image->format == PixelFormat::Nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
    SwsContext* scaler =
        track.scaler_.get(image->width, image->height, source, enc->width, enc->height, AV_PIX_FMT_NV12, SWS_BILINEAR);
    // The converter belongs to the track's scaler_, so it is not freed here.
    if (scaler == nullptr) return nullptr;
    const uint8_t* src[4] = {image->plane(0), image->format == PixelFormat::Nv12 ? image->plane(1) : nullptr, nullptr,
                             nullptr};
    const int srcStride[4] = {image->strides[0], image->format == PixelFormat::Nv12 ? image->strides[1] : 0, 0, 0};
    sws_scale(scaler, src, srcStride, 0, image->height, frame->data, frame->linesize);
    return frame;
}

bool Muxer::encodeVideoFrame(Track& track, AVFrame* frame, bool forceKey) {
    // Set on every frame, so that only requested ones are forced and the encoder chooses the type
    // of the rest.
    frame->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    const int rc = avcodec_send_frame(track.encoder_, frame);
    if (rc < 0) {
        failWith(rc, "H.264 encoding failed");
        return false;
    }
    return drainVideo(track);
}

// Places the picture by its distance from the session start. Anything before the start, or not
// later than the previous tick, is refused, since the encoder needs strictly rising timestamps.
bool Muxer::appendVideo(Track& track, const MediaSample& sample) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_.load() != AssetWriterStatus::Writing || !sessionStart_.isValid() || !sample.image) return false;
    const int64_t relNs = (sample.pts() - sessionStart_).nanoseconds();
    const int64_t pts = nsToTicks(relNs, kVideoTimescale);
    if (relNs < 0 || pts <= track.lastFramePts_) return false;
    FramePtr frame = videoFrameFor(track, sample.image);
    if (!frame) return false;
    frame->pts = pts;
    const bool forceKey = track.lastFramePts_ == INT64_MIN || relNs >= nextCutNs_;
    if (forceKey) {
        cutPending_ = true;
        // Moves to the next whole multiple of the fragment length, whatever the lateness of this
        // picture. With 2 s fragments a picture at 2.5 s opens a fragment and sets the next cut to
        // 4 s, so cuts do not drift.
        nextCutNs_ = (relNs / fragmentNs_ + 1) * fragmentNs_;
    }
    // Stored before encoding, so the tick stays taken whatever the encoder does with the picture.
    track.lastFramePts_ = pts;
    track.lastImage_ = sample.image;
    return encodeVideoFrame(track, frame.get(), forceKey);
}

// Feeds the encoder whole frames and keeps the rest for the next buffer. With a frame size of 1024
// and 2500 samples pending, two frames go out and 452 samples stay; with flushAll those 452 go out
// as a short last frame.
bool Muxer::encodeAudio(Track& track, bool flushAll) {
    AVCodecContext* enc = track.encoder_;
    const int channels = enc->ch_layout.nb_channels;
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    size_t available = track.pending_[0].size();
    size_t offset = 0;
    while (available - offset >= static_cast<size_t>(frameSize) || (flushAll && available > offset)) {
        const int n = static_cast<int>(std::min<size_t>(frameSize, available - offset));
        FramePtr frame(av_frame_alloc());
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->nb_samples = n;
        frame->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            failWith(AVERROR(ENOMEM), "cannot allocate an audio frame");
            return false;
        }
        for (int c = 0; c < channels; ++c) {
            std::copy_n(track.pending_[c].data() + offset, n, reinterpret_cast<float*>(frame->data[c]));
        }
        // Timestamps count samples handed to the encoder, not capture times. Gaps were already
        // filled with silence in appendAudio(), so the count stays true to the timeline.
        frame->pts = track.encodedSamples_;
        track.encodedSamples_ += n;
        offset += static_cast<size_t>(n);
        int rc = avcodec_send_frame(enc, frame.get());
        if (rc < 0) {
            failWith(rc, "AAC encoding failed");
            return false;
        }
        for (;;) {
            PacketPtr packet(av_packet_alloc());
            rc = avcodec_receive_packet(enc, packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
            if (rc < 0) {
                failWith(rc, "AAC encoding failed");
                return false;
            }
            if (!writePacket(track, packet.get())) return false;
        }
    }
    // Removes the encoded samples in one go after the loop, so the remainder is shifted once and
    // not for each frame.
    for (auto& plane : track.pending_) plane.erase(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

bool Muxer::cutFragmentAfterAudio(int64_t audioEndNs) {
    // Audio runs on while the screen is still: cut anyway, so a crash loses at
    // most one fragment of sound. The video part of the new fragment opens with
    // the last picture again as an IDR frame.
    const int64_t grace = std::min<int64_t>(500'000'000, fragmentNs_ / 4);
    if (audioEndNs < nextCutNs_ + grace) return true;
    nextCutNs_ = (audioEndNs / fragmentNs_ + 1) * fragmentNs_;
    // With no picture to repeat, the fragment is cut at once and holds sound alone.
    if (video_ == nullptr || !video_->lastImage_) {
        cutPending_ = true;
        return cutFragment();
    }
    // The repeat goes right after the newest picture rather than at the cut, so
    // frames still on their way (video running behind the audio) follow it in order.
    const int64_t pts = video_->lastFramePts_ + 1;
    FramePtr frame = videoFrameFor(*video_, video_->lastImage_);
    if (!frame) return true;
    frame->pts = pts;
    video_->lastFramePts_ = pts;
    cutPending_ = true;
    // The cut itself happens inside drainVideo() when this frame's packet arrives, after the
    // previously held picture has been written to the old fragment.
    return encodeVideoFrame(*video_, frame.get(), true);
}

bool Muxer::appendAudio(Track& track, const MediaSample& sample) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_.load() != AssetWriterStatus::Writing || !sessionStart_.isValid() || !sample.audio) return false;
    const AudioData& audio = *sample.audio;
    // The size check makes the reads in the mixing loop stay inside the buffer. A wrong rate is
    // refused because its samples would play at the wrong speed.
    if (audio.sampleRate != kAudioRate || audio.channels < 1 || audio.frames < 0 ||
        audio.samples.size() < static_cast<size_t>(audio.frames) * audio.channels) {
        return false;
    }
    const int64_t relNs = (sample.pts() - sessionStart_).nanoseconds();
    if (relNs < 0) return false;
    const int64_t start = nsToTicks(relNs, kAudioRate);
    // A first buffer at 200 ms therefore sees a drift of 9600 samples and gets that much silence
    // before it, so sound and picture share one zero.
    if (track.trackSamples_ < 0) track.trackSamples_ = 0;  // the track begins at the session start
    const int channels = static_cast<int>(track.pending_.size());
    int skip = 0;
    const int64_t drift = start - track.trackSamples_;
    if (drift > kAudioSnapSamples) {
        // With the track at sample 48,000 and a buffer starting at 50,000, the drift of 2000
        // exceeds 1440 and 2000 zeros are added. A drift of 1000 would change nothing, and the
        // buffer would simply follow on.
        for (auto& plane : track.pending_) plane.insert(plane.end(), static_cast<size_t>(drift), 0.0f);
        track.trackSamples_ += drift;
    } else if (drift < -kAudioSnapSamples) {
        // Only the part already covered is cut. An overlap of 2000 samples removes a 960-frame
        // buffer completely, while a 4800-frame one keeps its last 2800.
        skip = static_cast<int>(std::min<int64_t>(-drift, audio.frames));
    }
    for (int c = 0; c < channels; ++c) {
        auto& plane = track.pending_[c];
        for (int f = skip; f < audio.frames; ++f) {
            float v;
            if (audio.channels == channels) {
                v = audio.sample(c, f);
            } else if (channels == 1) {
                v = 0;
                // A mono track gets the average of all input channels, which cannot exceed the
                // loudest of them.
                for (int ic = 0; ic < audio.channels; ++ic) v += audio.sample(ic, f);
                v /= static_cast<float>(audio.channels);
            } else {
                // Mono input is copied to both sides of a stereo track; from input with more than
                // two channels only the first two are used.
                v = audio.sample(std::min(c, audio.channels - 1), f);
            }
            // A NaN or infinity would upset the encoder, so it becomes silence for that one
            // sample.
            plane.push_back(std::isfinite(v) ? v : 0.0f);
        }
    }
    track.trackSamples_ += audio.frames - skip;
    if (!encodeAudio(track, false)) return false;
    return cutFragmentAfterAudio(track.trackSamples_ * 1'000'000'000 / kAudioRate);
}

// Empties the encoders, ends the file and decides the final status. Each step runs only if the
// ones before it succeeded, and Completed is set only after the data is synced and the descriptor
// closed.
void Muxer::finishNow() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_.load() != AssetWriterStatus::Writing || format_ == nullptr) return;
    // Without an end time the session has zero length here, and the last picture then lasts a
    // single tick.
    const MediaTime end = sessionEnd_.isValid() ? sessionEnd_ : sessionStart_;
    const int64_t endNs = std::max<int64_t>(0, (end - sessionStart_).nanoseconds());
    bool ok = true;
    for (auto& track : tracks_) {
        if (!ok) break;
        if (track->isVideo()) {
            // Flushing first makes the encoder give up what it still holds; drainVideo() then
            // leaves just the final picture in heldPacket_.
            ok = flushEncoder(*track, "H.264 encoding failed") && drainVideo(*track);
            if (ok && track->heldPacket_) {
                // The last picture lasts until the session end.
                AVPacket* last = track->heldPacket_.get();
                // With the last picture at tick 87,000 and an end at 1 s, tick 90,000, it lasts
                // 3000 ticks. An end before the picture still leaves it one tick.
                last->duration = std::max<int64_t>(1, nsToTicks(endNs, kVideoTimescale) - last->pts);
                ok = writePacket(*track, last);
                track->heldPacket_.reset();
            }
        } else {
            ok = encodeAudio(*track, true) && flushEncoder(*track, "AAC encoding failed");
            const int64_t limit = nsToTicks(endNs, kAudioRate);
            while (ok) {
                PacketPtr packet(av_packet_alloc());
                const int rc = avcodec_receive_packet(track->encoder_, packet.get());
                if (rc == AVERROR_EOF || rc == AVERROR(EAGAIN)) break;
                if (rc < 0) {
                    failWith(rc, "AAC encoding failed");
                    ok = false;
                    break;
                }
                // Encoder padding must not make the track outlast the session.
                if (packet->pts >= limit) continue;
                // With an end at 48,000 samples, a packet of 1024 starting at 47,104 is shortened
                // to 896.
                packet->duration = std::min<int64_t>(packet->duration, limit - packet->pts);
                ok = writePacket(*track, packet.get());
            }
        }
    }
    if (ok && !moovWritten_) ok = writeHeaderNow();  // a track that never got a sample
    if (ok) {
        const int rc = av_write_trailer(format_);
        if (rc < 0) {
            failWith(rc, "cannot finish the movie file");
            ok = false;
        } else {
            avio_flush(avio_);
            ok = checkIo();
        }
    }
    if (ok) ok = syncFile();
    if (ok && fd_ >= 0) {
        const int closed = ::close(fd_);
        // Cleared before the result is looked at, so release() cannot close the number again after
        // another thread may have been given it. On Linux the descriptor is gone even when close()
        // reports EINTR, so that counts as closed.
        fd_ = -1;
        if (closed != 0 && errno != EINTR) {
            failLocked(posixError(errno, "closing the movie file failed"));
            ok = false;
        }
    }
    if (ok) {
        // Set before release(), while mutex_ is still held, so a cancel waiting for the lock finds
        // the movie completed and leaves it alone.
        status_.store(AssetWriterStatus::Completed);
    } else if (status_.load() == AssetWriterStatus::Writing) {
        // Every way out of a finish that did not complete is a failed file.
        failLocked(PlatformError{kRecorderWriterErrorDomain, -1, "finishing the movie file failed"});
    }
    release();
}

bool Muxer::flushEncoder(Track& track, const std::string& what) {
    // A null frame tells the encoder that no more input follows. flushFault, when set, replaces
    // the call and supplies its result.
    const int rc = options_.flushFault ? options_.flushFault() : avcodec_send_frame(track.encoder_, nullptr);
    if (rc < 0) {
        failWith(rc, what);
        return false;
    }
    return true;
}

// May run more than once: each pointer is cleared as it is freed and the descriptor becomes -1, so
// a second call finds nothing to do. Apart from the destructor, callers hold mutex_.
void Muxer::release() {
    // The track objects stay: the recorder keeps pointers to them and may still
    // ask them (they then refuse, the writer no longer writing).
    for (auto& track : tracks_) {
        avcodec_free_context(&track->encoder_);
        track->scaler_.reset();
        track->heldPacket_.reset();
        track->lastImage_.reset();
        for (auto& plane : track->pending_) plane.clear();
    }
    if (format_ != nullptr) {
        // Detached first because the I/O context was allocated here and is freed separately below.
        format_->pb = nullptr;
        avformat_free_context(format_);
        format_ = nullptr;
    }
    if (avio_ != nullptr) {
        // Frees the buffer through the context, since FFmpeg may have replaced the one passed in
        // by open().
        av_freep(&avio_->buffer);
        avio_context_free(&avio_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// The object the recorder holds; it forwards to a Muxer shared with the writer's thread.
// Destroying it abandons an unfinished movie but lets a finish under way run to its end.
class FfmpegAssetWriter final : public AssetWriter {
public:
    FfmpegAssetWriter(int fd, FfmpegWriterOptions options)
        : file_(identityOf(fd)), muxer_(std::make_shared<Muxer>(fd, std::move(options))) {}
    ~FfmpegAssetWriter() override { muxer_->abandon(); }

    void configure(const AssetWriterOptions& options) override { muxer_->configure(options); }
    bool canAddInput(const TrackSettings& settings) const override { return muxer_->canAddInput(settings); }
    AssetWriterInput* addInput(const TrackSettings& settings) override { return muxer_->addInput(settings); }
    bool startWriting() override { return muxer_->startWriting(); }
    AssetWriterStatus status() const override { return muxer_->status(); }
    std::optional<PlatformError> error() const override { return muxer_->error(); }
    void startSession(MediaTime t) override { muxer_->startSession(t); }
    void endSession(MediaTime t) override { muxer_->endSession(t); }
    void finishWriting(std::function<void()> completion) override { muxer_->finishWriting(std::move(completion)); }
    void cancelWriting() override { muxer_->cancelWriting(); }
    std::optional<FileIdentity> createdFile() const override { return file_; }

private:
    // Read from the descriptor before the muxer takes it over, so createdFile() can still answer
    // after the file is closed.
    std::optional<FileIdentity> file_;
    std::shared_ptr<Muxer> muxer_;
};

}  // namespace

FfmpegAssetWriterFactory::FfmpegAssetWriterFactory(FfmpegWriterOptions options) : options_(std::move(options)) {
    // Encoder statistics and notices would flood standard error; our own log says what matters.
    av_log_set_level(AV_LOG_ERROR);
}

Expected<std::unique_ptr<AssetWriter>> FfmpegAssetWriterFactory::create(const std::string& path) {
    // Exclusive and never through a link: an existing file or symlink at the
    // path is an error and stays as it was.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return posixError(errno, "cannot create the movie file");
    // The options are copied for each writer, so one factory can create several. From here the
    // writer owns the descriptor.
    return std::unique_ptr<AssetWriter>(std::make_unique<FfmpegAssetWriter>(fd, options_));
}

}  // namespace vt::capture
