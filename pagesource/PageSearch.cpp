// Finding the first page, forward or backward, whose cooked lines hold a text.

#include "pagesource/CharTables.h"
#include "pagesource/PageSourceFile.h"

#include <cstring>

namespace pagefeed {

namespace {

// Folds each byte of both sides through FoldCase1252 before comparing; n of zero compares equal.
bool EqualIgnoringCase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (FoldCase1252(static_cast<unsigned char>(a[i])) != FoldCase1252(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Tries every start where the text fits, e.g. a line of 10 bytes and a text of 3 tries starts 0 to
// 7; an empty text matches at start 0, even on an empty line.
bool LineHolds(const char* line, std::size_t lineLength, const char* text, std::size_t textLength, bool matchCase)
{
    if (textLength > lineLength)
        return false;
    for (std::size_t at = 0; at + textLength <= lineLength; ++at) {
        const bool equal = matchCase ? std::memcmp(line + at, text, textLength) == 0
                                     : EqualIgnoringCase(line + at, text, textLength);
        if (equal)
            return true;
    }
    return false;
}

} // namespace

bool CPageSourceFile::FindPageWithString(const char* text, std::uint32_t textBufferLength, int startPage,
                                         bool matchCase, int pageCount, bool forward, int* foundPage)
{
    std::size_t textLength = 0;
    // With a null text no line can match, so the pages are read and the result is false.
    if (text) {
        // The text must end inside the caller's buffer.
        textLength = ::strnlen(text, textBufferLength);
        if (textLength >= textBufferLength)
            return false;
    }
    // Visits pageCount + 1 pages, computed in 64 bits so the end cannot overflow int: start 5,
    // count 2, backward gives pages 5, 4, 3.
    const std::int64_t step = forward ? 1 : -1;
    const std::int64_t last = std::int64_t(startPage) + step * std::int64_t(pageCount);
    for (std::int64_t page = startPage; forward ? page <= last : page >= last; page += step) {
        // Running below page 1 or failing to reach a page ends the whole search with false.
        if (page < 1 || page > INT32_MAX || !GoToPage(static_cast<int>(page)))
            return false;
        const unsigned lines = GetLinesInPage(static_cast<int>(page));
        bool found = false;
        for (unsigned index = 0; index < lines; ++index) {
            // A page that runs out of lines early is taken as ended there.
            if (GetLine(static_cast<int>(index)) == kNoLine)
                break;
            // The rest of the page is still read, so that the read position ends after it.
            if (!found && text)
                found = LineHolds(Text(), TextLength(), text, textLength, matchCase);
        }
        if (found) {
            if (foundPage)
                *foundPage = static_cast<int>(page);
            return true;
        }
    }
    return false;
}

} // namespace pagefeed
