#include "pagesource/BufferedReader.h"

#include "core/ByteCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagefeed {

bool CBufferedReader::CReadBlock::Serves(std::uint64_t p, std::uint64_t fileSize) const
{
    if (start < 0)
        return false;
    const auto s = static_cast<std::uint64_t>(start);
    if (p < s)
        return false;
    // A short block at the end of the file also serves the position just after it,
    // with no bytes there: that is how the end shows.
    return p < s + count || (count < kBlockCapacity && p == s + count && p >= fileSize);
}

CBufferedReader::CBufferedReader()
{
    for (auto& block : m_blocks)
        block.data = std::make_unique<char[]>(kBlockCapacity);
}

CBufferedReader::~CBufferedReader()
{
    Close();
}

bool CBufferedReader::Open(const char* path)
{
    Reset();
    if (!path)
        return false;
    // Non-blocking so that a FIFO named by mistake cannot hang the open.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_lastError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    m_lastError = 0;
    m_fd = fd;
    m_fileName = path;
    m_fileSize = static_cast<std::uint64_t>(st.st_size);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

void CBufferedReader::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void CBufferedReader::Reset()
{
    Close();
    m_fileName.clear();
    m_lastError = 0;
    m_fileSize = 0;
    m_readPos = 0;
    for (auto& block : m_blocks) {
        block.start = -1;
        block.count = 0;
    }
    m_current = 0;
}

std::uint64_t CBufferedReader::Seek(std::int64_t offset, int origin)
{
    std::uint64_t base = 0;
    if (origin == 1)
        base = m_readPos;
    else if (origin == 2)
        base = m_fileSize;
    // Unsigned arithmetic: a position before the start wraps beyond the end and reads as the end.
    m_readPos = base + static_cast<std::uint64_t>(offset);
    return m_readPos;
}

bool CBufferedReader::BytesAt(std::uint64_t p, const char*& data, std::size_t& available)
{
    int use = -1;
    if (m_blocks[m_current].Serves(p, m_fileSize))
        use = m_current;
    else if (m_blocks[1 - m_current].Serves(p, m_fileSize))
        use = 1 - m_current;
    else {
        if (p >= m_fileSize || m_fd < 0)
            return false;
        CReadBlock& block = m_blocks[1 - m_current];
        ssize_t got;
        do {
            // Never past the size taken at open, so that positions stay within the report.
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockCapacity, m_fileSize - p));
            got = ::pread(m_fd, block.data.get(), want, static_cast<off_t>(p));
        } while (got < 0 && errno == EINTR);
        ++m_blockReads;
        if (got < 0) {
            m_lastError = errno;
            return false;
        }
        block.start = static_cast<std::int64_t>(p);
        block.count = static_cast<std::uint32_t>(got);
        use = 1 - m_current;
    }
    m_current = use;
    const CReadBlock& block = m_blocks[use];
    const std::uint64_t offset = p - static_cast<std::uint64_t>(block.start);
    data = block.data.get() + offset;
    available = block.count - static_cast<std::size_t>(offset);
    return true;
}

char* CBufferedReader::ReadLine(char* dst, std::size_t size)
{
    if (!dst || size < 2)
        return nullptr;
    std::size_t total = 0;
    for (;;) {
        const char* data = nullptr;
        std::size_t available = 0;
        if (!BytesAt(m_readPos, data, available) || available == 0)
            return total ? dst : nullptr; // at the end, the part read so far is the line
        const std::size_t limit = std::min(available, size - 1 - total);
        const std::size_t at = tarnwick::bytes::Find(data, limit, '\n');
        const bool lf = at < limit;
        const std::size_t n = lf ? at + 1 : limit;
        tarnwick::bytes::Copy(dst + total, data, n);
        total += n;
        m_readPos += n;
        dst[total] = '\0';
        if (lf || total == size - 1)
            return dst;
        // The block ended first: go on in the next one.
    }
}

int CBufferedReader::SkipLine()
{
    int first = -1;
    for (;;) {
        const char* data = nullptr;
        std::size_t available = 0;
        if (!BytesAt(m_readPos, data, available) || available == 0)
            return first;
        if (first < 0)
            first = static_cast<unsigned char>(data[0]);
        const std::size_t at = tarnwick::bytes::Find(data, available, '\n');
        if (at < available) {
            m_readPos += at + 1;
            return first;
        }
        m_readPos += available;
    }
}

} // namespace pagefeed
