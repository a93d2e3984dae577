/*
 * Keeps a sliding window of consecutive report pages read from the page source's external file,
 * plus one spare slot, and serves positioned reads and text search over it. LoadPage fills one
 * slot under the page lock. LoadPagesForBox moves the window by rotating slot objects, so
 * overlapping pages stay loaded and only new ones are read. GetPage maps a page number to slot
 * page - m_first and checks the page object's own number, because a slot can hold a stale page.
 * GetValidPage settles a page and line by loading the window around it, and ReadNext walks the
 * shared read position m_read through the window line by line across pages.
 */
#include "engine/PageCache.h"

#include "core/ByteCopy.h"

#include "core/DebugLog.h"
#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "engine/LevelArray.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tarnwick {

namespace {

// Callers pass views of equal length. Without matchCase, each byte is folded through the code page
// 1252 lower-case mapping before comparing.
bool SameText(std::string_view a, std::string_view b, bool matchCase)
{
    if (matchCase)
        return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (cp1252::toLower(static_cast<unsigned char>(a[i])) != cp1252::toLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Formats up to two integers into a 160-byte buffer; snprintf cuts longer messages.
void Log(const char* format, int a, int b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    WriteDebugLog(text);
}

} // namespace

int ReadMaxCachePages()
{
    // Clamped to 1..99: a setting of 0 or below gives 1, and 150 gives 99.
    const int pages = settings::readInt(keys::kInputView, keys::kMaxCachePages, 10);
    if (pages > 98)
        return 99;
    return pages < 1 ? 1 : pages;
}

int ComputeBandOffset(int white, int lines)
{
    // The lines past the white lines are rounded down to a multiple of 6, then 8 is added. With 6
    // white lines and 60 lines: (54/6)*6+8 = 62, so 6+62-60 = 8. A page no longer than the white
    // lines gets white+2-lines, e.g. 6+2-4 = 4.
    return white + ((white < lines) ? ((lines - white) / 6) * 6 + 8 : 2) - lines;
}

// m_maxPages is declared before m_pages, so the vector is sized from the clamped setting: one slot
// per window page plus the spare.
CGPageCache::CGPageCache(CExtFileList* files, IPageCacheOwner* owner)
    : m_files(files), m_owner(owner), m_maxPages(ReadMaxCachePages()), m_pages(m_maxPages + 1)
{
}

CGPageCache::~CGPageCache() = default;

ExternalFile* CGPageCache::File() const
{
    // Falls back to the process-wide file list when the cache was given none, and looks the file
    // up by m_fileId on each call.
    CExtFileList* list = m_files ? m_files : GetExtFileList();
    return list ? list->GetFile(m_fileId) : nullptr;
}

PlPage* CGPageCache::GetPage(int page) const
{
    if (page < m_first || page > m_last || page - m_first > m_maxPages)
        return nullptr;
    PlPage* p = m_pages[page - m_first].get();
    return p && p->GetPageNumber() == page ? p : nullptr;
}

bool CGPageCache::LoadPage(int page, int slot)
{
    // Slots run from 0 to m_maxPages; slot m_maxPages is the spare.
    if (slot < 0 || slot > m_maxPages)
        return false;
    std::lock_guard guard(PageCacheLock());
    ExternalFile* file = File();
    if (!file || !file->GoToPage(page))
        return false;
    auto& entry = m_pages[slot];
    // Each slot makes its page object once, and later loads reuse it.
    if (!entry)
        entry = std::make_unique<PlPage>(this);
    PlPage& p = *entry;
    int n = file->GetLinesInPage(page);
    // An index with no line count for the page falls back to the page break line setting.
    if (n <= 0)
        n = GetInputSettings().pageBreakLine;
    const int t = GetLevelArray()[kPageHeaderLevel].GetTrapLine();
    // A page never holds more than the page break line plus the lines a header's
    // trap line moves back; a larger count (a damaged index file) is not believed.
    // Summed wide: a page break line near the top of its range must not wrap.
    n = static_cast<int>(std::min<long long>(
        n, static_cast<long long>(std::max(GetInputSettings().pageBreakLine, 1)) + kMaxTrapLine + 1));

    char buffer[kLineBufferSize];
    int read = 0;
    int widest = 0;
    bool pageBreak = false;
    for (;;) {
        int length = 0;
        const int r = file->GetLineLocked(buffer, sizeof buffer, read, &length); // the lock is held above
        if (r == 0)
            break;
        // A result of 2 ends the page as a page break only after more than t lines were read and
        // only when the header trap line is above 1. Otherwise the line is kept as text.
        if (r == 2 && read > t && t > 1) {
            pageBreak = true;
            break;
        }
        const std::string_view text(buffer, static_cast<std::size_t>(length));
        ++read;
        // Lines are numbered from 1.
        p.GetLines().GetLine(read).SetText(text);
        widest = std::max(widest, static_cast<int>(text.size()));
        if (read >= n) {
            pageBreak = true;
            break;
        }
    }
    if (page == 1) {
        const PlLine* headerLine = p.GetLine(t + 1);
        // The t < read test makes sure line t+1 was actually read before it is checked as a page
        // header.
        m_page1HasHeader = headerLine && t < read && IsPageHeaderLine(headerLine->GetText().c_str());
    }
    p.SetPageNumber(page);
    p.SetLineCount(read);
    if (m_owner)
        p.SetBandOffset(pageBreak ? ComputeBandOffset(m_owner->GetWhiteLines(), read) : 0);
    // A reloaded page has to be analysed again, so its analysis state and flags are cleared.
    p.SetAnalysed(false);
    p.SetPageFlags(0);
    if (m_owner)
        m_owner->NoteWidestLine(widest);
    return true;
}

// Moves the page objects left (positive) or right (negative) around the list.
void CGPageCache::Rotate(int left)
{
    const int size = static_cast<int>(m_pages.size());
    // For example, with 11 slots Rotate(-3) becomes a left rotation by 8, which moves the last
    // three page objects to the front.
    left %= size;
    if (left < 0)
        left += size;
    std::rotate(m_pages.begin(), m_pages.begin() + left, m_pages.end());
}

void CGPageCache::LoadPagesForBox(int a, int e, int startLine, int endLine)
{
    const int b = m_maxPages;
    if (e < a)
        e = a;
    // The window already covers a..e, so nothing is loaded and the box lines are left as they
    // were.
    if (m_count > 0 && a >= m_first && m_last >= e)
        return;
    const int oldFirst = m_first;
    const int oldLast = m_last;
    m_boxStartLine = startLine;
    m_boxEndLine = endLine;

    if (m_count > 0 && a == oldFirst) {
        // Same first page: the pages after it are loaded again, at most b in all.
        m_first = a;
        m_count = 1;
        const int last = std::min(e, a + b - 1);
        for (int p = a + 1; p <= last; ++p) {
            if (!LoadPage(p, m_count))
                break;
            ++m_count;
        }
        m_last = a + m_count - 1;
        return;
    }
    // A box starting right after a full window still slides it (page 11 after pages
    // 1 to 10 keeps 2 to 11); anything further away loads afresh.
    if (m_count == 0 || (a > oldFirst + b - 1 && a > oldLast + 1) || a < oldFirst - b + 1) {
        // On failure the old bounds are restored; m_count has not been changed at this point.
        if (!LoadPage(a, 0)) {
            m_first = oldFirst;
            m_last = oldLast;
            return;
        }
        m_first = a;
        const int want = std::min(e - a + 1, b);
        m_count = 1;
        while (m_count < want && LoadPage(a + m_count, m_count))
            ++m_count;
        m_last = m_first + m_count - 1;
        return;
    }
    // Example with b = 10 and pages 5..14 held, box from page 3: s = 2, and Rotate(-2) puts page 5
    // in slot 2. Then c = 2 drops pages 13 and 14 (last = 12, count 8), pages 3 and 4 load into
    // slots 0 and 1, and the window becomes 3..12.
    if (a < oldFirst) {
        const int s = std::min(oldFirst - a, b);
        Rotate(-s);
        int last = oldLast;
        const int c = m_count + s - b;
        if (c > 0) {
            last = oldLast - c;
            m_count = b - s;
        }
        for (int i = 0; i < s; ++i) {
            if (!LoadPage(a + i, i)) {
                Log("Unable to load page %lu case 3a.", a + i);
                // Rotating back restores the old slot order. The window keeps its old first page
                // but stays trimmed at last, because the dropped pages' slots may have been
                // reloaded.
                Rotate(s);
                m_first = oldFirst;
                m_last = last;
                m_count = m_last - m_first + 1;
                return;
            }
        }
        m_count += s;
        m_first = a;
        m_last = last;
        return;
    }
    // Scrolling forward (e > old last).
    const int s = std::min(e - oldLast, b);
    const int c = m_count + s - b;
    if (c > 0) {
        Rotate(c);
        m_count = b - s;
        m_first = oldFirst + c;
    }
    m_last = oldLast;
    for (int i = 0; i < s; ++i) {
        // A failed load ends the window at the last page that did load.
        if (!LoadPage(oldLast + 1 + i, m_count))
            break;
        ++m_count;
        m_last = oldLast + 1 + i;
    }
}

void CGPageCache::Clear()
{
    // Destroys every page object, the spare one included.
    for (auto& page : m_pages)
        page.reset();
    m_count = 0;
    m_first = m_last = 1;
    m_boxStartLine = m_boxEndLine = 0;
    m_read = m_savedRead = TablePosition{};
    m_page1HasHeader = true;
}

bool CGPageCache::EnsurePageIndexed(int p)
{
    std::lock_guard guard(PageCacheLock());
    ExternalFile* file = File();
    if (!file)
        return false;
    // k is the number of pages indexed so far; a page already within it only needs to be visited.
    const int k = file->GetPagesIndexed();
    if (k >= p)
        return file->GoToPage(p);
    if (file->IsIndexComplete())
        return false;
    bool result = false;
    // Visiting the pages past the indexed ones one by one extends the index. The loop stops once p
    // is indexed, the index is finished, or a page cannot be reached.
    for (int q = k + 1; q <= p; ++q) {
        result = file->GoToPage(q);
        if (!result)
            break;
        if (file->GetPagesIndexed() >= p)
            break;
        if (file->IsIndexComplete())
            break;
    }
    // A finished index that ends before p means the page does not exist.
    if (file->IsIndexComplete() && file->GetPagesIndexed() < p)
        return false;
    return result;
}

bool CGPageCache::GetValidPage(int& page, int& line, int& status)
{
    std::lock_guard guard(PageCacheLock());
    if (line < 1)
        line = 1;
    for (;;) {
        // LoadPagesForBox reaches LoadPage, which takes the page lock again while this call holds
        // it.
        LoadPagesForBox(page, page, line, line);
        const PlPage* p = GetPage(page);
        if (!p) {
            status = 0;
            ExternalFile* file = File();
            // Past the end of a finished index, the position moves to the last line of the last
            // page, and status stays 0.
            if (file && file->IsIndexComplete() && file->GetPagesIndexed() < page && file->GetPagesIndexed() > 0) {
                page = file->GetPagesIndexed();
                line = file->GetLinesInPage(page);
                return true;
            }
            Log("Error in cache - can't load page %d", page);
            WriteDebugLog(file && file->IsIndexComplete() ? " - page index is all built"
                                                           : " - page index is not finished building");
            Log(" last page in index %d", file ? file->GetPagesIndexed() : 0);
            return false;
        }
        if (p->GetLineCount() > 0 && p->GetLineCount() >= line) {
            status = line == 1 ? 2 : 1;
            return true;
        }
        // Line count + 1 is the normal position after a page's last line, so only lines beyond
        // that are logged.
        if (line > p->GetLineCount() + 1)
            Log("GetValidPage - incorrect line argument -  Page %d nLine %d", page, line);
        ++page;
        line = 1;
        status = 2;
    }
}

TablePosition CGPageCache::GetReadPosition(bool keep)
{
    if (!keep)
        m_read = TablePosition{};
    m_savedRead = m_read;
    return m_read;
}

bool CGPageCache::SetReadPosition(const TablePosition& position)
{
    m_read = position;
    int page = position.page, line = position.line, status = position.status;
    return GetValidPage(page, line, status) && !(position.page == 1 && position.line == 1);
}

bool CGPageCache::IsReadPositionValid() { return SetReadPosition(m_savedRead); }

template <class Deliver>
int CGPageCache::ReadNext(Deliver&& deliver, bool& viewValid)
{
    viewValid = true;
    // Within a cached page nothing reaches the library: no lock, no validation.
    if (m_read.status != 0 && m_read.line >= 1) {
        // Only lines before a page's last take this path. The last line falls through, so the slow
        // path can find the position on the following page.
        const PlPage* p = GetPage(m_read.page);
        if (p && m_read.line < p->GetLineCount()) {
            if (const PlLine* l = p->GetLine(m_read.line)) {
                deliver(l->GetText());
                // Status 2 marks a page's first line. The next line read from this page cannot be
                // a first line, so the stored status becomes 1.
                const int status = m_read.line == 1 ? 2 : 1;
                ++m_read.line;
                m_read.status = 1;
                return status;
            }
        }
    }
    std::lock_guard guard(PageCacheLock());
    int page = m_read.page, line = m_read.line, status = m_read.status;
    // A stored status of 0 means the end was already reached.
    if (m_read.status == 0 || !GetValidPage(page, line, status))
        return 0;
    const PlPage* p = GetPage(page);
    const PlLine* l = p ? p->GetLine(line) : nullptr;
    if (!l)
        return 0;
    const int readStatus = status;
    deliver(l->GetText());
    int nextPage = page, nextLine = line + 1, nextStatus = 0;
    // Finding the next position can load pages and move the window, which is why the line is
    // delivered before this call.
    if (GetValidPage(nextPage, nextLine, nextStatus))
        m_read = TablePosition{nextPage, nextLine, nextStatus, m_read.carried};
    else
        m_read = TablePosition{page, line, 0, m_read.carried}; // never read the same line again
    // The window may have moved past the line's page.
    viewValid = GetPage(page) == p;
    return readStatus;
}

int CGPageCache::ReadNextLine(char* buffer, std::string_view* text, std::string* copy)
{
    bool viewValid = true;
    const int status = ReadNext(
        [&](const std::string& line) {
            if (buffer) {
                // The text is cut to kLineBufferSize - 1 bytes so that the terminating zero fits.
                const size_t n = std::min(line.size(), static_cast<size_t>(kLineBufferSize - 1));
                bytes::Copy(buffer, line.data(), n);
                buffer[n] = '\0';
            }
            if (text)
                *text = line;
            if (copy)
                bytes::Assign(*copy, line);
        },
        viewValid);
    if (text && !viewValid)
        *text = {}; // the caller gets the buffer copy only
    return status;
}

int CGPageCache::ReadNextLinePadded(std::string& line, int width)
{
    bool viewValid = true;
    return ReadNext(
        [&](const std::string& text) {
            // A width of 0 or below adds no padding.
            bytes::AssignPadded(line, text, width > 0 ? static_cast<std::size_t>(width) : 0);
        },
        viewValid);
}

int CGPageCache::GetPreviousLinePosition(int& page, int& line)
{
    page = m_read.page;
    line = m_read.line;
    // After the end (status 0), the read position still names the last line read, so it is the
    // answer. Otherwise the read position is one line past the last line read.
    if (m_read.status == 0)
        return line;
    if (line <= 1 && page > 1) {
        --page;
        ExternalFile* file = File();
        line = file ? file->GetLinesInPage(page) : 0;
    } else {
        --line;
    }
    return line;
}

bool CGPageCache::FindInPage(int page, std::string_view text, bool matchCase, int& line, int& column)
{
    std::lock_guard guard(PageCacheLock());
    ExternalFile* file = File();
    if (!file || !file->GoToPage(page))
        return false;
    const int lines = file->GetLinesInPage(page);
    char buffer[kLineBufferSize];
    // line is the number of lines to skip, so passing a found line (numbered from 1) resumes after
    // it. Skipped lines are still read, just not searched.
    const int from = std::max(line, 0);
    for (int index = 0; index < lines; ++index) {
        if (!file->GetLine(buffer, sizeof buffer, index))
            break;
        if (index < from)
            continue;
        // line is set before the search, so after a failed search it holds the last line examined.
        line = index + 1;
        const std::string_view l(buffer);
        // The size test keeps the unsigned subtraction from wrapping when the text is longer than
        // the line. The column counts from 0.
        for (size_t pos = 0; l.size() >= text.size() && pos <= l.size() - text.size(); ++pos) {
            if (SameText(l.substr(pos, text.size()), text, matchCase)) {
                column = static_cast<int>(pos);
                return true;
            }
        }
    }
    return false;
}

bool CGPageCache::FindText(int n, std::string_view text, bool forward, bool matchCase, int& foundPage,
                           int& foundLine, int& foundColumn)
{
    std::lock_guard guard(PageCacheLock());
    ExternalFile* file = File();
    if (!file)
        return false;
    const std::string needle(text);
    for (;;) {
        // On each pass, the progress object can pump messages and cancel the search.
        if (IFindProgress* progress = GetFindProgress()) {
            progress->PumpMessages();
            if (progress->IsCancelled())
                return false;
        }
        int found = 0;
        if (file->FindPageWithString(needle, n, 1, matchCase, 1, forward, found)) {
            foundPage = found;
            foundLine = 0;
            // The library names only the page; FindInPage then searches from the page's top for
            // the line and column.
            return FindInPage(found, text, matchCase, foundLine, foundColumn);
        }
        // A forward search stops once a finished index holds fewer than n pages; a backward search
        // stops after page 1.
        if (forward) {
            ++n;
            if (file->IsIndexComplete() && file->GetPagesIndexed() < n)
                return false;
        } else {
            if (n <= 1)
                return false;
            --n;
        }
    }
}

bool CGPageCache::LoadFirstPages(int minLines)
{
    CExtFileList* list = m_files ? m_files : GetExtFileList();
    // The file id is taken here, so later calls to File() read this report.
    m_fileId = list ? list->GetCurrentFileId() : 0;
    if (!LoadPage(1, 0))
        return false;
    m_first = m_last = 1;
    m_count = 1;
    const PlPage* first = GetPage(1);
    // A short first page also brings page 2 into slot 1. If page 2 fails to load, page 1 stays
    // loaded and the call still returns true.
    if (first && first->GetLineCount() < minLines && LoadPage(2, 1)) {
        m_last = 2;
        m_count = 2;
    }
    return true;
}

} // namespace tarnwick
