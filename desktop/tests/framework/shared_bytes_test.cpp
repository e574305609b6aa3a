/*
 * Reads ranges of a small temporary file into shared memory and compares both the bytes and the
 * size behind the descriptor, then fills allocated memory by hand, shrinks it and passes it on as
 * an answer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "vt/fw/answer.h"
#include "vt/fw/shared_bytes.h"

namespace {

std::filesystem::path file_of(const std::string& text) {
    // The process id keeps simultaneous test runs apart, but two calls within one process name the
    // same file.
    auto p = std::filesystem::temp_directory_path() / ("vt-shared-" + std::to_string(::getpid()) + ".bin");
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

std::string text_of(const vt::fw::SharedBytes& s) {
    return s.size() ? std::string(reinterpret_cast<const char*>(s.data()), s.size()) : std::string();
}

}  // namespace

TEST(SharedBytes, ReadsTheAskedRangeOfAFileAndStopsAtItsEnd) {
    auto file = file_of("0123456789");
    struct Case {
        std::uint64_t offset;
        std::size_t length;
        std::string expected;
    };
    // Length 100 at offset 7 is cut to the 3 bytes left. An offset at the end (10) or past it (50)
    // gives an empty success, not an error.
    for (const Case& c : {Case{0, 10, "0123456789"}, Case{3, 4, "3456"}, Case{7, 100, "789"}, Case{10, 5, ""},
                          Case{50, 5, ""}, Case{0, 0, ""}}) {
        auto s = vt::fw::SharedBytes::read_file(file, c.offset, c.length);
        ASSERT_TRUE(s.ok()) << s.error();
        EXPECT_EQ(text_of(*s.value()), c.expected) << "offset " << c.offset << " length " << c.length;
        // The memory the page's process reads holds exactly these bytes, no more.
        EXPECT_EQ(static_cast<std::size_t>(lseek(s.value()->fd(), 0, SEEK_END)), c.expected.size());
    }
    std::filesystem::remove(file);
    auto missing = vt::fw::SharedBytes::read_file(file, 0, 4);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("Cannot open"), std::string::npos) << missing.error();
}

TEST(SharedBytes, AllocatedMemoryIsWritableAndAnswersAsRawBytes) {
    auto s = vt::fw::SharedBytes::allocate(5);
    ASSERT_TRUE(s.ok()) << s.error();
    std::memcpy(s.value()->data(), "hello", 5);
    ASSERT_TRUE(s.value()->shrink_to(4).ok());
    // The size is 4 after the first shrink, so 6 would be growth and is refused without disturbing
    // the four bytes kept.
    EXPECT_FALSE(s.value()->shrink_to(6).ok());
    auto answer = vt::fw::Answer::shared_bytes(std::shared_ptr<const vt::fw::SharedBytes>(s.value()));
    EXPECT_EQ(answer.kind, vt::fw::Answer::Kind::Bytes);
    auto view = answer.raw_bytes();
    EXPECT_EQ(std::string(view.begin(), view.end()), "hell");
}
