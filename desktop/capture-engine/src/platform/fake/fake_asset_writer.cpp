/*
 * Plays a movie writer from a script, keeping each sample's presentation time and no media. The
 * factory's create() passes its script to a new writer, whose status then goes from Unknown to
 * Writing and on to Completed, Failed or Cancelled. Inputs refer back to their writer and take
 * samples only while that status is Writing. With keepWriters set, the caller gets a forwarding
 * handle and the factory shares ownership of the writer behind it.
 */
#include "platform/fake/fake_asset_writer.h"

#include <fcntl.h>
#include <unistd.h>

namespace vt::capture::fake {
namespace {

// The caller's handle on a writer the factory keeps.
class KeptWriter final : public AssetWriter {
public:
    // Shares ownership, so destroying this handle leaves the writer and its inputs alive in the
    // factory's kept list.
    explicit KeptWriter(std::shared_ptr<FakeAssetWriter> writer) : w_(std::move(writer)) {}
    void configure(const AssetWriterOptions& o) override { w_->configure(o); }
    bool canAddInput(const TrackSettings& s) const override { return w_->canAddInput(s); }
    AssetWriterInput* addInput(const TrackSettings& s) override { return w_->addInput(s); }
    bool startWriting() override { return w_->startWriting(); }
    AssetWriterStatus status() const override { return w_->status(); }
    std::optional<PlatformError> error() const override { return w_->error(); }
    void startSession(MediaTime t) override { w_->startSession(t); }
    void endSession(MediaTime t) override { w_->endSession(t); }
    void finishWriting(std::function<void()> completion) override { w_->finishWriting(std::move(completion)); }
    void cancelWriting() override { w_->cancelWriting(); }
    std::optional<FileIdentity> createdFile() const override { return w_->createdFile(); }

private:
    std::shared_ptr<FakeAssetWriter> w_;
};

}  // namespace

bool FakeWriterInput::append(const MediaSample& sample) {
    // Samples are refused before startWriting() and again after a finish, failure or cancel,
    // because the owner's status is read on each call.
    if (refuseAppends.load() || owner_.status() != AssetWriterStatus::Writing) return false;
    std::lock_guard<std::mutex> lock(mutex);
    appended.push_back(sample.pts());
    return true;
}

AssetWriterInput* FakeAssetWriter::addInput(const TrackSettings& settings) {
    // The vector holds pointers, so the address returned here stays valid when later tracks make
    // it grow.
    inputs.push_back(std::make_unique<FakeWriterInput>(*this, settings));
    return inputs.back().get();
}

bool FakeAssetWriter::startWriting() {
    if (script_.startWritingFails) {
        // The scripted error may be empty; status() is then Failed while error() gives nothing.
        fail(script_.startWritingError);
        return false;
    }
    status_.store(AssetWriterStatus::Writing);
    return true;
}

std::optional<PlatformError> FakeAssetWriter::error() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return error_;
}

void FakeAssetWriter::startSession(MediaTime t) {
    ++sessionStarts;
    sessionStart = t;
}

void FakeAssetWriter::finishWriting(std::function<void()> completion) {
    held.run(script_.finishScript, [this, completion = std::move(completion)] {
        // Only Writing becomes Completed, so a fail() or cancelWriting() that came before this
        // answer keeps its status. The completion runs either way.
        if (status_.load() == AssetWriterStatus::Writing) status_.store(AssetWriterStatus::Completed);
        completion();
    });
}

void FakeAssetWriter::fail(std::optional<PlatformError> error) {
    {
        // The error is stored before the status changes, so a thread that sees Failed also finds
        // the error.
        std::lock_guard<std::mutex> lock(errorMutex_);
        error_ = std::move(error);
    }
    status_.store(AssetWriterStatus::Failed);
}

Expected<std::unique_ptr<AssetWriter>> FakeAssetWriterFactory::create(const std::string& path) {
    if (script.createError) return *script.createError;
    std::optional<FileIdentity> file;
    if (touchFiles) {
        // O_EXCL makes the open fail when anything, even a dangling link, is already at the path.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return posixError(errno, "cannot create the movie file");
        // The identity comes from the open descriptor and before afterCreate runs, so replacing
        // the file at the path does not change what createdFile() reports.
        file = identityOf(fd);
        ::close(fd);
        if (afterCreate) afterCreate(path);
    }
    createdPaths.push_back(path);
    auto writer = std::make_unique<FakeAssetWriter>(script);
    writer->file = file;
    // Moving the unique_ptr below changes the owner, not the object's address, so this pointer
    // fits both the kept and the plain case.
    last = writer.get();
    if (keepWriters) {
        std::shared_ptr<FakeAssetWriter> shared = std::move(writer);
        kept.push_back(shared);
        return std::unique_ptr<AssetWriter>(std::make_unique<KeptWriter>(shared));
    }
    return std::unique_ptr<AssetWriter>(std::move(writer));
}

}  // namespace vt::capture::fake
