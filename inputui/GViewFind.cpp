// Finding text in the report view: from the column after the selection (or
// before it, upwards), line by line through the cached pages, then on through
// the page source. A found text becomes the selection, shown four rows above
// the bottom of the window. The report view answers the find dialog here:
// Find Next runs under the find progress window.

#include "inputui/GViewWnd.h"

#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindProgressDlg.h"
#include "dialogbase/WindowUtils.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"
#include "engine/ProcessObjects.h"

#include <algorithm>

namespace tarnwick {

namespace {

struct FindSpot {
    int page = 0, line = 0, column = 0;
};

std::string_view LineText(const PlPage& page, int line)
{
    const PlLine* pl = page.GetLine(line);
    std::string_view text = pl ? std::string_view(pl->GetText()) : std::string_view();
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    return text;
}

bool SameText(std::string_view a, std::string_view b, bool matchCase)
{
    return matchCase ? a == b : cp1252::equalsNoCase(a, b);
}

// The column of the text in the line, scanning from column `from` in the
// direction; -1 when it is not there. Upwards a start that leaves less than the
// text's length is moved back.
int ScanLine(std::string_view line, std::string_view text, int from, bool down, bool matchCase)
{
    const int last = static_cast<int>(line.size()) - static_cast<int>(text.size());
    if (last < 0)
        return -1;
    const auto at = [&](int column) {
        return SameText(line.substr(static_cast<size_t>(column), text.size()), text, matchCase);
    };
    if (down) {
        for (int column = std::max(from, 0); column <= last; ++column)
            if (at(column))
                return column;
    } else {
        for (int column = std::min(from, last); column >= 0; --column)
            if (at(column))
                return column;
    }
    return -1;
}

// Pumps the find progress between lines; true when its Cancel was pressed.
bool FindCancelled()
{
    IFindProgress* progress = GetFindProgress();
    if (!progress)
        return false;
    progress->PumpMessages();
    return progress->IsCancelled();
}

// Searches one page's lines from `line` (0: its first line down, or its last
// line up) and, on the first line, from `column`; kEnd starts a line at its end.
constexpr int kFromEnd = 1 << 30;

bool ScanPage(const PlPage& page, std::string_view text, bool down, bool matchCase, int line, int column,
              bool& cancelled, FindSpot& spot)
{
    const int lines = page.GetLineCount();
    if (line <= 0)
        line = down ? 1 : lines;
    if (line > lines) {
        // A start in the gap after the page: down there is nothing more on it.
        if (down)
            return false;
        line = lines;
        column = kFromEnd;
    }
    bool first = true;
    for (int l = line; down ? l <= lines : l >= 1; l += down ? 1 : -1) {
        if (!first && FindCancelled()) {
            cancelled = true;
            return false;
        }
        const int from = first ? column : (down ? 0 : kFromEnd);
        first = false;
        const int found = ScanLine(LineText(page, l), text, from, down, matchCase);
        if (found >= 0) {
            spot = {0, l, found};
            return true;
        }
    }
    return false;
}

// FindWithProgress's answers.
constexpr int kFound = 6;
constexpr int kNotFound = 7;
constexpr unsigned kSearchingText = 70; // "Searching "
constexpr int kProgressNameChars = 25;

} // namespace

bool CGViewWnd::FindText(const std::string& text, bool down, bool matchCase, bool enabled)
{
    if (!enabled || text.empty() || !HasReport())
        return false;
    std::lock_guard guard(PageCacheLock());

    // Where the search starts.
    PBox box = m_doc->GetSelection();
    box.Normalize();
    int page = 1, line = 1, column = 0;
    if (box.startPage > 0 && IsBoxOnScreen(box)) {
        page = box.startPage;
        line = box.startLine;
        column = box.leftColumn + (down ? 1 : -1);
    } else if (!box.IsEmpty()) {
        page = m_topPage;
        line = m_topLine;
    }

    // The cached pages first, line by line.
    CGPageCache& cache = Cache();
    const auto cached = [&](int p) -> const PlPage* {
        return cache.GetCount() > 0 && p >= cache.GetFirstPage() && p <= cache.GetLastPage() ? cache.GetPage(p)
                                                                                                : nullptr;
    };
    FindSpot spot;
    bool found = false;
    bool cancelled = false;
    bool first = true;
    int p = page;
    for (const PlPage* pg = cached(p); pg; pg = cached(p)) {
        if (!first && FindCancelled())
            return false;
        if (ScanPage(*pg, text, down, matchCase, first ? line : 0, first ? column : (down ? 0 : kFromEnd), cancelled,
                     spot)) {
            spot.page = p;
            found = true;
            break;
        }
        if (cancelled)
            return false;
        first = false;
        p += down ? 1 : -1;
        if (p < 1)
            return false;
    }

    // Then on through the page source, from the first page outside the window.
    if (!found) {
        int foundLine = 0, foundColumn = 0, foundPage = 0;
        if (!m_doc->GetPages().FindText(p, text, down, matchCase, foundPage, foundLine, foundColumn))
            return false;
        spot = {foundPage, foundLine, foundColumn};
        // The page source gives a page's first match; upwards its last one is next.
        if (!down && cache.LoadSparePage(foundPage))
            if (const PlPage* spare = cache.GetSparePage(); spare
                && ScanPage(*spare, text, false, matchCase, 0, kFromEnd, cancelled, spot))
                spot.page = foundPage;
        if (cancelled)
            return false;
    }

    ShowPosition(spot.page, spot.line, spot.column, static_cast<int>(text.size()), true, 4);
    ShowSelectionStatus();
    // The find dialog stays open over the report: it must not hide what it found.
    if (CObFindReplaceDialog* dialog = GetFindReplaceDialog(); dialog && dialog->isVisible())
        MoveWindowClearOfRect(dialog, GetSelectionScreenRect());
    return true;
}

bool CGViewWnd::CanFind() const
{
    return HasReport();
}

void CGViewWnd::RestartSearch()
{
    // With no selection the next search starts at page 1, line 1.
    ClearSelection();
}

void CGViewWnd::DoFindNext()
{
    // A cancelled search ends as one that found nothing.
    FinishFind(FindWithProgress() == kFound, false);
}

int CGViewWnd::FindWithProgress(std::function<std::int64_t()> clock)
{
    const COV_FIND_STATE& state = GetFindState();
    std::string name;
    if (CExtFileList* list = FileList())
        name = list->GetFirstFileName().value_or(std::string());
    AbbreviatePath(name, kProgressNameChars);
    bool found = false;
    {
        CFindProgressDlg progress(this, std::move(clock));
        // The path is native (UTF-8); only the message is Windows-1252.
        progress.SetShownText(cp1252::toQString(LoadResString(kSearchingText)) + QString::fromStdString(name));
        found = FindText(state.findText, state.searchDown, state.matchCase, true);
        progress.hide();
    }
    if (found)
        m_doc->ResetTitle();
    return found ? kFound : kNotFound;
}

void CGViewWnd::DestroyFindReplaceDialog()
{
    tarnwick::DestroyFindReplaceDialog();
}

} // namespace tarnwick
