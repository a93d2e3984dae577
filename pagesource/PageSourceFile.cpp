#include "pagesource/PageSourceFile.h"

#include "core/ByteCopy.h"

#include "pagesource/CharTables.h"
#include "pagesource/LibraryStrings.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pagefeed {

namespace {

constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kStoredControl = 21; // kept as text, as the report printers use it

// Bounds of the lines kept from a page scan: a page of the usual size fits
// many times over; a longer page keeps its first lines only.
constexpr std::size_t kMaxScannedLines = 2048;
constexpr std::size_t kMaxScannedBytes = 256 * 1024;

// Bytes stored as they are: printable, 127, the high half and byte 21.
constexpr bool IsText(unsigned char c)
{
    return c >= 32 || c == kStoredControl;
}

// Skips bytes of 32 and above (text that needs no cooking) a block at a time:
// stops at the first byte below 32, or in the last few bytes before stop
// (the caller goes on byte by byte from there). The last piece of a run of a
// block or more overlaps the block before it, so a line of plain text ends
// here at stop instead of in the caller's byte loop.
std::size_t SkipPlainText(const unsigned char* bytes, std::size_t from, std::size_t stop)
{
    const std::size_t start = from;
#if defined(__SSE2__)
    const __m128i highestControl = _mm_set1_epi8(31);
    // Bit i set where byte i of the block, unsigned, is at most 31.
    auto controls = [&](std::size_t at) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, highestControl), chunk)));
    };
    while (from + 16 <= stop) {
        if (const unsigned mask = controls(from))
            return from + static_cast<std::size_t>(__builtin_ctz(mask));
        from += 16;
    }
    if (from < stop && stop - start >= 16) {
        // The bytes before from are plain: the first control of the block is at or after it.
        const unsigned mask = controls(stop - 16);
        return mask != 0 ? stop - 16 + static_cast<std::size_t>(__builtin_ctz(mask)) : stop;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    // Non-zero when some byte is below 32 (bytes of 128 and above never count).
    auto hasControl = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        return ((word - kOnes * 32) & ~word & kHighBits) != 0;
    };
    while (from + 8 <= stop) {
        if (hasControl(from))
            return from;
        from += 8;
    }
    if (from < stop && stop - start >= 8 && !hasControl(stop - 8))
        return stop;
    return from;
}

} // namespace

CPageSourceFile::CPageSourceFile(int maxLineSize)
    : m_maxLineSize(std::clamp(maxLineSize, 1, kLineLimit))
{
    ResizeBuffers();
}

CPageSourceFile::~CPageSourceFile()
{
    Close();
}

void CPageSourceFile::ResizeBuffers()
{
    m_raw.assign(std::size_t(m_maxLineSize) + 261, '\0');
    m_cooked.assign(std::size_t(std::max<unsigned>(unsigned(m_maxLineSize), m_pageHeaderLength)) + 1, '\0');
    m_cookedLength = 0;
    m_text = m_cooked.data();
    ForgetScannedLines();
}

void CPageSourceFile::ForgetScannedLines()
{
    // A line replayed from the scan keeps its text where Text() can give it.
    if (m_text != m_cooked.data()) {
        tarnwick::bytes::Copy(m_cooked.data(), m_text, m_cookedLength);
        m_cooked[m_cookedLength] = '\0';
        m_text = m_cooked.data();
    }
    m_scannedLines.clear();
    m_scannedBytes = 0; // the storage stays for the next page
    m_nextScanned = 0;
}

bool CPageSourceFile::Open(const char* path, std::uint32_t pathBufferLength)
{
    if (!path || pathBufferLength == 0 || ::strnlen(path, pathBufferLength) >= pathBufferLength)
        return false;
    if (!CBufferedReader::Open(path))
        return false;
    m_path = path;
    m_endOfData = FileSize();
    m_ix = IndexOwnerState{};
    m_ix.reportSize = m_endOfData;
    // Narrow records cannot hold the positions of a huge report.
    m_ix.wideRecords = m_ix.widthFixed = IsHuge();
    m_index = std::make_unique<CPageIndex>(m_ix);
    m_lineStart = m_pageStart = 0;
    m_longLineWarned = false;
    ForgetScannedLines();
    return true;
}

void CPageSourceFile::Close()
{
    m_index.reset();
    ForgetScannedLines();
    CBufferedReader::Close();
}

// The program hands every setting over again before each page it reads; only a
// real change forgets the lines of the last page scan.

void CPageSourceFile::SetCtrlCharInfo(int leadCount, bool ignoreFormFeeds, bool ignoreControl)
{
    const auto lead = static_cast<std::int16_t>(std::clamp(leadCount, 0, kLeadCountLimit));
    if (lead == m_ix.leadCount && ignoreFormFeeds == m_ix.ignoreFormFeeds && ignoreControl == m_ix.ignoreControl)
        return;
    m_ix.leadCount = lead;
    m_ix.ignoreFormFeeds = ignoreFormFeeds;
    m_ix.ignoreControl = ignoreControl;
    ForgetScannedLines();
}

void CPageSourceFile::SetMaxLineSize(int length)
{
    m_maxLineSize = std::clamp(length, 1, kLineLimit);
    ResizeBuffers();
}

void CPageSourceFile::SetHeaderTest(PGFPageHeaderTest test)
{
    if (test != m_headerTest) {
        m_headerTest = test;
        ForgetScannedLines();
    }
}

void CPageSourceFile::SetFileIsAnsi(bool ansi)
{
    if (ansi != m_fileIsAnsi) {
        m_fileIsAnsi = ansi;
        ForgetScannedLines();
    }
}

void CPageSourceFile::SetMaxPageSize(int lines)
{
    // As an unsigned count (a negative value means no limit), bounded so that a
    // page's line count fits its 16-bit record.
    m_maxPageSize = std::min(static_cast<unsigned>(lines), kMaxPageSizeLimit);
}

void CPageSourceFile::SetPageHeaderLength(int length)
{
    const auto headerLength = static_cast<unsigned>(std::clamp(length, 0, kLineLimit));
    if (headerLength == m_pageHeaderLength)
        return;
    m_pageHeaderLength = headerLength;
    ResizeBuffers();
}

void CPageSourceFile::WarnLongLine()
{
    if (m_longLineWarned)
        return;
    m_longLineWarned = true;
    if (m_ix.batchMode)
        return;
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, m_maxLineSize).ptr;
    ShowLibraryMessage(IDS_LONG_LINES, FormatLibraryString(IDS_LONG_LINES, std::string_view(number, end - number)));
}

int CPageSourceFile::GetLine(char* buffer, std::size_t bufferLength, int lineIndex)
{
    const int result = GetLine(lineIndex);
    if (result != kNoLine && buffer && bufferLength > 0) {
        const std::size_t n = std::min(m_cookedLength, bufferLength - 1);
        tarnwick::bytes::Copy(buffer, m_text, n);
        buffer[n] = '\0';
    }
    return result;
}

int CPageSourceFile::GetLine(int lineIndex)
{
    if (!IsOpen())
        return kNoLine;
    if (const ScannedLine* line = FindScannedLine(ReadPosition()))
        return ReplayLine(*line, lineIndex);
    return CookLine(lineIndex);
}

const CPageSourceFile::ScannedLine* CPageSourceFile::FindScannedLine(std::uint64_t rawStart)
{
    if (m_scannedLines.empty() || rawStart > m_scannedLines.back().rawStart)
        return nullptr;
    // Reads go forward line by line: the expected line first, then a search.
    std::size_t i = m_nextScanned;
    if (i >= m_scannedLines.size() || m_scannedLines[i].rawStart != rawStart) {
        const auto found = std::lower_bound(
            m_scannedLines.begin(), m_scannedLines.end(), rawStart,
            [](const ScannedLine& line, std::uint64_t position) { return line.rawStart < position; });
        if (found == m_scannedLines.end() || found->rawStart != rawStart)
            return nullptr;
        i = static_cast<std::size_t>(found - m_scannedLines.begin());
    }
    m_nextScanned = i + 1;
    return &m_scannedLines[i];
}

int CPageSourceFile::ReplayLine(const ScannedLine& line, int lineIndex)
{
    // The page starts that CookLine finds, in the same order: the maximum page
    // size, then a form feed or the header test, then an empty line of a hole page.
    bool newPage = false;
    const std::int64_t index = lineIndex;
    if (index == std::int64_t(m_maxPageSize)) {
        m_pageStart = line.rawStart;
        newPage = true;
    }
    m_lineStart = line.lineStart;
    if (line.pageMark) {
        m_pageStart = m_lineStart;
        newPage = true;
    }
    if (index > std::int64_t(m_holePageLines) && line.length == 0 && index < std::int64_t(m_maxPageSize) - 1) {
        m_pageStart = m_lineStart;
        newPage = true;
    }
    m_text = m_scannedText.data() + line.textOffset;
    m_cookedLength = line.length;
    Seek(static_cast<std::int64_t>(line.next), 0);
    return newPage ? kNewPageLine : kLine;
}

int CPageSourceFile::CookLine(int lineIndex)
{
    bool newPage = false;
    bool pageMark = false; // a form feed or the header test starts a page
    const std::uint64_t rawStart = ReadPosition();
    m_lineStart = rawStart;

    char* const raw = m_raw.data();
    // One byte of the buffer stays free for the line feed closing the last line.
    if (!ReadLine(raw, m_raw.size() - 1))
        return kNoLine;
    std::size_t length = static_cast<std::size_t>(ReadPosition() - rawStart);
    const bool lastLine = ReadPosition() >= m_endOfData;
    // The raw line did not fit the buffer: the part read is cooked, and the rest
    // of the raw line is dropped below rather than read as lines of its own.
    const bool rawCut = !lastLine && length == m_raw.size() - 2 && raw[length - 1] != '\n';
    if (lastLine) {
        raw[length++] = '\n';
        raw[length] = '\0';
    }

    const std::int64_t index = lineIndex;
    if (index == std::int64_t(m_maxPageSize)) {
        m_pageStart = m_lineStart;
        newPage = true;
    }
    if (length >= 2 && raw[length - 2] == '\r' && raw[length - 1] == '\n') {
        raw[length - 2] = '\n';
        raw[--length] = '\0';
    }

    const auto* bytes = reinterpret_cast<const unsigned char*>(raw);
    const bool ignoreFormFeeds = m_ix.ignoreFormFeeds;
    const bool ignoreControl = m_ix.ignoreControl;

    // Leading part: form feeds, the leading columns and (unless control characters
    // are ignored) control characters before the text are passed over.
    std::size_t i = 0;
    for (; i < length; ++i) {
        const unsigned char c = bytes[i];
        if (c == '\n')
            break;
        if (c == kFormFeed) {
            if (!ignoreFormFeeds) {
                m_lineStart = rawStart + i + 1;
                if (m_pageHeaderLength == 0) {
                    m_pageStart = m_lineStart;
                    newPage = pageMark = true;
                }
            }
            continue;
        }
        if (std::int64_t(i) < m_ix.leadCount)
            continue;
        if (ignoreControl)
            break;
        if (c >= 1 && c <= 31 && c != '\t' && c != kStoredControl && c != kEscape)
            continue;
        break;
    }

    // Body.
    char* const out = m_cooked.data();
    m_text = out;
    const std::size_t maxLine = std::size_t(m_maxLineSize);
    std::size_t column = 0;
    std::size_t overprint = 0; // the widest text seen before an overprint
    bool full = false;         // the column reached the maximum line size

    while (i < length && !full) {
        const unsigned char c = bytes[i];
        if (IsText(c)) {
            if (overprint == 0 || column >= overprint) {
                // A run of plain text: copied in one go.
                const std::size_t stop = std::min(length, i + (maxLine - column));
                std::size_t j = SkipPlainText(bytes, i, stop);
                while (j < stop && IsText(bytes[j]))
                    ++j;
                tarnwick::bytes::Copy(out + column, raw + i, j - i);
                column += j - i;
                i = j;
            } else {
                // Overprinting: blanks and underscores leave what stands there.
                if (c != ' ' && c != '_')
                    out[column] = static_cast<char>(c);
                ++column;
                ++i;
            }
            full = column >= maxLine;
            continue;
        }
        switch (c) {
        case 0:
            if (lastLine) {
                i = length;
                continue;
            }
            if (overprint == 0 || column >= overprint)
                out[column] = ' ';
            ++column;
            ++i;
            full = column >= maxLine;
            continue;
        case '\n':
            i = length;
            continue;
        case kFormFeed: {
            if (ignoreFormFeeds) {
                ++i;
                continue;
            }
            std::size_t k = i;
            while (k + 1 < length && bytes[k + 1] == kFormFeed)
                ++k;
            if (overprint != 0 && column > overprint)
                overprint = column;
            // The next line begins at the form feed and breaks the page there.
            Seek(static_cast<std::int64_t>(rawStart + k), 0);
            i = length;
            continue;
        }
        case '\r': {
            std::size_t k = i;
            while (k + 1 < length && bytes[k + 1] == '\r')
                ++k;
            if (k + 1 >= length || bytes[k + 1] == 0) {
                i = length;
                continue;
            }
            if (bytes[k + 1] == kFormFeed) {
                if (!ignoreFormFeeds)
                    Seek(static_cast<std::int64_t>(rawStart + k + 1), 0);
                i = length;
                continue;
            }
            overprint = std::max(overprint, column);
            column = 0;
            i = k + 1;
            continue;
        }
        case '\t':
            do {
                out[column++] = ' ';
            } while (column % 8 != 0 && column < maxLine);
            ++i;
            full = column >= maxLine;
            continue;
        case kEscape:
            if (!ignoreControl || (i + 1 < length && (bytes[i + 1] == '\r' || bytes[i + 1] == '\n'))) {
                i = length;
                continue;
            }
            i += 2;
            continue;
        default:
            if (!ignoreControl) {
                i = length;
                continue;
            }
            ++i;
            continue;
        }
    }
    int nextByte = i < length ? bytes[i] : -1;
    if (rawCut && ReadPosition() == rawStart + length) {
        const int skipped = SkipLine();
        if (i >= length)
            nextByte = skipped;
    }
    if (full && nextByte >= 0 && nextByte != '\n' && nextByte != '\r')
        WarnLongLine();

    std::size_t textLength = std::max(column, overprint);
    if (textLength == 0 && lastLine)
        return kNoLine;

    if (m_pageHeaderLength != 0) {
        if (textLength < m_pageHeaderLength) {
            std::memset(out + textLength, ' ', m_pageHeaderLength - textLength);
            textLength = m_pageHeaderLength;
        }
        out[textLength] = '\0';
        if (m_headerTest && m_headerTest(out) != 0) {
            m_pageStart = m_lineStart;
            newPage = pageMark = true;
        }
    }
    if (index > std::int64_t(m_holePageLines) && textLength == 0 && index < std::int64_t(m_maxPageSize) - 1) {
        m_pageStart = m_lineStart;
        newPage = true;
    }
    if (!m_fileIsAnsi)
        OemToAnsiInPlace(out, textLength);
    out[textLength] = '\0';
    m_cookedLength = textLength;

    // Kept in file order only, so that the lines can be searched by position.
    if (m_recordScan && m_scannedLines.size() < kMaxScannedLines && m_scannedBytes + textLength < kMaxScannedBytes &&
        (m_scannedLines.empty() || m_scannedLines.back().rawStart < rawStart)) {
        if (m_scannedText.size() < m_scannedBytes + textLength + 1)
            m_scannedText.resize(std::max(m_scannedText.size() * 2, m_scannedBytes + textLength + 1));
        m_scannedLines.push_back({rawStart, m_lineStart, ReadPosition(), m_scannedBytes, textLength, pageMark});
        tarnwick::bytes::Copy(m_scannedText.data() + m_scannedBytes, out, textLength);
        m_scannedText[m_scannedBytes + textLength] = '\0';
        m_scannedBytes += textLength + 1;
    }
    return newPage ? kNewPageLine : kLine;
}

} // namespace pagefeed
