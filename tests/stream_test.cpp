// The buffered streams every backend shares, over the fake's in-memory files.
#include "platform/platform.h"

#include "support/fake_platform.h"

#include <gtest/gtest.h>

using platform::OpenMode;

namespace {

// Byte i is the low 8 bits of i * 7, so every offset holds a value the tests can predict.
// Neighbouring bytes differ. For example, byte 20000 is 140000 mod 256 = 224, and byte 6 is 42.
std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7);
    }
    return bytes;
}

} // namespace

// 30000 bytes puts offsets 5 and 20000 far apart, so each seek between them forces the stream to
// refill its buffer from another part of the file.
TEST(Stream, ReadsWritesAndSeeksAcrossBufferWindows) {
    fake::files["f"].bytes = counting(30000);
    platform::Stream *s = platform::open("f", OpenMode::update);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(platform::seek(s, 20000));
    EXPECT_EQ(fake::read_byte(s), static_cast<uint8_t>(20000 * 7));
    ASSERT_TRUE(platform::seek(s, 5));
    EXPECT_TRUE(fake::write_byte(s, 0xAA));
    // The one-byte write at 5 leaves the position at 6. The next read must give the file's own
    // byte 6 (42), not a byte from the write.
    EXPECT_EQ(fake::read_byte(s), static_cast<uint8_t>(6 * 7)); // reads on after a write
    ASSERT_TRUE(platform::seek(s, 5));
    EXPECT_EQ(fake::read_byte(s), 0xAA); // reads its own buffered write
    // A block write across the buffer's end, then far away and back.
    std::vector<uint8_t> block(10000, 0x55);
    platform::seek(s, 8000);
    // The block covers offsets 8000 to 17999 and starts away from the buffered write at 5, so it
    // must reach the file alongside that write.
    EXPECT_EQ(platform::write(s, block.data(), 10000), 10000u);
    // 29999 is the last byte. The next read hits end_of_file because the block ended at 18000 and
    // did not grow the file.
    platform::seek(s, 29999);
    EXPECT_EQ(fake::read_byte(s), static_cast<uint8_t>(29999 * 7));
    EXPECT_EQ(fake::read_byte(s), platform::end_of_file);
    uint8_t back[3];
    // Three bytes from 17999 straddle the block's last byte and the untouched byte 18000, which
    // checks both sides of the written range.
    platform::seek(s, 17999);
    EXPECT_EQ(platform::read(s, back, 3), 3u);
    EXPECT_EQ(back[0], 0x55);
    EXPECT_EQ(back[1], static_cast<uint8_t>(18000 * 7));
    // Close must put every buffered write into the fake's file, which the last check compares byte
    // for byte.
    EXPECT_TRUE(platform::close(s));

    std::vector<uint8_t> expected = counting(30000);
    expected[5] = 0xAA;
    std::fill(expected.begin() + 8000, expected.begin() + 18000, 0x55);
    EXPECT_EQ(fake::files["f"].bytes, expected);
}

TEST(Stream, ModesAndMissingFiles) {
    // Read and update opens need an existing file; only write creates one.
    EXPECT_EQ(platform::open("missing", OpenMode::read), nullptr);
    EXPECT_EQ(platform::open("missing", OpenMode::update), nullptr);
    platform::Stream *w = platform::open("new", OpenMode::write);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(platform::write(w, "abc", 3), 3u);
    uint32_t size = 0;
    EXPECT_TRUE(platform::size(w, &size));
    EXPECT_EQ(size, 3u); // buffered bytes count
    // The position is 3, the end of what was written, so there is nothing to read.
    EXPECT_EQ(fake::read_byte(w), platform::end_of_file);
    EXPECT_TRUE(platform::close(w));
    platform::Stream *r = platform::open("new", OpenMode::read);
    ASSERT_NE(r, nullptr);
    // A stream opened for reading takes no bytes.
    EXPECT_FALSE(fake::write_byte(r, 1));
    EXPECT_EQ(fake::read_byte(r), 'a');
    EXPECT_TRUE(platform::close(r));
    EXPECT_EQ(fake::files["new"].bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));
    // Every handle open gave out has been released by close.
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST(Stream, AFailedWriteSticksAndIsNeverWrittenAgain) {
    fake::files["f"].bytes = counting(100);
    platform::Stream *s = platform::open("f", OpenMode::update);
    ASSERT_TRUE(platform::seek(s, 10));
    EXPECT_EQ(platform::write(s, "xyz", 3), 3u); // buffered
    const long writes_before = fake::raw_writes;
    // failing_write counts raw writes from 0, so the current count makes the very next raw write
    // fail. That write is commit's flush of "xyz".
    fake::failing_write = writes_before;
    EXPECT_FALSE(platform::commit(s));
    EXPECT_EQ(platform::stream_error(s).failed, platform::Failed::write);
    EXPECT_EQ(platform::stream_error(s).reason, fake::io_error);
    EXPECT_EQ(platform::write(s, "a", 1), 0u) << "a failed stream takes no more bytes";
    EXPECT_FALSE(platform::commit(s));
    platform::StreamError error = {};
    EXPECT_FALSE(platform::close(s, &error));
    EXPECT_EQ(error.failed, platform::Failed::write) << "the first failure is kept";
    // Only the one failed raw write happened: neither the second commit nor close tried the block
    // again.
    EXPECT_EQ(fake::raw_writes, writes_before + 1) << "the failed block was written again";
    // The fake's failing raw_write returns before touching the bytes, so the file keeps its first
    // content.
    EXPECT_EQ(fake::files["f"].bytes, counting(100));
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST(Stream, AFailedReadGivesNoBytesFromThenOn) {
    fake::files["f"].bytes = counting(30000);
    platform::Stream *s = platform::open("f", OpenMode::read);
    uint8_t bytes[3] = {};
    EXPECT_EQ(platform::read(s, bytes, 3), 3u);
    ASSERT_TRUE(platform::seek(s, 20000)); // outside the buffered window
    // Offset 20000 is outside the buffer, so this read needs a raw read, and it is the one set to
    // fail.
    fake::failing_read = fake::raw_reads;
    EXPECT_EQ(platform::read(s, bytes, 3), 0u);
    EXPECT_EQ(platform::stream_error(s).failed, platform::Failed::read);
    // The next raw read would work: the stream still gives nothing, even where it had
    // bytes in its buffer before.
    EXPECT_EQ(fake::read_byte(s), platform::end_of_file);
    // Seeking also fails once a read has failed.
    EXPECT_FALSE(platform::seek(s, 0));
    EXPECT_EQ(platform::read(s, bytes, 3), 0u);
    // Close reports the earlier failure, yet the handle is still released.
    EXPECT_FALSE(platform::close(s));
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST(Stream, CommitPutsTheBufferedBytesOnTheDiskFirst) {
    // Cleared so the log holds only this stream's steps.
    fake::file_log.clear();
    platform::Stream *s = platform::open("f", OpenMode::write);
    EXPECT_EQ(platform::write(s, "abc", 3), 3u);
    EXPECT_TRUE(platform::commit(s));
    // The buffered write reaches the file before the commit does.
    EXPECT_EQ(fake::file_log, (std::vector<std::string>{"write f", "commit f"}));
    fake::fail_commit = true;
    EXPECT_FALSE(platform::commit(s));
    EXPECT_EQ(platform::stream_error(s).failed, platform::Failed::flush);
    EXPECT_FALSE(platform::close(s));
}

TEST(Stream, FilesRenameOnlyOntoFreeNames) {
    fake::files["a"].bytes = {1};
    fake::files["b"].bytes = {2};
    // raw_rename refuses a target name that already exists, and "a" stays where it was.
    EXPECT_FALSE(platform::rename_file("a", "b"));
    EXPECT_TRUE(platform::rename_file("a", "c"));
    EXPECT_TRUE(platform::file_exists("c"));
    EXPECT_FALSE(platform::file_exists("a"));
    EXPECT_TRUE(platform::remove_file("c"));
    // Nothing named "c" is left to erase, so the second remove fails.
    EXPECT_FALSE(platform::remove_file("c"));
}
