/*
 * Holds bytes in an anonymous memory file, so they can be reached through a descriptor as well as
 * a mapping. allocate maps the memory straight away for the caller to fill, while the file readers
 * let the kernel copy the content in and leave mapping to the first call of map. The object owns
 * the descriptor and the mapping and releases both at its end.
 */
#include "vt/fw/shared_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace vt::fw {

namespace {
// Call it right after the failure, as any later system call may overwrite errno.
std::string why() { return std::strerror(errno); }
}  // namespace

namespace {

Result<int> sized_memfd(std::size_t size) {
    // MFD_CLOEXEC closes the descriptor on exec, so it does not leak into a program started from
    // here.
    int fd = memfd_create("vt-bytes", MFD_CLOEXEC);
    if (fd < 0) return err("Cannot create shared memory: " + why());
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        // Taken before close, which may change errno.
        std::string e = why();
        ::close(fd);
        return err("Cannot size shared memory of " + std::to_string(size) + " bytes: " + e);
    }
    return fd;
}

}  // namespace

Result<std::shared_ptr<SharedBytes>> SharedBytes::allocate(std::size_t size) {
    auto fd = sized_memfd(size);
    if (!fd) return err(fd.error());
    // From here on the object closes the descriptor, also on the error return below.
    std::shared_ptr<SharedBytes> shared(new SharedBytes(*fd, size));
    if (size > 0 && !shared->map()) return err("Cannot map shared memory: " + why());
    return shared;
}

std::uint8_t* SharedBytes::map() const {
    // Concurrent callers share one mapping. A failed attempt is not repeated: later calls return
    // null as well.
    std::call_once(mapped_once_, [this] {
        // mmap refuses a length of zero, so empty memory has no mapping.
        if (size_ == 0) return;
        // Populated in one go: faulting the pages in one by one costs far more than a copy.
        void* m = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, 0);
        if (m == MAP_FAILED) return;
        data_ = static_cast<std::uint8_t*>(m);
        // Kept apart from size_, which shrink_to may lower later, because munmap needs the length
        // that was mapped.
        mapped_ = size_;
    });
    return data_;
}

Result<std::shared_ptr<SharedBytes>> SharedBytes::read_file(const std::filesystem::path& path, std::uint64_t offset,
                                                            std::size_t length) {
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return err("Cannot open " + path.string() + ": " + why());
    // Closes the file on every way out; read_descriptor leaves its descriptor to the caller.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    return read_descriptor(in, offset, length, path.string());
}

Result<std::shared_ptr<SharedBytes>> SharedBytes::read_descriptor(int in, std::uint64_t offset, std::size_t length,
                                                                  std::string_view what) {
    auto failed = [&] { return err("Cannot read " + std::string(what) + ": " + why()); };
    struct stat st {};
    if (fstat(in, &st) != 0) return failed();
    auto file_size = static_cast<std::uint64_t>(st.st_size);
    // A file of 100 bytes read from offset 90 with length 50 gives 10; from offset 100 on it gives
    // 0. Testing the offset first keeps the unsigned subtraction from wrapping around.
    std::size_t wanted =
        offset >= file_size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(length, file_size - offset));
    auto fd = sized_memfd(wanted);
    if (!fd) return err(fd.error());
    std::shared_ptr<SharedBytes> shared(new SharedBytes(*fd, wanted));
    // The kernel copies from the file's cache into the shared pages: no mapping, no page faults.
    auto from = static_cast<off_t>(offset);
    std::size_t done = 0;
    while (done < wanted) {
        // May copy less than asked, hence the loop. It advances from and leaves the input's own
        // file position alone.
        ssize_t n = ::sendfile(*fd, in, &from, wanted - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed();
        if (n == 0) break;  // the file became shorter meanwhile
        done += static_cast<std::size_t>(n);
    }
    // If 10 bytes were wanted and the file ended after 6, the size drops to 6, so no zero bytes
    // pass for content.
    if (done < wanted) {
        if (auto r = shared->shrink_to(done); !r) return err(r.error());
    }
    return shared;
}

SharedBytes::~SharedBytes() {
    if (data_) munmap(data_, mapped_);
    if (fd_ >= 0) ::close(fd_);
}

// A mapping made earlier keeps its length, so after this nothing may be read through it past the
// new size.
Result<void> SharedBytes::shrink_to(std::size_t size) {
    if (size > size_) return err("Shared memory cannot grow");
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return err("Cannot shrink shared memory: " + why());
    size_ = size;
    return {};
}

}  // namespace vt::fw
