// Scriptable asset writer: readiness, refusals, failure and finish answers.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/asset_writer.h"
#include "platform/fake/scripted_answer.h"

namespace vt::capture::fake {

struct FakeWriterScript {
    std::optional<PlatformError> createError;  // the factory refuses (file not created)
    bool refuseInputs = false;
    bool startWritingFails = false;
    std::optional<PlatformError> startWritingError;
    AnswerScript finishScript;
};

class FakeAssetWriter;

class FakeWriterInput final : public AssetWriterInput {
public:
    FakeWriterInput(FakeAssetWriter& owner, TrackSettings trackSettings)
        : settings(std::move(trackSettings)), owner_(owner) {}
    void setExpectsMediaDataInRealTime(bool value) override { realTime = value; }
    bool isReadyForMoreMediaData() const override {
        if (notReadyChecks.load() > 0) {
            --notReadyChecks;
            return false;
        }
        return ready.load();
    }
    bool append(const MediaSample& sample) override;
    void markAsFinished() override { finished = true; }
    int64_t droppedAfterAppend() const override { return 0; }

    TrackSettings settings;
    std::atomic<bool> ready{true};
    std::atomic<bool> refuseAppends{false};
    // Not ready for this many readiness checks, then ready again.
    mutable std::atomic<int> notReadyChecks{0};
    bool realTime = false;
    bool finished = false;
    std::mutex mutex;
    std::vector<MediaTime> appended;  // presentation times

private:
    FakeAssetWriter& owner_;
};

class FakeAssetWriter final : public AssetWriter {
public:
    explicit FakeAssetWriter(FakeWriterScript script) : script_(std::move(script)) {}
    void configure(const AssetWriterOptions& o) override { options = o; }
    bool canAddInput(const TrackSettings&) const override { return !script_.refuseInputs; }
    AssetWriterInput* addInput(const TrackSettings& settings) override;
    bool startWriting() override;
    AssetWriterStatus status() const override { return status_.load(); }
    std::optional<PlatformError> error() const override;
    void startSession(MediaTime t) override;
    void endSession(MediaTime t) override { sessionEnd = t; }
    void finishWriting(std::function<void()> completion) override;
    void cancelWriting() override { status_.store(AssetWriterStatus::Cancelled); }
    std::optional<FileIdentity> createdFile() const override { return file; }

    // The platform writer fails (with or without an error of its own).
    void fail(std::optional<PlatformError> error);

    AssetWriterOptions options;
    std::vector<std::unique_ptr<FakeWriterInput>> inputs;
    std::atomic<int> sessionStarts{0};
    MediaTime sessionStart, sessionEnd;
    HeldAnswers held;
    std::optional<FileIdentity> file;

private:
    FakeWriterScript script_;
    std::atomic<AssetWriterStatus> status_{AssetWriterStatus::Unknown};
    mutable std::mutex errorMutex_;
    std::optional<PlatformError> error_;
};

class FakeAssetWriterFactory final : public AssetWriterFactory {
public:
    FakeWriterScript script;
    std::vector<std::string> createdPaths;
    FakeAssetWriter* last = nullptr;  // owned by the caller of create(), unless kept
    // When set, the factory keeps every writer alive, so a test can look at it after its owner is gone.
    bool keepWriters = false;
    std::vector<std::shared_ptr<FakeAssetWriter>> kept;
    // When set, create() makes the file like a real writer would (to see it deleted).
    bool touchFiles = false;
    // Runs once the file exists (to change what is at the path meanwhile).
    std::function<void(const std::string& path)> afterCreate;
    Expected<std::unique_ptr<AssetWriter>> create(const std::string& path) override;
};

}  // namespace vt::capture::fake
