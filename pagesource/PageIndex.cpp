#include "pagesource/PageIndex.h"

#include "pagesource/LibraryStrings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagefeed {

namespace {

constexpr std::uint16_t kFlagComplete = 1;
constexpr std::uint16_t kFlagIgnoreControl = 2;
constexpr std::uint16_t kFlagIgnoreFormFeeds = 4;
constexpr std::uint16_t kFlagWide = 8;

void Put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put64(unsigned char* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint16_t Get16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const unsigned char* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t Get64(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t PageLength(const GRIndex& r)
{
    return r.end == 0 ? 0 : r.end - r.start;
}

void Encode(const GRIndex& r, bool wide, unsigned char* p)
{
    const std::uint64_t length = PageLength(r);
    if (wide) {
        Put64(p, r.start);
        Put32(p + 8, static_cast<std::uint32_t>(length));
        Put16(p + 12, r.lines);
    } else {
        Put32(p, static_cast<std::uint32_t>(r.start));
        Put16(p + 4, static_cast<std::uint16_t>(length));
        Put16(p + 6, r.lines);
    }
}

GRIndex Decode(const unsigned char* p, bool wide)
{
    GRIndex r;
    std::uint64_t length;
    if (wide) {
        r.start = Get64(p);
        length = Get32(p + 8);
        r.lines = Get16(p + 12);
    } else {
        r.start = Get32(p);
        length = Get16(p + 4);
        r.lines = Get16(p + 6);
    }
    r.end = length == 0 ? 0 : r.start + length;
    return r;
}

// A narrow record cannot hold this page: its start or length needs more bits.
bool NeedsWide(const GRIndex& r)
{
    return r.start > 0xFFFFFFFFu || PageLength(r) > 0xFFFFu;
}

bool PreadAll(int fd, void* buffer, std::size_t size, std::uint64_t offset)
{
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// 0 on success, else the error (ENOSPC for a short write).
int PwriteAll(int fd, const void* buffer, std::size_t size, std::uint64_t offset)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        if (put == 0)
            return ENOSPC;
        p += put;
        size -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
    return 0;
}

bool IsDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// A private file for the index blocks of a report that has no index file name:
// unnamed, so it vanishes with the descriptor.
int OpenAnonymousFile()
{
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC | O_EXCL, 0600);
    if (fd >= 0)
        return fd;
#endif
    std::string pattern = std::string(dir) + "/pgfXXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return fd;
}

} // namespace

void UpdateEstimate(IndexOwnerState& owner)
{
    if (owner.indexAllBuilt) {
        owner.estimatedPages = owner.pagesIndexed;
    } else if (owner.pagesIndexed == 0 || owner.lastIndexedEnd == 0) {
        owner.estimatedPages = 1;
    } else {
        const double estimate = static_cast<double>(owner.reportSize) /
                                    static_cast<double>(owner.lastIndexedEnd) * owner.pagesIndexed + 1.0;
        owner.estimatedPages = estimate >= double(INT_MAX) ? INT_MAX : std::max(2, static_cast<int>(estimate));
    }
}

CPageIndex::CPageIndex(IndexOwnerState& owner)
    : m_owner(owner)
    , m_io(std::size_t(kBlockRecords) * kWideRecordSize)
{
    Reset(true);
}

CPageIndex::~CPageIndex()
{
    Clear(true);
}

void CPageIndex::CloseFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CPageIndex::OpenExisting()
{
    if (m_fd >= 0)
        return true;
    if (m_fileName.empty())
        return false;
    m_fd = ::open(m_fileName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    return m_fd >= 0;
}

bool CPageIndex::EnsureFileForWrite()
{
    if (m_fd >= 0)
        return true;
    if (m_fileName.empty()) {
        m_fd = OpenAnonymousFile();
    } else {
        // A fresh start: whatever the file held before is no longer this index.
        m_fd = ::open(m_fileName.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0 && errno == ENOENT)
            m_fd = ::open(m_fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    return m_fd >= 0;
}

bool CPageIndex::ReadRecords(int block, int count, bool wide, GRIndex* out)
{
    const int size = wide ? kWideRecordSize : kNarrowRecordSize;
    const std::uint64_t offset = std::uint64_t(block) * kBlockRecords * size;
    if (count <= 0)
        return true;
    if (!PreadAll(m_fd, m_io.data(), std::size_t(count) * size, offset))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = Decode(m_io.data() + std::size_t(i) * size, wide);
    return true;
}

bool CPageIndex::WriteRecords(int block, int count, bool wide, const GRIndex* records)
{
    const int size = wide ? kWideRecordSize : kNarrowRecordSize;
    for (int i = 0; i < count; ++i)
        Encode(records[i], wide, m_io.data() + std::size_t(i) * size);
    const std::uint64_t offset = std::uint64_t(block) * kBlockRecords * size;
    const int error = PwriteAll(m_fd, m_io.data(), std::size_t(count) * size, offset);
    if (error != 0) {
        errno = error;
        return false;
    }
    return true;
}

bool CPageIndex::WriteHeader()
{
    unsigned char header[kHeaderSize];
    Put32(header, static_cast<std::uint32_t>(m_slotCount));
    Put16(header + 4, static_cast<std::uint16_t>(static_cast<std::int16_t>(m_owner.pagesIndexed - m_slotCount + 1)));
    std::uint16_t flags = 0;
    if (m_owner.indexAllBuilt)
        flags |= kFlagComplete;
    if (m_owner.ignoreControl)
        flags |= kFlagIgnoreControl;
    if (m_owner.ignoreFormFeeds)
        flags |= kFlagIgnoreFormFeeds;
    if (m_owner.wideRecords)
        flags |= kFlagWide;
    flags = static_cast<std::uint16_t>(flags | ((static_cast<std::uint16_t>(m_owner.leadCount) & 0x0FFF) << 4));
    Put16(header + 6, flags);
    const int error = PwriteAll(m_fd, header, sizeof header, 0);
    if (error != 0) {
        errno = error;
        return false;
    }
    return true;
}

// Rewrites the narrow blocks already in the file as wide ones, from the last block
// down, so that no block is overwritten before it has been read.
bool CPageIndex::ConvertFileToWide()
{
    std::array<GRIndex, kBlockRecords> buffer{};
    if (m_recordsInFile > 0) {
        const int lastInFile = (m_recordsInFile - 1) / kBlockRecords;
        for (int block = lastInFile; block >= 0; --block) {
            const int count = std::min(kBlockRecords, m_recordsInFile - block * kBlockRecords);
            if (!ReadRecords(block, count, false, buffer.data()))
                return false;
            if (block == 0)
                buffer[0] = GRIndex{}; // the header's place
            if (!WriteRecords(block, count, true, buffer.data()))
                return false;
        }
    }
    m_owner.wideRecords = true;
    return true;
}

void CPageIndex::ReportWriteFailure()
{
    if (!m_owner.batchMode)
        ShowLibraryMessage(IDS_DISK_FULL, std::string(LibraryString(IDS_DISK_FULL)));
}

bool CPageIndex::WriteBlock(int block)
{
    if (!EnsureFileForWrite()) {
        // No file can be made to hold the block: as with a full disk.
        ReportWriteFailure();
        return false;
    }
    const int count = std::min(kBlockRecords, m_slotCount - block * kBlockRecords);
    if (count <= 0)
        return true;

    if (block == 0 && !m_owner.widthFixed && !m_widthDecided) {
        std::uint64_t longest = 0;
        for (int i = 0; i < count; ++i)
            longest = std::max(longest, PageLength(m_records[i]));
        m_owner.wideRecords = longest > 0xFFFF;
    }
    // Narrow records keep only 16 bits of a page's length: a longer page in any
    // block switches the whole file to wide records rather than storing a wrong end.
    if (!m_owner.wideRecords &&
        std::any_of(m_records.begin(), m_records.begin() + count, [](const GRIndex& r) { return NeedsWide(r); })) {
        if (!ConvertFileToWide()) {
            if (IsDiskFull(errno)) {
                ReportWriteFailure();
                return false;
            }
            return true;
        }
    }
    m_widthDecided = true;

    GRIndex slot0 = m_records[0];
    if (block == 0)
        m_records[0] = GRIndex{}; // slot 0 is never a page; its place holds the header
    const bool written = WriteRecords(block, count, m_owner.wideRecords, m_records.data()) && WriteHeader();
    m_records[0] = slot0;
    if (!written) {
        if (IsDiskFull(errno)) {
            ReportWriteFailure();
            return false;
        }
    }
    return true;
}

bool CPageIndex::RecordsFit(int block, int count) const
{
    // Pages of this block that the index claims to know.
    const int first = std::max(1, block * kBlockRecords);
    const int last = std::min(m_owner.pagesIndexed, block * kBlockRecords + count - 1);
    for (int page = first; page <= last; ++page) {
        const GRIndex& r = m_records[page % kBlockRecords];
        if (r.start > m_owner.reportSize)
            return false;
        if (page == 1 && r.start != 0)
            return false;
        if (r.end != 0 && (r.end <= r.start || r.end > m_owner.reportSize))
            return false;
        // Every line takes at least one byte of its page: a larger count would send
        // readers of the page on into the pages after it.
        if (r.lines > (r.end != 0 ? r.end : m_owner.reportSize) - r.start)
            return false;
        if (page < last) {
            const GRIndex& next = m_records[(page + 1) % kBlockRecords];
            // Pages follow one another without gaps; only the last page may run to the end.
            if (r.end == 0 || r.end != next.start)
                return false;
        }
    }
    return true;
}

bool CPageIndex::LoadBlock(int block)
{
    m_currentBlock = block;
    if (block > m_lastBlock) {
        m_lastBlock = block;
        m_records.fill(GRIndex{});
        return true;
    }
    m_records.fill(GRIndex{});
    int count = kBlockRecords;
    if (block == m_lastBlock)
        count = std::clamp(m_slotCount - block * kBlockRecords, 0, kBlockRecords);
    if (!OpenExisting() || !ReadRecords(block, count, m_owner.wideRecords, m_records.data())) {
        m_untrusted = true;
        m_records.fill(GRIndex{});
        return false;
    }
    if (block == 0)
        m_records[0] = GRIndex{};
    if (!RecordsFit(block, count)) {
        m_untrusted = true;
        m_records.fill(GRIndex{});
        return false;
    }
    return true;
}

void CPageIndex::CutShortAfterWriteFailure()
{
    // The block in memory cannot be kept: the report ends with it for every caller.
    m_owner.indexAllBuilt = true;
    m_owner.pagesIndexed = std::min(m_owner.pagesIndexed, m_currentBlock * kBlockRecords + kBlockRecords - 1);
    m_owner.estimatedPages = m_owner.pagesIndexed;
    m_slotCount = m_owner.pagesIndexed + 1;
    // Leaving this block later reads older blocks without trying the write again.
    m_lastBlock = m_currentBlock + 1;
    m_writeFailed = true;
}

GRIndex* CPageIndex::Lookup(int page)
{
    if (page < 0)
        return nullptr;
    const int block = page / kBlockRecords;
    const int slot = page % kBlockRecords;
    if (block != m_currentBlock) {
        if (m_currentBlock == m_lastBlock && m_recordsInFile < m_slotCount) {
            if (!WriteBlock(m_currentBlock)) {
                CutShortAfterWriteFailure();
                return nullptr;
            }
            m_recordsInFile = m_slotCount;
        }
        if (!LoadBlock(block))
            return nullptr;
    }
    if (page >= m_slotCount)
        m_slotCount = page + 1;
    return &m_records[slot];
}

void CPageIndex::ForgetLoadedState()
{
    m_owner.indexAllBuilt = false;
    m_owner.pagesIndexed = 0;
    m_owner.estimatedPages = 0;
    m_owner.lastIndexedEnd = 0;
    m_slotCount = 1;
    m_recordsInFile = 0;
    m_lastBlock = 0;
    m_currentBlock = 0;
    m_records.fill(GRIndex{});
    m_completeWhenLoaded = false;
    m_pagesIndexedWhenLoaded = 0;
    m_widthDecided = false;
    m_untrusted = false;
}

// Reads the header and block 0 of an existing index file. False when the file does
// not fit a page index of this report; nothing is taken from it then.
bool CPageIndex::LoadFromFile()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return false;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    unsigned char header[kHeaderSize];
    if (fileSize < kHeaderSize || !PreadAll(m_fd, header, sizeof header, 0))
        return false;
    const std::uint32_t count = Get32(header);
    const auto delta = static_cast<std::int16_t>(Get16(header + 4));
    const std::uint16_t flags = Get16(header + 6);
    const bool wide = flags & kFlagWide;
    // The writer keeps the slot count one above the pages indexed.
    if (count < 1 || count > std::uint32_t(INT_MAX) || delta != 0)
        return false;
    if (!wide && m_owner.reportSize > 0xFFFFFFFFu)
        return false; // narrow records cannot hold this report's positions
    const int slotsInFile = static_cast<int>(count);
    const int pagesIndexed = slotsInFile - 1;
    const int recordSize = wide ? kWideRecordSize : kNarrowRecordSize;
    const int lastBlock = pagesIndexed / kBlockRecords;
    const std::uint64_t needed = std::uint64_t(lastBlock) * kBlockRecords * recordSize +
                                 std::uint64_t(slotsInFile - lastBlock * kBlockRecords) * recordSize;
    if (fileSize < needed)
        return false;

    std::array<GRIndex, kBlockRecords> records{};
    const int inBlock0 = std::min(slotsInFile, kBlockRecords);
    if (!ReadRecords(0, inBlock0, wide, records.data()))
        return false;
    records[0] = GRIndex{};

    const bool complete = flags & kFlagComplete;
    if (complete && pagesIndexed == 0)
        return false;
    std::uint64_t lastEnd = 0;
    if (pagesIndexed >= 1) {
        GRIndex last;
        if (pagesIndexed < kBlockRecords) {
            last = records[pagesIndexed];
        } else if (!PreadAll(m_fd, m_io.data(), std::size_t(recordSize),
                                std::uint64_t(lastBlock) * kBlockRecords * recordSize +
                                    std::uint64_t(pagesIndexed % kBlockRecords) * recordSize)) {
            return false;
        } else {
            last = Decode(m_io.data(), wide);
        }
        // Only the last page of a complete index runs to the end of the report (an
        // index cut short by a full disk is not kept either).
        if (last.start > m_owner.reportSize || last.end > m_owner.reportSize ||
            (last.end != 0 && last.end <= last.start) || complete != (last.end == 0))
            return false;
        lastEnd = last.end;
    }

    // Check block 0 against this report before taking anything from the file.
    IndexOwnerState saved = m_owner;
    m_owner.pagesIndexed = pagesIndexed;
    m_records = records;
    const bool fits = RecordsFit(0, inBlock0);
    m_owner = saved;
    if (!fits) {
        m_records.fill(GRIndex{});
        return false;
    }

    m_owner.widthFixed = true;
    m_owner.wideRecords = wide;
    m_owner.leadCount = static_cast<std::int16_t>(flags >> 4);
    m_owner.ignoreFormFeeds = flags & kFlagIgnoreFormFeeds;
    m_owner.ignoreControl = flags & kFlagIgnoreControl;
    m_owner.indexAllBuilt = complete;
    m_owner.pagesIndexed = pagesIndexed;
    m_owner.estimatedPages = pagesIndexed;
    m_owner.lastIndexedEnd = lastEnd;
    m_slotCount = m_recordsInFile = slotsInFile;
    m_completeWhenLoaded = complete;
    m_pagesIndexedWhenLoaded = pagesIndexed;
    m_lastBlock = lastBlock;
    m_currentBlock = 0;
    m_widthDecided = true;
    UpdateEstimate(m_owner);
    return true;
}

void CPageIndex::SetFileName(const std::string& path)
{
    // Whatever was indexed belongs to the old file (or to none): start from the new one.
    Clear(true);
    Reset(true);
    ForgetLoadedState();
    m_fileName = path;
    if (path.empty())
        return;
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return; // a new, empty index file
    if (errno != EEXIST || !OpenExisting()) {
        m_fileName.clear();
        return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        CloseFile();
        m_fileName.clear();
        return;
    }
    if (st.st_size == 0)
        return;
    if (!LoadFromFile()) {
        // Not an index of this report: build it again from the report, into this file.
        ForgetLoadedState();
        if (::ftruncate(m_fd, 0) != 0) {
            CloseFile();
        }
    }
}

bool CPageIndex::Save()
{
    if (!WriteBlock(m_currentBlock))
        return false;
    if (m_currentBlock == m_lastBlock)
        m_recordsInFile = m_slotCount;
    m_saved = true;
    CloseFile();
    return true;
}

bool CPageIndex::Reopen()
{
    if (m_fd >= 0)
        return true;
    if (!OpenExisting())
        return false;
    const int block = m_currentBlock;
    return LoadBlock(block);
}

void CPageIndex::Clear(bool force)
{
    if (!force && m_slotCount == 1)
        return;
    if (!m_fileName.empty() && !m_saved && !m_completeWhenLoaded && !m_writeFailed &&
        m_owner.pagesIndexed != m_pagesIndexedWhenLoaded) {
        if (!WriteBlock(m_currentBlock)) {
            CloseFile();
            ::unlink(m_fileName.c_str());
        }
    }
    m_records.fill(GRIndex{});
    CloseFile();
}

void CPageIndex::Reset(bool force)
{
    // An index that met an untrusted block is always reset, however little it holds.
    if (!force && m_slotCount == 1 && !m_untrusted)
        return;
    m_saved = false;
    m_currentBlock = m_lastBlock = 0;
    m_records.fill(GRIndex{});
    m_slotCount = 1;
    m_recordsInFile = 0;
    CloseFile();
    m_completeWhenLoaded = false;
    m_pagesIndexedWhenLoaded = 0;
    m_widthDecided = false;
    m_untrusted = false;
    m_writeFailed = false;
}

} // namespace pagefeed
