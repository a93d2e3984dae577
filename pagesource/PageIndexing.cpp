// Page splitting: finding page extents for the page index, and positioning at pages.

#include "pagesource/PageSourceFile.h"

#include <algorithm>
#include <cstring>

namespace pagefeed {

unsigned CPageSourceFile::EffectiveTrapLine() const
{
    // A page start moved back by the trap line must stay inside the page that the
    // maximum size ended, or the next page would start where this one did.
    if (m_maxPageSize == 0)
        return 0;
    return std::min(m_trapLine, m_maxPageSize - 1);
}

bool CPageSourceFile::BuildIndexToPage(int target)
{
    if (!m_index)
        return false;
    // Pages found after the index file's last page start where that page ends, so
    // that end is checked against the report before anything is built on it.
    if (target > m_ix.pagesIndexed && PageNeedsCheck(m_ix.pagesIndexed) && !CheckPageFromFile(m_ix.pagesIndexed))
        RebuildIndex();
    bool built = BuildIndexOnce(target);
    if (!built && m_index->Untrusted()) {
        // A block of the index file did not fit the report: index it again.
        RebuildIndex();
        built = BuildIndexOnce(target);
    }
    return built;
}

CPageSourceFile::PageExtent CPageSourceFile::ScanPage(std::uint64_t position)
{
    // The page's cooked lines are kept for the read of the page that usually follows.
    ForgetScannedLines();
    struct Recording {
        bool& on;
        explicit Recording(bool& flag) : on(flag) { on = true; }
        ~Recording() { on = false; }
    } recording(m_recordScan);
    const unsigned trap = EffectiveTrapLine();
    Seek(static_cast<std::int64_t>(position), 0);
    PageExtent page;
    if (GetLine(0) == kNoLine) {
        page.atEnd = true;
        return page;
    }
    for (unsigned j = 1;; ++j) {
        const int result = GetLine(static_cast<int>(j));
        if (result == kNoLine) {
            page.atEnd = true;
            page.lines = j;
            return page;
        }
        const bool sizeBreak = j >= m_maxPageSize;
        // A form-feed-only line right after the page's first line does not
        // make a page of its own; the page keeps counting from its start.
        const bool passedOver = j <= 1 && m_cookedLength == 0;
        const bool markBreak = result == kNewPageLine && j > trap && !passedOver;
        if (!sizeBreak && !markBreak)
            continue;
        if (trap == 0) {
            // A size break without a page mark starts the next page at the line itself.
            page.next = result == kNewPageLine ? m_pageStart : m_lineStart;
            page.lines = j;
        } else {
            // The trap lines before the breaking line open the next page.
            Seek(static_cast<std::int64_t>(position), 0);
            for (unsigned k = 0; k <= j - trap; ++k)
                GetLine(0);
            page.next = m_lineStart;
            page.lines = j - trap;
        }
        // Every line read moves forward; a report that changed underneath could
        // break that, and the index must never go back on itself.
        if (page.next <= position) {
            page.atEnd = true;
            page.lines = j;
        }
        return page;
    }
}

bool CPageSourceFile::PageNeedsCheck(int page) const
{
    return page >= 1 && page <= m_index->PagesFromFile() &&
           (std::size_t(page) >= m_pagesChecked.size() || !m_pagesChecked[std::size_t(page)]);
}

bool CPageSourceFile::CheckPageFromFile(int page)
{
    // The page must start where the page before it ends and hold exactly what the
    // report gives from there under today's rules.
    std::uint64_t expectedStart = 0;
    if (page > 1) {
        const GRIndex* previous = m_index->Lookup(page - 1);
        if (!previous)
            return false;
        expectedStart = previous->end;
    }
    const GRIndex* found = m_index->Lookup(page);
    if (!found)
        return false;
    const GRIndex record = *found;
    if (record.start != expectedStart)
        return false;
    const PageExtent extent = ScanPage(record.start);
    if (extent.lines != record.lines || record.end != (extent.atEnd ? 0 : extent.next))
        return false;
    if (m_pagesChecked.size() <= std::size_t(page))
        m_pagesChecked.resize(std::size_t(m_index->PagesFromFile()) + 1, false);
    m_pagesChecked[std::size_t(page)] = true;
    return true;
}

bool CPageSourceFile::BuildIndexOnce(int target)
{
    if (target <= m_ix.pagesIndexed)
        return true;
    if (m_ix.indexAllBuilt)
        return false;
    std::uint64_t position = m_ix.pagesIndexed > 0 ? m_ix.lastIndexedEnd : 0;

    for (std::int64_t next64 = std::int64_t(m_ix.pagesIndexed) + 1; next64 <= target; ++next64) {
        const int page = static_cast<int>(next64);
        GRIndex* record = m_index->Lookup(page);
        if (!record)
            return false;
        record->start = position;
        const PageExtent extent = ScanPage(position);
        const unsigned lines = extent.lines;
        const bool atEnd = extent.atEnd;
        const std::uint64_t next = extent.next;

        if (atEnd) {
            record->end = 0;
            record->lines = static_cast<std::uint16_t>(lines);
            m_ix.indexAllBuilt = true;
            m_ix.pagesIndexed = m_ix.estimatedPages = page;
            m_ix.lastIndexedEnd = 0;
            return page == target;
        }
        record->end = next;
        record->lines = static_cast<std::uint16_t>(lines);
        position = next;
        m_ix.pagesIndexed = page;
        m_ix.lastIndexedEnd = next;
    }
    m_ix.pagesIndexed = target;
    UpdateEstimate(m_ix);
    return true;
}

GRIndex* CPageSourceFile::LocatePage(int page)
{
    if (!m_index || page < 1)
        return nullptr;
    if (page > m_ix.pagesIndexed && (m_ix.indexAllBuilt || !BuildIndexToPage(page)))
        return nullptr;
    GRIndex* record = m_index->Lookup(page);
    if (!record && m_index->Untrusted()) {
        RebuildIndex();
        if (!BuildIndexToPage(page))
            return nullptr;
        record = m_index->Lookup(page);
    }
    // The index file is only a cache: a page taken from it is read once against the
    // report before anyone reads its lines, and any difference rebuilds the index.
    if (record && PageNeedsCheck(page) && !CheckPageFromFile(page)) {
        RebuildIndex();
        if (!BuildIndexToPage(page))
            return nullptr;
        record = m_index->Lookup(page);
    } else if (record) {
        record = m_index->Lookup(page); // checking may have moved the block in memory
    }
    return record;
}

bool CPageSourceFile::GoToPage(int page)
{
    const GRIndex* record = LocatePage(page);
    if (!record)
        return false;
    Seek(static_cast<std::int64_t>(record->start), 0);
    return true;
}

std::uint16_t CPageSourceFile::GetLinesInPage(int page)
{
    const GRIndex* record = LocatePage(page);
    if (!record)
        return 0;
    Seek(static_cast<std::int64_t>(record->start), 0);
    return record->lines;
}

void CPageSourceFile::RebuildIndex()
{
    if (!m_index)
        return;
    m_ix.indexAllBuilt = false;
    m_ix.pagesIndexed = m_ix.estimatedPages = 0;
    m_ix.lastIndexedEnd = 0;
    m_pagesChecked.clear();
    m_index->Clear(false);
    m_index->Reset(false);
}

void CPageSourceFile::SetPageIndexFileName(const char* path)
{
    if (m_index) {
        m_pagesChecked.clear();
        m_index->SetFileName(path ? path : "");
    }
}

bool CPageSourceFile::GetPageIndexFileName(char* buffer, std::uint32_t length) const
{
    if (!m_index || !buffer)
        return false;
    const std::string& name = m_index->FileName();
    if (name.size() >= length)
        return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

bool CPageSourceFile::SavePageIndexFile(char* buffer, std::uint32_t length)
{
    // Without a named file there is nothing that could be kept.
    if (!m_index || m_index->FileName().empty())
        return false;
    while (!m_ix.indexAllBuilt) {
        if (!BuildIndexToPage(m_ix.pagesIndexed + 1) && !m_ix.indexAllBuilt)
            return false;
    }
    if (!m_index->Save())
        return false;
    if (buffer && length > 0) {
        const std::string& name = m_index->FileName();
        const std::size_t n = std::min<std::size_t>(name.size(), length - 1);
        std::memcpy(buffer, name.data(), n);
        buffer[n] = '\0';
    }
    return true;
}

bool CPageSourceFile::ReopenPageIndexFile()
{
    return m_index && m_index->Reopen();
}

} // namespace pagefeed
