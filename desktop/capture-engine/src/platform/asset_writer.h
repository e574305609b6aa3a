// The movie file writer of the platform: tracks are inputs that take samples;
// the writer muxes them into one file. The recorder's writer logic sits on top.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "runtime/file_identity.h"
#include "values/media_sample.h"
#include "values/platform_error.h"

namespace vt::capture {

enum class AssetWriterStatus { Unknown, Writing, Completed, Failed, Cancelled };

struct VideoTrackSettings {
    int width = 0;
    int height = 0;
    int64_t averageBitRate = 0;
    bool allowFrameReordering = false;  // false: no B-frames
};

struct AudioTrackSettings {
    int sampleRate = 48'000;
    int channels = 2;
    int64_t bitRate = 0;
};

using TrackSettings = std::variant<VideoTrackSettings, AudioTrackSettings>;

struct AssetWriterOptions {
    MediaTime movieFragmentInterval;  // invalid: not fragmented
    bool shouldOptimizeForNetworkUse = false;
};

class AssetWriterInput {
public:
    virtual ~AssetWriterInput() = default;
    virtual void setExpectsMediaDataInRealTime(bool realTime) = 0;
    virtual bool isReadyForMoreMediaData() const = 0;
    // False when the sample was refused (the writer may then have failed). True
    // can mean "taken": a writer that writes on a thread of its own may still
    // drop it later, counted in droppedAfterAppend().
    virtual bool append(const MediaSample& sample) = 0;
    virtual void markAsFinished() = 0;
    // Samples taken but then not written (older than one the track already holds).
    virtual int64_t droppedAfterAppend() const = 0;
};

class AssetWriter {
public:
    virtual ~AssetWriter() = default;
    virtual void configure(const AssetWriterOptions& options) = 0;
    virtual bool canAddInput(const TrackSettings& settings) const = 0;
    // Tracks appear in the file in the order they are added. The writer owns the input.
    virtual AssetWriterInput* addInput(const TrackSettings& settings) = 0;
    virtual bool startWriting() = 0;
    virtual AssetWriterStatus status() const = 0;
    virtual std::optional<PlatformError> error() const = 0;
    virtual void startSession(MediaTime sourceTime) = 0;
    virtual void endSession(MediaTime sourceTime) = 0;
    // The completion runs once, on any thread, when the file is finished (or failed).
    virtual void finishWriting(std::function<void()> completion) = 0;
    virtual void cancelWriting() = 0;
    // The file this writer created, if it made one.
    virtual std::optional<FileIdentity> createdFile() const = 0;
};

class AssetWriterFactory {
public:
    virtual ~AssetWriterFactory() = default;
    // Creates the file at `path` exclusively: an existing file or link there is an error
    // and stays untouched.
    virtual Expected<std::unique_ptr<AssetWriter>> create(const std::string& path) = 0;
};

}  // namespace vt::capture
