#pragma once
// Raw bytes in shared memory (a memfd): a command that answers many megabytes fills one of
// these and the web view hands the same pages to the page's process without a copy. Filled on
// any thread; immutable once it is in an Answer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "result.h"

namespace vt::fw {

class SharedBytes {
public:
    // `size` writable bytes, their pages already in place (so filling them takes no page faults).
    static Result<std::shared_ptr<SharedBytes>> allocate(std::size_t size);
    // Up to `length` bytes of the file from `offset`, copied by the kernel straight into shared
    // memory (never mapped here unless data() is asked for); fewer at the end of the file.
    static Result<std::shared_ptr<SharedBytes>> read_file(const std::filesystem::path& path, std::uint64_t offset,
                                                          std::size_t length);
    // The same from a file the caller has already opened (and checked); `what` names it in the
    // error texts ("Cannot read <what>: ..."). The descriptor stays the caller's.
    static Result<std::shared_ptr<SharedBytes>> read_descriptor(int fd, std::uint64_t offset, std::size_t length,
                                                                std::string_view what);
    ~SharedBytes();
    SharedBytes(const SharedBytes&) = delete;
    SharedBytes& operator=(const SharedBytes&) = delete;

    // The bytes, mapped on first use (any thread); nullptr when they cannot be mapped.
    std::uint8_t* data() { return map(); }
    const std::uint8_t* data() const { return map(); }
    std::size_t size() const { return size_; }
    // Keeps the first `size` bytes only (a read that came up short; not once handed on).
    Result<void> shrink_to(std::size_t size);
    // The memfd (owned here): duplicate it to hand it on.
    int fd() const { return fd_; }

private:
    SharedBytes(int fd, std::size_t size) : fd_(fd), size_(size) {}
    std::uint8_t* map() const;
    int fd_ = -1;
    std::size_t size_ = 0;
    mutable std::once_flag mapped_once_;
    mutable std::uint8_t* data_ = nullptr;
    mutable std::size_t mapped_ = 0;
};

}  // namespace vt::fw
