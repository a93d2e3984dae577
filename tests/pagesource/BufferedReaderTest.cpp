/*
 * Tests CBufferedReader, which reads a file in blocks of kBlockCapacity bytes and hands back one
 * raw line per ReadLine call into a caller buffer, NUL-terminated, with its line feed kept. Each
 * test writes a report into its own TempDir, opens it, then checks the lines, ReadPosition,
 * FileSize and the BlockReads count. The cases cover an empty file, a last line without a line
 * feed, lines cut to the buffer size, lines crossing a block boundary, seeking from the start, the
 * current position or the end, and offsets beyond 4 GiB.
 */
#include "support/TempDir.h"
#include "pagesource/BufferedReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

using pagefeed::CBufferedReader;

namespace {

// The block size of the reader; the boundary and read-count tests build their file sizes from it.
constexpr std::size_t kBlock = CBufferedReader::kBlockCapacity;

// Every raw line of the reader, read with buffers of the given size.
std::vector<std::string> AllLines(CBufferedReader& reader, std::size_t size)
{
    std::vector<std::string> lines;
    std::vector<char> buffer(size);
    // ReadLine returns null at the end. Each piece is copied only up to its first NUL, so these
    // tests avoid embedded NUL bytes.
    while (reader.ReadLine(buffer.data(), size)) {
        lines.emplace_back(buffer.data());
    }
    return lines;
}

// Gives each test a fresh temporary folder for its report files.
class BufferedReaderTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
};

TEST_F(BufferedReaderTest, EmptyFileHasNoLine)
{
    CBufferedReader reader;
    ASSERT_TRUE(reader.Open(dir.write("empty.prn", "").c_str()));
    char buffer[16];
    // An empty file gives null on the very first call, not an empty string.
    EXPECT_EQ(reader.ReadLine(buffer, sizeof buffer), nullptr);
}

TEST_F(BufferedReaderTest, LastLineWithoutLineFeedComesBackAsItIs)
{
    CBufferedReader reader;
    ASSERT_TRUE(reader.Open(dir.write("r.prn", "one\ntwo").c_str()));
    // Each line keeps its line feed; the last one ends at the end of the file without one.
    EXPECT_EQ(AllLines(reader, 64), (std::vector<std::string>{"one\n", "two"}));
}

TEST_F(BufferedReaderTest, OpenFailuresKeepTheSystemError)
{
    CBufferedReader reader;
    // A null path fails before anything is opened. The missing file then leaves a nonzero
    // LastError and the reader closed.
    EXPECT_FALSE(reader.Open(nullptr));
    EXPECT_FALSE(reader.Open(dir.file("missing.prn").c_str()));
    EXPECT_NE(reader.LastError(), 0);
    EXPECT_FALSE(reader.IsOpen());
    // A folder is not a report.
    EXPECT_FALSE(reader.Open(dir.path().c_str()));
}

// Lines of 63 'x' plus a line feed are 64 bytes, so 2 * kBlock bytes hold exactly 2 * kBlock / 64
// of them. Only two block reads are allowed: the end must come from the file size, not from a
// third read that returns zero bytes.
TEST_F(BufferedReaderTest, SizeExactlyAMultipleOfTheBlockFindsTheEndWithoutARead)
{
    std::string bytes;
    while (bytes.size() < 2 * kBlock)
        bytes += std::string(63, 'x') + "\n";
    ASSERT_EQ(bytes.size(), 2 * kBlock);
    CBufferedReader reader;
    ASSERT_TRUE(reader.Open(dir.write("r.prn", bytes).c_str()));
    // A buffer of 100 holds each 64-byte line plus its NUL, so every call returns one whole line.
    EXPECT_EQ(AllLines(reader, 100).size(), 2 * kBlock / 64);
    EXPECT_EQ(reader.BlockReads(), 2u);
}

TEST_F(BufferedReaderTest, LineCrossingABlockBoundaryComesBackWhole)
{
    // The first piece stops 10 bytes short of the block end and has no line feed, so the one line
    // runs 20 bytes into the second block. A buffer of twice the block size holds it whole.
    const std::string first(kBlock - 10, 'a');
    const std::string second = std::string(30, 'b') + "\n";
    CBufferedReader reader;
    ASSERT_TRUE(reader.Open(dir.write("r.prn", first + second).c_str()));
    std::vector<char> buffer(kBlock * 2);
    ASSERT_NE(reader.ReadLine(buffer.data(), buffer.size()), nullptr);
    EXPECT_EQ(std::string(buffer.data()), first + second);
}

TEST_F(BufferedReaderTest, LongLineComesBackInPieces)
{
    CBufferedReader reader;
    ASSERT_TRUE(reader.Open(dir.write("r.prn", "abcdefghij\nk\n").c_str()));
    // A buffer of 5 takes at most 4 bytes plus the NUL, so "abcdefghij\n" comes back as abcd,
    // efgh, then ij with its line feed. The next line starts fresh.
    EXPECT_EQ(AllLines(reader, 5), (std::vector<std::string>{"abcd", "efgh", "ij\n", "k\n"}));
}

TEST_F(BufferedReaderTest, NulBytesAndCarriageReturnsAreCopied)
{
    CBufferedReader reader;
    ASSERT_TRUE(reader.Open(dir.write("r.prn", std::string("a\0b\r\n", 5)).c_str()));
    char buffer[16];
    ASSERT_NE(reader.ReadLine(buffer, sizeof buffer), nullptr);
    // A position of 5 after one line means the NUL did not end the line, and the carriage return
    // stays before the line feed. The comparison uses an explicit length because a C string stops
    // at the NUL.
    EXPECT_EQ(reader.ReadPosition(), 5u);
    EXPECT_EQ(std::string(buffer, 5), std::string("a\0b\r\n", 5));
}

// After a full read, rewinding must give the same lines. BlockReads must stay unchanged, so data
// read before is served again from memory.
TEST_F(BufferedReaderTest, SeekBackReadsTheSameLinesAndStaysInMemory)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += "line " + std::to_string(i) + "\n";
    CBufferedReader reader;
    ASSERT_TRUE(reader.Open(dir.write("r.prn", bytes).c_str()));
    const auto first = AllLines(reader, 64);
    const auto reads = reader.BlockReads();
    // The second argument of Seek is the origin: 0 is the start, 1 the current position and 2 the
    // end. Seek returns the new absolute position.
    EXPECT_EQ(reader.Seek(0, 0), 0u);
    EXPECT_EQ(AllLines(reader, 64), first);
    EXPECT_EQ(reader.BlockReads(), reads);

    EXPECT_EQ(reader.Seek(-7, 2), bytes.size() - 7);
    char buffer[64];
    ASSERT_NE(reader.ReadLine(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "ine 99\n");
    // Reading those 7 bytes left the position at the end, so -3 from the current position gives
    // size - 3.
    EXPECT_EQ(reader.Seek(-3, 1), bytes.size() - 3);
    // A position beyond the end, or before the start, reads as the end.
    reader.Seek(static_cast<std::int64_t>(bytes.size()) + 5, 0);
    EXPECT_EQ(reader.ReadLine(buffer, sizeof buffer), nullptr);
    reader.Seek(-1, 0);
    EXPECT_EQ(reader.ReadLine(buffer, sizeof buffer), nullptr);
}

TEST_F(BufferedReaderTest, TooSmallABufferGivesNoLine)
{
    CBufferedReader reader;
    ASSERT_TRUE(reader.Open(dir.write("r.prn", "abc\n").c_str()));
    char buffer[1];
    // A one-byte buffer has room only for the NUL, so no byte is taken and the position stays at
    // 0.
    EXPECT_EQ(reader.ReadLine(buffer, 1), nullptr);
    EXPECT_EQ(reader.ReadPosition(), 0u);
}

TEST_F(BufferedReaderTest, PositionsBeyondFourGigabytes)
{
    const auto path = dir.file("big.prn");
    // 5 GiB is beyond what a 32-bit offset can hold.
    const std::uint64_t at = 5ull << 30;
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate makes a sparse file of that size, and pwrite puts four bytes right at its end.
        // Where either call fails, the test is skipped.
        const bool made = ::ftruncate(fd, static_cast<off_t>(at)) == 0 && ::pwrite(fd, "END\n", 4, static_cast<off_t>(at)) == 4;
        ::close(fd);
        if (!made)
            GTEST_SKIP() << "no sparse files here";
    }
    CBufferedReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    // FileSize counts the four bytes written past the truncated length.
    EXPECT_EQ(reader.FileSize(), at + 4);
    reader.Seek(static_cast<std::int64_t>(at), 0);
    char buffer[16];
    ASSERT_NE(reader.ReadLine(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "END\n");
    EXPECT_EQ(reader.ReadPosition(), at + 4);
}

} // namespace
