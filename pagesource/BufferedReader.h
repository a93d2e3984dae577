#pragma once
// Reads one report file forward, line by line, from any 64-bit byte position.
// The last two blocks read stay in memory, so moving back into them reads nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pagefeed {

class CBufferedReader {
public:
    // Large enough that a page read right after the index scanned it is still
    // held (a page of a few hundred lines), and that reading a report costs few
    // system calls; two blocks stay small beside the rest of a reader's memory.
    static constexpr std::uint32_t kBlockCapacity = 65536;

    CBufferedReader();
    virtual ~CBufferedReader();
    CBufferedReader(const CBufferedReader&) = delete;
    CBufferedReader& operator=(const CBufferedReader&) = delete;

    // Opens a regular file read-only; false (with the system error kept) otherwise.
    bool Open(const char* path);
    void Close();
    void Reset();

    // Moves only the logical read position: origin 0 from the start, 1 from the
    // current position, 2 from the file size. Returns the new position.
    std::uint64_t Seek(std::int64_t offset, int origin);

    // Copies the next raw line (up to and including its line feed, at most size - 1
    // bytes) into dst and NUL-terminates it. Null at the end of the file or on a
    // read failure; the read position is then unchanged.
    char* ReadLine(char* dst, std::size_t size);

    // Moves the read position past the next line feed (or to the end of the
    // file), copying nothing. Returns the first byte passed over, or -1 when
    // there was none.
    int SkipLine();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& FileName() const { return m_fileName; }
    int LastError() const { return m_lastError; }
    std::uint64_t FileSize() const { return m_fileSize; }
    std::uint64_t ReadPosition() const { return m_readPos; }
    // Number of block reads from the file so far (for checking the block cache).
    std::uint64_t BlockReads() const { return m_blockReads; }

private:
    struct CReadBlock {
        std::unique_ptr<char[]> data;
        std::int64_t start = -1; // -1: empty
        std::uint32_t count = 0;
        bool Serves(std::uint64_t p, std::uint64_t fileSize) const;
    };

    // The bytes available at position p, or false when there are none to be had.
    bool BytesAt(std::uint64_t p, const char*& data, std::size_t& available);

    int m_fd = -1;
    std::string m_fileName;
    int m_lastError = 0;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_readPos = 0;
    std::uint64_t m_blockReads = 0;
    CReadBlock m_blocks[2];
    int m_current = 0;
};

} // namespace pagefeed
