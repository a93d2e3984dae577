/*
 * Keeps the list of added reports and the two open readers that share them. AddFile records a
 * report once by path, converts an HTML report to a text work file and stores a page-count
 * estimate. OpenSlot then opens the report in one of two slots: m_current points at the view's
 * reader and m_extraction at the extraction's, and when both slots are full the slot the other
 * role is not using is emptied. CloseCurrentFile drops the view's report from the list together
 * with its work files, and ApplyPageSettings re-indexes the view's report after the settings
 * change. Bookmarks live in each report's entry, kept in (page, line) order together with an
 * absolute line so they can be placed again after repaging.
 */
#include "core/ExtFileList.h"

#include "core/HtmlReportConverter.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "core/WorkFiles.h"
#include "resources/StringIds.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {

namespace {

constexpr unsigned kTooManyFiles = 1267;
constexpr unsigned kExtensionNotAllowed = 1210;

// The process-wide list pointer is atomic, so GetExtFileList and SetExtFileList can be called from
// different threads without a data race on it.
std::atomic<CExtFileList*> g_extFileList{nullptr};

// The extension without its point, as written.
std::string ExtensionOf(const std::string& path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    // Example: "reports/a.HTM" gives ".HTM" from filesystem and then "HTM". A path with no
    // extension gives an empty string, and the guard is needed because substr(1) on an empty
    // string throws.
    return ext.empty() ? ext : ext.substr(1);
}

void RemoveIfExists(const std::string& path)
{
    // An empty name means no work file was made. Removal errors are swallowed through the
    // error_code, so a work file that is already gone raises no exception.
    if (!path.empty()) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
}

bool Before(int page1, int line1, int page2, int line2)
{
    // This is a strict (page, line) order: a position is not before itself. GetNext relies on this
    // to skip the mark at the position it starts from.
    return page1 < page2 || (page1 == page2 && line1 < line2);
}

} // namespace

CExtFileList* GetExtFileList() { return g_extFileList.load(); }
void SetExtFileList(CExtFileList* list) { g_extFileList.store(list); }

// ---- Line numbers across pages ----

int GetAbsoluteLine(int page, int line, ExternalFile& file)
{
    long long absolute = line;
    for (int p = 1; p < page; ++p)
        absolute += file.GetLinesInPage(p);
    return static_cast<int>(std::min<long long>(absolute, INT32_MAX));
}

bool GetPageAndLine(int absoluteLine, int& page, int& line, ExternalFile& file)
{
    long long sum = 0;
    for (int p = 1;; ++p) {
        const int count = file.GetLinesInPage(p);
        if (count <= 0)
            return false;
        sum += count;
        if (sum >= absoluteLine) {
            page = p;
            line = sum == absoluteLine ? count : static_cast<int>(absoluteLine + count - sum);
            return true;
        }
    }
}

// ---- Bookmarks ----

bool CReportBookmarks::IsBookmarked(int page, int line) const
{
    return std::any_of(m_marks.begin(), m_marks.end(),
                       [&](const CReportBookmark& b) { return b.page == page && b.line == line; });
}

void CReportBookmarks::Toggle(int page, int line, ExternalFile& file)
{
    auto it = std::find_if(m_marks.begin(), m_marks.end(),
                           [&](const CReportBookmark& b) { return b.page == page && b.line == line; });
    // A mark already at this position is removed, so a position is never stored twice.
    if (it != m_marks.end()) {
        m_marks.erase(it);
        return;
    }
    // Otherwise the new mark goes in before the first mark that comes after it, which keeps
    // m_marks sorted without re-sorting. Its absolute line is stored so Recompute can place it
    // again.
    it = std::find_if(m_marks.begin(), m_marks.end(),
                      [&](const CReportBookmark& b) { return Before(page, line, b.page, b.line); });
    m_marks.insert(it, CReportBookmark{GetAbsoluteLine(page, line, file), page, line});
}

bool CReportBookmarks::GetNext(int& page, int& line) const
{
    if (m_marks.empty())
        return false;
    // Takes the first mark strictly after the position; past the last mark the search wraps to the
    // first one.
    auto it = std::find_if(m_marks.begin(), m_marks.end(),
                           [&](const CReportBookmark& b) { return Before(page, line, b.page, b.line); });
    if (it == m_marks.end())
        it = m_marks.begin();
    page = it->page;
    line = it->line;
    return true;
}

bool CReportBookmarks::GetPrevious(int& page, int& line) const
{
    if (m_marks.empty())
        return false;
    // Finds the first mark at or after the position; the mark before it is the previous one. When
    // no mark lies at or after the position, the last mark is the previous one, and when the first
    // mark does, the search wraps around to the last mark.
    auto it = std::find_if(m_marks.begin(), m_marks.end(),
                           [&](const CReportBookmark& b) { return !Before(b.page, b.line, page, line); });
    const CReportBookmark& mark = (it == m_marks.end() || it == m_marks.begin()) ? m_marks.back() : *(it - 1);
    page = mark.page;
    line = mark.line;
    return true;
}

void CReportBookmarks::Recompute(ExternalFile& file)
{
    // Runs from the end, so erasing a mark does not shift the marks still to be visited. A mark
    // whose absolute line lies past the report's last page is dropped.
    for (size_t i = m_marks.size(); i-- > 0;) {
        CReportBookmark& b = m_marks[i];
        if (!GetPageAndLine(b.absoluteLine, b.page, b.line, file))
            m_marks.erase(m_marks.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- The list ----

CExtFileList::~CExtFileList() { CloseAll(); }

int CExtFileList::IsHtmlReport(const std::string& path)
{
    const std::string ext = ExtensionOf(path);
    if (!cp1252::equalsNoCase(ext, "html") && !cp1252::equalsNoCase(ext, "htm") && !cp1252::equalsNoCase(ext, "asp"))
        return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buffer[1000];
    ssize_t n;
    // Only the first 1000 bytes are read, in one read that is retried on EINTR, and the file is
    // closed before they are examined. An empty file, or one holding only blanks, gives 0.
    do
        n = ::read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0)
        return -1;
    for (ssize_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(buffer[i]);
        if (!cp1252::isSpace(c))
            return c == '<' ? 1 : 0;
    }
    return 0;
}

void CExtFileList::DeleteWorkFiles(const CExtFileInfo& info)
{
    RemoveIfExists(info.convertedName);
    RemoveIfExists(info.indexFileName);
}

bool CExtFileList::AddFile(const std::string& path, std::uint16_t& id, const std::string* indexFileName)
{
    // A path already in the list is not added again: its existing id is returned and the call
    // succeeds.
    if (const CExtFileInfo* existing = FindFile(path)) {
        id = existing->id;
        return true;
    }
    if (GetFileCount() >= kMaxFiles)
        return false;
    auto info = std::make_unique<CExtFileInfo>();
    int html = IsHtmlReport(path);
    // An HTML report is converted to a TXT work file. A failed conversion deletes that work file
    // and counts as unreadable, so the report is not added.
    if (html == 1) {
        info->convertedName = MakeWorkFileName("TXT");
        if (!ConvertHtmlReport(path, info->convertedName)) {
            RemoveIfExists(info->convertedName);
            html = -1;
        }
    }
    if (html < 0)
        return false;
    // The converted text is ANSI: that file alone is read without the OEM
    // conversion (the ExternalFile of a converted text says so to the library).
    m_htmlMode = html;
    info->name = path;
    info->id = m_nextId;
    info->sequence = static_cast<std::uint16_t>(m_nextSequence);
    if (indexFileName)
        info->indexFileName = *indexFileName;
    {
        // Counting pages reads lines that the report's reader reads again: its
        // warnings are left to that reader.
        ExternalFile probe;
        // The probe reads exactly what a slot reader will read, taking converted text as ANSI, and
        // it reads quietly. If it cannot open, the converted work file is deleted and nothing is
        // added.
        probe.SetFileIsAnsi(!info->convertedName.empty());
        probe.SetQuiet(true);
        if (!probe.Open(info->ReadPath())) {
            RemoveIfExists(info->convertedName);
            return false;
        }
        // The count stored as the entry's estimate is what GetTotalPages gives after moving to
        // page 2. The probe closes at the end of this block.
        probe.GoToPage(2);
        info->pageCount = probe.GetTotalPages();
    }
    // The new report's bookmarks become the current ones. The id and sequence counters advance
    // only after the entry is stored.
    m_currentBookmarks = &info->bookmarks;
    id = info->id;
    m_files.push_back(std::move(info));
    ++m_nextId;
    ++m_nextSequence;
    return true;
}

bool CExtFileList::CanAddFile(const std::string& path, bool checkLimit)
{
    // The checks run in this order: the file count (only when checkLimit is set), whether the page
    // source opens the file, then the extension. The first failure shows its message and ends the
    // check.
    if (checkLimit && GetFileCount() >= kMaxFiles) {
        ShowMessagePath(MB_OK | MB_ICONSTOP, kTooManyFiles, path);
        return false;
    }
    {
        ExternalFile probe;
        if (!probe.Open(path)) {
            ShowMessagePath(MB_OK | MB_ICONSTOP, ids::kCannotOpenFile, path);
            return false;
        }
    }
    const std::string ext = ExtensionOf(path);
    for (const char* banned : {"PRJ", "XPRJ", "MOD", "XMOD"}) {
        // Extensions compare without regard to case, so "prj" is refused just like "PRJ".
        if (cp1252::equalsNoCase(ext, banned)) {
            ShowMessage(MB_OK | MB_ICONSTOP, kExtensionNotAllowed, ext.c_str());
            return false;
        }
    }
    return true;
}

void CExtFileList::EmptySlot(Slot& slot)
{
    // The role pointers are cleared before the reader is destroyed, so neither m_current nor
    // m_extraction is left pointing at a freed reader.
    if (slot.file.get() == m_current)
        m_current = nullptr;
    if (slot.file.get() == m_extraction)
        m_extraction = nullptr;
    slot.file.reset();
    slot.id = 0;
    slot.name.clear();
}

ExternalFile* CExtFileList::OpenSlot(const std::string& path, bool forExtraction, bool& wasOpen, std::uint16_t& id)
{
    wasOpen = false;
    // A report already open in either slot is shared: the requested role now points at that
    // reader, and wasOpen tells the caller that nothing was opened.
    for (Slot* slot : {&m_slotA, &m_slotB}) {
        if (slot->file && slot->name == path) {
            wasOpen = true;
            (forExtraction ? m_extraction : m_current) = slot->file.get();
            id = slot->id;
            return slot->file.get();
        }
    }
    // AddFile returns the existing id for a known path, so only a new report is converted and
    // counted here.
    if (!AddFile(path, id))
        return nullptr;
    // With both slots full, the slot holding the other role's reader is kept and the other is
    // emptied. Example: opening for the extraction while the view reads slot B empties slot A. If
    // the other role holds nothing, slot A is emptied.
    if (m_slotA.file && m_slotB.file) {
        // Keep the other reader's report open.
        ExternalFile* keep = forExtraction ? m_current : m_extraction;
        EmptySlot(m_slotA.file.get() == keep ? m_slotB : m_slotA);
    }
    CExtFileInfo* info = FindFile(path);
    auto file = std::make_unique<ExternalFile>();
    file->SetFileIsAnsi(!info->convertedName.empty());
    // The entry's index file name is passed, so the first open names the work file and every later
    // open of this report reuses that name. A failed open leaves this role with no reader, while
    // the entry stays in the list.
    if (!file->Open(info->ReadPath(), &info->indexFileName)) {
        (forExtraction ? m_extraction : m_current) = nullptr;
        return nullptr;
    }
    // Slot A is filled first; slot B is used only when A is taken.
    Slot& slot = m_slotA.file ? m_slotB : m_slotA;
    slot.file = std::move(file);
    slot.id = info->id;
    slot.name = path;
    (forExtraction ? m_extraction : m_current) = slot.file.get();
    return slot.file.get();
}

ExternalFile* CExtFileList::OpenCurrentFile(const std::string& path, bool& wasOpen)
{
    // A path other than slot A's first closes the view's report, which also removes its entry,
    // work files and bookmarks from the list.
    if (path != m_slotA.name)
        CloseCurrentFile();
    std::uint16_t id = 0;
    return OpenSlot(path, false, wasOpen, id);
}

ExternalFile* CExtFileList::OpenFile(const std::string& path, std::uint16_t& id)
{
    bool wasOpen = false;
    return OpenSlot(path, true, wasOpen, id);
}

std::string CExtFileList::CloseCurrentFile()
{
    // With no view report, nothing is closed and an empty name is returned.
    if (!m_current)
        return {};
    Slot& slot = m_slotA.file.get() == m_current ? m_slotA : m_slotB;
    const std::string name = slot.name;
    EmptySlot(slot);
    int index = -1;
    if (FindFile(name, &index)) {
        // The current-bookmarks pointer is cleared when it points into the entry about to be
        // destroyed.
        if (m_currentBookmarks == &m_files[index]->bookmarks)
            m_currentBookmarks = nullptr;
        DeleteWorkFiles(*m_files[index]);
        m_files.erase(m_files.begin() + index);
    }
    m_lastFileName.clear();
    // m_lastFileName becomes the remaining report with the highest sequence, that is, the one
    // added last; it stays empty when no report is left.
    int best = -1;
    for (const auto& f : m_files)
        if (f->sequence > best) {
            best = f->sequence;
            m_lastFileName = f->name;
        }
    return m_lastFileName;
}

void CExtFileList::CloseAll()
{
    // The slots are emptied before the entries, so no reader stays open on a work file that is
    // about to be deleted.
    EmptySlot(m_slotA);
    EmptySlot(m_slotB);
    for (const auto& f : m_files)
        DeleteWorkFiles(*f);
    m_files.clear();
    m_currentBookmarks = nullptr;
    m_currentIndex = 0;
    m_nextSequence = 1;
}

ExternalFile* CExtFileList::GetFile(std::uint16_t id) const
{
    // An id of no open report gives no file (never the other reader's report).
    if (id != 0 && id == m_slotA.id)
        return m_slotA.file.get();
    // Emptied slots carry id 0, and an id of 0 never matches.
    if (id != 0 && id == m_slotB.id)
        return m_slotB.file.get();
    return nullptr;
}

std::uint16_t CExtFileList::GetCurrentFileId() const
{
    // When m_current is set but is not slot A's reader, it is taken to be slot B's.
    return m_current && m_current == m_slotA.file.get() ? m_slotA.id : m_current ? m_slotB.id : 0;
}

// Paths compare case-sensitively: two names that differ in case are two files.
CExtFileInfo* CExtFileList::FindFile(const std::string& path, int* index) const
{
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i]->name == path) {
            if (index)
                *index = static_cast<int>(i);
            return m_files[i].get();
        }
    return nullptr;
}

CReportBookmarks* CExtFileList::GetBookmarks(const std::string& path) const
{
    CExtFileInfo* info = FindFile(path);
    return info ? &info->bookmarks : nullptr;
}

std::optional<std::string> CExtFileList::GetFileName(int index)
{
    // Only index 0 names a file: it gives the first entry and records that name in m_lastFileName.
    // Any other index, or an empty list, gives nothing.
    if (index != 0 || m_files.empty())
        return std::nullopt;
    m_lastFileName = m_files.front()->name;
    return m_lastFileName;
}

std::optional<std::string> CExtFileList::GetFirstFileName()
{
    m_currentIndex = 0;
    return GetFileName(0);
}

int CExtFileList::GetPagesBefore(int n) const
{
    // A negative n means the current index. n is clamped to the file count, and the sum saturates
    // at INT32_MAX. Example: estimates of 10, 20 and 5 with n = 2 give 30.
    if (n < 0)
        n = m_currentIndex;
    n = std::min(n, GetFileCount());
    long long sum = 0;
    for (int i = 0; i < n; ++i)
        sum += m_files[i]->pageCount;
    return static_cast<int>(std::min<long long>(sum, INT32_MAX));
}

int CExtFileList::GetTotalPages() const
{
    // With no extraction reader, the total is the sum of every entry's estimate. With one, the
    // last entry's estimate is replaced by that reader's own count: estimates of 10, 20 and 5 with
    // a reader counting 7 give 30 + 7 = 37. With a single entry, the total is the reader's count
    // alone.
    if (!m_extraction)
        return GetPagesBefore(GetFileCount());
    int total = m_extraction->GetTotalPages();
    if (GetFileCount() >= 2)
        total += GetPagesBefore(GetFileCount() - 1);
    return total;
}

bool CExtFileList::IsHtmlMarkerLine(std::string_view line) const
{
    // A marker line needs the latest added report to be HTML, and the line must be longer than
    // three bytes with "<" as its first byte.
    return m_htmlMode == 1 && line.size() > 3 && line[0] == '<';
}

void CExtFileList::ApplyPageSettings()
{
    std::string keep;
    // Only slot A is treated, and only when it holds the view's reader. Page size and hole-page
    // lines are pushed before the index is rebuilt so the index follows the new rules, and
    // bookmarks are recomputed afterwards from the new page lengths. A slot A reader of another
    // role is closed, and slot B is left as it is.
    if (m_slotA.file) {
        if (m_slotA.file.get() == m_current) {
            ExternalFile& file = *m_slotA.file;
            file.ApplyPageSize();
            file.ApplyHolePageLines();
            file.RebuildIndex();
            if (CExtFileInfo* info = FindFile(m_slotA.name)) {
                info->bookmarks.Recompute(file);
                keep = info->indexFileName;
            }
        } else {
            EmptySlot(m_slotA);
        }
    }
    // Every index work file except the kept reader's is deleted. The entries keep their index
    // names, so the next open of such a report reuses that name.
    for (auto& f : m_files) {
        if (!f->indexFileName.empty() && f->indexFileName != keep)
            RemoveIfExists(f->indexFileName);
    }
    // The repaged notice goes out last, and only if a notifier is installed.
    if (m_repaged)
        m_repaged();
}

} // namespace tarnwick
