// The read handle behaves like a binary stream on the game image.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "image/read_handle.h"
#include "program_runner.h"

namespace {

using testing_support::Device;
using testing_support::kNoDevices;
using testing_support::ScratchDir;

TEST(ReadHandle, ReadsBytesAndWordsThenMinusOneAtTheEnd)
{
    ScratchDir dir;
    dir.write("f", std::string("\x34\x12\xff\xff\x07", 5));
    ReadHandle handle;
    ASSERT_TRUE(handle.open(dir.file("f")));
    EXPECT_EQ(handle.size(), 5);
    EXPECT_EQ(handle.read_word(), 0x1234);
    EXPECT_EQ(handle.read_word(), 65535);  // words are unsigned
    // A word whose second byte is missing is its first byte minus 256, and
    // a read at the end leaves the position where it was.
    EXPECT_EQ(handle.read_word(), 7 - 256);
    EXPECT_EQ(handle.tell(), 5);
    EXPECT_EQ(handle.read_word(), -257);
    EXPECT_EQ(handle.read_byte(), -1);
    EXPECT_EQ(handle.tell(), 5);
}

TEST(ReadHandle, PositionsAnywhereButBeforeTheStart)
{
    ScratchDir dir;
    dir.write("f", "abc");
    ReadHandle handle;
    ASSERT_TRUE(handle.open(dir.file("f")));
    EXPECT_FALSE(handle.seek(-1));
    ASSERT_TRUE(handle.seek(1000));
    EXPECT_EQ(handle.read_byte(), -1);
    EXPECT_EQ(handle.tell(), 1000);  // reading beyond the end moves nothing
    ASSERT_TRUE(handle.seek(2));
    EXPECT_EQ(handle.read_byte(), 'c');
    ASSERT_TRUE(handle.seek(0));
    EXPECT_EQ(handle.read_byte(), 'a');
}

TEST(ReadHandle, TwoHandlesOnOneFileKeepTheirOwnPositions)
{
    ScratchDir dir;
    std::string bytes;
    for (int k = 0; k < 600000; ++k) bytes += static_cast<char>(k % 251);
    dir.write("f", bytes);
    ReadHandle one, two;
    ASSERT_TRUE(one.open(dir.file("f")));
    ASSERT_TRUE(two.open(dir.file("f")));
    ASSERT_TRUE(two.seek(300000));
    // Read both across the ends of their buffered blocks, in step.
    for (int k = 0; k < 300000; ++k) {
        ASSERT_EQ(one.read_byte(), k % 251) << k;
        ASSERT_EQ(two.read_byte(), (k + 300000) % 251) << k;
    }
    EXPECT_EQ(one.tell(), 300000);
    EXPECT_EQ(two.tell(), 600000);
}

TEST(ReadHandle, PeekShowsTheBufferedBytesFromThePosition)
{
    ScratchDir dir;
    dir.write("f", std::string(700000, 'x') + "end");
    ReadHandle handle;
    ASSERT_TRUE(handle.open(dir.file("f")));
    std::size_t total = 0;
    for (;;) {
        std::size_t count;
        const unsigned char* bytes = handle.peek(count);
        if (count == 0) break;
        EXPECT_EQ(bytes[0], total < 700000 ? 'x' : 'e');
        total += count;
        handle.advance(count);
    }
    EXPECT_EQ(total, 700003u);
    EXPECT_EQ(handle.tell(), 700003);
}

TEST(ReadHandle, KnowsWhenAReadMetTheEnd)
{
    ScratchDir dir;
    dir.write("f", "ab");
    ReadHandle handle;
    ASSERT_TRUE(handle.open(dir.file("f")));
    EXPECT_EQ(handle.read_word(), 'a' + 256 * 'b');
    EXPECT_FALSE(handle.met_end());  // the last byte is no end
    EXPECT_EQ(handle.read_byte(), -1);
    EXPECT_TRUE(handle.met_end());
    ASSERT_TRUE(handle.seek(0));  // positioning starts afresh
    EXPECT_FALSE(handle.met_end());
    std::size_t count;
    handle.peek(count);
    handle.advance(count);
    handle.peek(count);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(handle.met_end());
    EXPECT_FALSE(handle.read_failed());
}

TEST(ReadHandle, AFailedReadIsNoEnd)
{
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    ReadHandle handle;
    ASSERT_TRUE(handle.open(dir.file("folder")));
    EXPECT_EQ(handle.read_byte(), -1);
    EXPECT_EQ(handle.read_byte(), -1);  // reads on as if the file ended
    EXPECT_TRUE(handle.read_failed());
    EXPECT_EQ(handle.read_error(), EISDIR);
    EXPECT_FALSE(handle.met_end());
}

// The end of a file that is found by reading rather than by its size (a
// device, a file cut short after it was opened), at a block boundary or
// inside a block, is the end: -1, never a byte left from an earlier block.
// A MiB is a whole number of blocks of any size the build may choose.
TEST(ReadHandle, AnEndFoundByReadingLeavesNoStaleByte)
{
    constexpr std::int64_t kMiB = 1 << 20;
    const struct {
        const char* shows;
        std::int64_t cut_to;  // -1: read a null device instead
        std::int64_t at;      // where to read after the cut
        int expected_word;
    } cases[] = {
        {"a null device, at its start", -1, 0, -257},
        {"a file cut at a block boundary", kMiB, kMiB, -257},
        {"a file cut inside a block", kMiB + 10, kMiB + 10, -257},
        {"a word across the new end", kMiB, kMiB - 1, 'a' - 256},
        {"a file cut to nothing, a block on", 0, kMiB, -257},
    };
    bool without_device = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        const std::string path = dir.file(c.cut_to >= 0 ? "f" : "null");
        if (c.cut_to >= 0) {
            dir.write("f", std::string(3 * kMiB, 'a'));
        } else if (!dir.make_device("null", Device::null)) {
            without_device = true;
            continue;
        }
        ReadHandle handle;
        ASSERT_TRUE(handle.open(path));
        if (c.cut_to >= 0) {
            // A block of the old file read before the cut.
            ASSERT_EQ(handle.read_byte(), 'a');
            std::filesystem::resize_file(path, static_cast<std::uintmax_t>(c.cut_to));
        }
        ASSERT_TRUE(handle.seek(c.at));
        EXPECT_EQ(handle.read_word(), c.expected_word);
        EXPECT_EQ(handle.read_byte(), -1);
        std::size_t count = 1;
        handle.peek(count);
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(handle.met_end());
        EXPECT_FALSE(handle.read_failed());
    }
    if (without_device) GTEST_SKIP() << "the null device's row: " << kNoDevices;
}

// A read that ends before the position it was for (a file cut short after
// it was opened) has already filled the buffer with the bytes it did read:
// a later read back inside the block held before reads the file again,
// never those bytes as if they were the old block's.
TEST(ReadHandle, AShortReadLeavesNoByteOfAnotherBlock)
{
    constexpr std::int64_t kMiB = 1 << 20;
    const struct {
        const char* shows;
        std::int64_t cut_to;  // inside a block after the first
        std::int64_t past;    // read after the cut, beyond the new end
        std::int64_t back;    // then read here, in the first block, where
                              // the short read put its bytes in the buffer
    } cases[] = {
        {"back at the first byte", kMiB + 10, kMiB + 100, 0},
        {"back at the last byte the short read gave", kMiB + 10, kMiB + 100, 9},
        {"a read just at the new end", kMiB + 1, kMiB + 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        ScratchDir dir;
        const std::string path = dir.file("f");
        // Bytes that tell the first MiB from the rest.
        dir.write("f", std::string(kMiB, 'a') + std::string(2 * kMiB, 'b'));
        ReadHandle handle;
        ASSERT_TRUE(handle.open(path));
        ASSERT_EQ(handle.read_byte(), 'a');
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(c.cut_to));
        ASSERT_TRUE(handle.seek(c.past));
        EXPECT_EQ(handle.read_byte(), -1);
        EXPECT_TRUE(handle.met_end());
        ASSERT_TRUE(handle.seek(c.back));
        EXPECT_EQ(handle.read_byte(), 'a');
        EXPECT_EQ(handle.tell(), c.back + 1);
        EXPECT_FALSE(handle.read_failed());
    }
}

TEST(ReadHandle, OpeningAMissingFileFails)
{
    ScratchDir dir;
    ReadHandle handle;
    EXPECT_FALSE(handle.open(dir.file("nothere")));
}

}  // namespace
