/*
 * Holds the open report input file: opens and closes it through the file list, owns the page
 * cache, and counts pages incrementally under the page cache lock with a wait cursor or a progress
 * dialog. It maps pages to scroll bar positions and keeps the view's font and colour settings.
 * Each document registers itself in a process-wide atomic pointer that GetReportDoc reads.
 */
#include "engine/PelicorDoc.h"

#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/Messages.h"
#include "core/ReportServices.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "resources/StringIds.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace tarnwick {

namespace {

constexpr unsigned kLoadingInputFile = 13506;
constexpr unsigned kEmptyTitle = 94;
std::atomic<CPelicorDoc*> g_reportDoc{nullptr};

// The fallback is parsed into color first, then the stored text is parsed over it.
COLORREF ReadColor(std::string_view section, std::string_view key, std::string_view fallback)
{
    COLORREF color = 0;
    ParseRgbText(fallback, color);
    ParseRgbText(settings::readText(section, key, fallback), color);
    return color;
}

// The load progress dialog while pages are counted; null when none is shown.
// A build's worker reaches it through the process-wide handle, which is taken
// away (waiting for a worker's call under way) before the dialog goes.
class LoadProgress {
public:
    void Show(int total)
    {
        m_dialog = GetShellUi()->CreateProgressDialog("CDCalcProgress");
        // If no dialog is created, nothing is registered and Get returns null, which every caller
        // checks.
        if (!m_dialog)
            return;
        m_dialog->Start(total, LoadResString(kLoadingInputFile), false, false);
        SetLoadProgress(m_dialog.get());
    }
    IProgressDialog* Get() const { return m_dialog.get(); }
    void Destroy()
    {
        if (m_dialog) {
            SetLoadProgress(nullptr);
            m_dialog.reset();
        }
    }
    ~LoadProgress() { Destroy(); }

private:
    std::unique_ptr<IProgressDialog> m_dialog;
};

class WaitCursor {
public:
    // Marks the cursor as set only when a view exists, so the destructor restores only what was
    // changed.
    void Show()
    {
        if (IReportView* view = GetReportView()) {
            view->SetWaitCursor(true);
            m_on = true;
        }
    }
    ~WaitCursor()
    {
        if (m_on)
            if (IReportView* view = GetReportView())
                view->SetWaitCursor(false);
    }

private:
    bool m_on = false;
};

} // namespace

CPelicorDoc* GetReportDoc() { return g_reportDoc.load(); }

bool IsInputFileOpen()
{
    CExtFileList* list = GetExtFileList();
    return list && list->GetCurrentFile();
}

CPelicorDoc::CPelicorDoc(CExtFileList* files) : m_files(files), m_pages(files, this)
{
    g_reportDoc.store(this);
}

// Settings are written only if they were loaded. The global pointer is cleared only while it still
// points at this document, so a newer document's registration survives.
CPelicorDoc::~CPelicorDoc()
{
    SaveViewSettings();
    CPelicorDoc* self = this;
    g_reportDoc.compare_exchange_strong(self, nullptr);
}

CExtFileList* CPelicorDoc::Files() const { return m_files ? m_files : GetExtFileList(); }

ExternalFile* CPelicorDoc::CurrentFile() const
{
    CExtFileList* list = Files();
    return list ? list->GetCurrentFile() : nullptr;
}

// Lock-free maximum: on failure compare_exchange_weak reloads current, so the loop ends once the
// stored width is at least width or the store succeeds.
void CPelicorDoc::NoteWidestLine(int width)
{
    int current = m_widestLine.load(std::memory_order_relaxed);
    while (width > current && !m_widestLine.compare_exchange_weak(current, width, std::memory_order_relaxed)) {
    }
}

bool CPelicorDoc::OpenReport(const std::string& path)
{
    // Closing first resets every counter and the title, so a failed open leaves no report open.
    CloseInputFiles();
    CExtFileList* list = Files();
    bool wasOpen = false;
    if (!list || !list->OpenCurrentFile(path, wasOpen)) {
        ShowMessagePath(MB_OK | MB_ICONSTOP, ids::kCannotOpenFile, path);
        return false;
    }
    // The cache is tagged with the new file's id so its pages belong to this report.
    m_pages.GetCache().Clear();
    m_pages.GetCache().SetFileId(list->GetCurrentFileId());
    m_title = std::filesystem::path(path).filename().string();
    if (IReportView* view = GetReportView()) {
        view->ReloadReport(!wasOpen);
        view->ScrollFullyLeft();
    }
    return true;
}

void CPelicorDoc::CloseInputFiles()
{
    if (IReportView* view = GetReportView())
        view->DestroyFindReplaceDialog();
    if (CExtFileList* list = Files())
        list->CloseAll();
    // The pages held belong to the report just closed; a later read must not see them.
    m_pages.GetCache().Clear();
    m_selection.Reset();
    m_pagesCounted = 0;
    m_countingFinished = false;
    m_pageCount = 1;
    // These are the values for a document with no report: one page, one line per page and a widest
    // line of 40.
    m_widestLine.store(40, std::memory_order_relaxed);
    m_scrollRequested = false;
    m_scrollByPage = false;
    m_scrollRange = 0;
    m_linesPerPage = 1;
    m_title.clear();
}

void CPelicorDoc::ResetTitle()
{
    m_title = cp1252::toUtf8(LoadResString(kEmptyTitle));
}

// Forces a full recount; CountPages will start again from page 1.
void CPelicorDoc::ResetPageCount()
{
    m_pagesCounted = 0;
    m_countingFinished = false;
    if (ExternalFile* file = CurrentFile())
        file->RebuildIndex();
}

void CPelicorDoc::UpdateScrollRange()
{
    ExternalFile* file = CurrentFile();
    // With a complete index the count is exact and final; otherwise the total is the file's
    // estimate, and one page when no file is open.
    if (file && file->IsIndexComplete()) {
        m_countingFinished = true;
        m_pagesCounted = m_pageCount = file->GetPagesIndexed();
    } else {
        m_countingFinished = false;
        m_pagesCounted = file ? file->GetPagesIndexed() : 0;
        m_pageCount = file ? file->GetTotalPages() : 1;
    }
    ApplyScrollArithmetic();
}

// Past kScrollLimit pages, the scroll bar moves one unit per page, scaled by kScrollLimit / pages.
// Otherwise each page gets min(pageBreakLine, kScrollLimit / pages) lines, at least one, so the
// range stays within kScrollLimit. With pageBreakLine 60 and kScrollLimit / pages equal to 10,
// each page gets 10 lines and the range is 10 per page.
void CPelicorDoc::ApplyScrollArithmetic()
{
    if (m_pageCount < 1)
        m_pageCount = 1;
    m_scrollByPage = m_pageCount > kScrollLimit;
    m_scrollScale = m_scrollByPage ? static_cast<double>(kScrollLimit) / m_pageCount : 1.0;
    m_linesPerPage = m_scrollByPage ? 1 : std::min(GetInputSettings().pageBreakLine, kScrollLimit / m_pageCount);
    if (m_linesPerPage < 1)
        m_linesPerPage = 1;
    m_scrollRange = m_linesPerPage * m_pageCount;
}

// Pages are 1-based. With 10 lines per page, page 3 starts at position 20; with one line per page,
// the page number is the position.
int CPelicorDoc::ScrollPositionOf(int page) const
{
    if (m_scrollByPage)
        return static_cast<int>(page * m_scrollScale);
    if (m_linesPerPage < 2)
        return page;
    return m_linesPerPage * (page - 1);
}

// Returns true only when the user cancels, with stoppedAt at that page. An end of report sets
// stoppedAt to the last page indexed. At most 20 remaining estimated pages get a wait cursor; more
// get a progress dialog sized to the estimate.
bool CPelicorDoc::CountPages(int& stoppedAt)
{
    if (m_countingFinished) {
        stoppedAt = m_pagesCounted;
        return false;
    }
    std::lock_guard guard(PageCacheLock());
    ExternalFile* file = CurrentFile();
    CGPageCache& cache = m_pages.GetCache();
    WaitCursor wait;
    LoadProgress progress;
    if (m_pageCount - m_pagesCounted <= 20) {
        wait.Show();
    } else {
        if (file)
            m_pageCount = std::max(file->GetTotalPages(), 1);
        progress.Show(m_pageCount);
    }
    // For an estimate of 100, step is 12 and checkpoint is 75. At both points the estimate is read
    // again.
    const int step = m_pageCount > 15 ? m_pageCount / 8 : 2;
    int checkpoint = std::max(2, m_pageCount / 4 + m_pageCount / 2);
    int i = std::max(m_pagesCounted, 1);
    // The loop runs step pages past the estimate to catch an estimate that is too low.
    // UpdateScrollRange rewrites m_pageCount on each pass, so the bound follows the file's latest
    // figure.
    for (; i <= m_pageCount + step; ++i) {
        // Pages already in the cache need no indexing.
        if (cache.GetPage(i))
            continue;
        const bool indexed = cache.EnsurePageIndexed(i);
        UpdateScrollRange();
        if (!indexed) {
            stoppedAt = i - 1;
            break;
        }
        if ((i == checkpoint || i == step) && file) {
            m_pageCount = std::max(file->GetTotalPages(), 1);
            checkpoint = std::max(2, m_pageCount / 4 + m_pageCount / 2);
            if (progress.Get())
                progress.Get()->SetRangeUpper(m_pageCount);
        }
        if (IProgressDialog* dialog = progress.Get()) {
            dialog->UpdateRecordProgress(i, false);
            if (dialog->IsCancelled()) {
                stoppedAt = i;
                return true;
            }
        }
    }
    // After a break, i is the first page that could not be indexed, so i - 1 is the last page, and
    // never less than 1.
    m_pageCount = std::max(i - 1, 1);
    ApplyScrollArithmetic();
    return false;
}

// Counts only up to lastPage and returns true only on cancel. Indexing stops silently where the
// report ends.
bool CPelicorDoc::CountPagesTo(int lastPage, int& stoppedAt, bool showProgress)
{
    if (m_countingFinished)
        return false;
    std::lock_guard guard(PageCacheLock());
    ExternalFile* file = CurrentFile();
    CGPageCache& cache = m_pages.GetCache();
    WaitCursor wait;
    LoadProgress progress;
    if (showProgress && lastPage - m_pagesCounted > 20) {
        if (file)
            m_pageCount = std::max(file->GetTotalPages(), 1);
        progress.Show(m_pageCount);
    } else {
        wait.Show();
    }
    for (int i = std::max(m_pagesCounted, 1); i <= lastPage; ++i) {
        if (cache.GetPage(i))
            continue;
        const bool indexed = cache.EnsurePageIndexed(i);
        UpdateScrollRange();
        if (indexed && progress.Get()) {
            progress.Get()->UpdateRecordProgress(i, false);
            if (progress.Get()->IsCancelled()) {
                stoppedAt = i;
                return true;
            }
        }
        if (!indexed)
            break; // the report ends before the page asked for
    }
    return false;
}

bool CPelicorDoc::RequestScrollToPage(int page, int verticalPosition, int scrollBarPosition)
{
    // False means nothing was requested: counting is finished or the page is already counted.
    if (m_countingFinished || page <= m_pagesCounted)
        return false;
    m_scrollRequested = true;
    m_requestPage = page;
    m_requestVertical = verticalPosition;
    m_requestScrollBar = scrollBarPosition;
    ScrollToRequestedPage();
    return true;
}

void CPelicorDoc::ScrollToRequestedPage()
{
    IReportView* view = GetReportView();
    if (view)
        view->SetScrollBarPosition(m_requestScrollBar);
    // The scroll bar moves first. On cancel, the target falls back to the page reached and its
    // scroll position is recomputed.
    int stoppedAt = m_requestPage;
    if (CountPagesTo(m_requestPage, stoppedAt, true)) {
        m_requestPage = stoppedAt;
        m_requestScrollBar = ScrollPositionOf(stoppedAt);
    }
    m_scrollRequested = false;
    if (view)
        view->ShowPosition(m_requestPage, 1, 0, 0, true, 4);
}

int CPelicorDoc::CountSelectedLines(const PBox& box)
{
    if (box.IsEmpty())
        return 0;
    CGPageCache& cache = m_pages.GetCache();
    int total = 0;
    for (int p = box.startPage; p <= box.endPage; ++p) {
        const PlPage* page = cache.GetPage(p);
        if (!page && cache.LoadSparePage(p))
            page = cache.GetSparePage();
        if (!page)
            break;
        const int from = p == box.startPage ? box.startLine : 1;
        const int to = p == box.endPage ? box.endLine : page->GetLineCount();
        // max(0) keeps a reversed range on one page from subtracting.
        total += std::max(0, to - from + 1);
    }
    return total;
}

void CPelicorDoc::LoadViewSettings()
{
    using namespace keys;
    // A negative stored count of white lines is clamped to 0.
    m_whiteLines = std::max(0, settings::readInt(kInputView, kWhiteLines, 6));
    m_greenBarColor = ReadColor(kColors, kGreenbarColor, "144,255,200");
    m_useGreenBar = settings::readInt(kInputView, kUseGreenBar, 0) != 0;
    // A font's name is the system's: native UTF-8, as the view asks for it.
    m_fontFace = settings::readPath(kInputView, kFont, "Courier New");
    m_fontPoints = settings::readInt(kInputView, kFontSize, 12);
    m_highlightText = ReadColor(kInputView, kHighlightedTextColor, "0,0,0");
    m_highlightBk = ReadColor(kInputView, kHighlightedBkColor, "192,192,192");
    // Only from here on does SaveViewSettings write anything back.
    m_settingsLoaded = true;
}

void CPelicorDoc::SaveViewSettings()
{
    if (!m_settingsLoaded)
        return;
    // Only the font, its size and the green bar switch are written; the colours and white lines
    // are read but never saved here.
    settings::writePath(keys::kInputView, keys::kFont, m_fontFace);
    settings::writeInt(keys::kInputView, keys::kFontSize, m_fontPoints);
    settings::writeInt(keys::kInputView, keys::kUseGreenBar, m_useGreenBar ? 1 : 0);
}

void CPelicorDoc::SetViewFont(std::string face, int points)
{
    m_fontFace = std::move(face);
    m_fontPoints = points;
}

} // namespace tarnwick
