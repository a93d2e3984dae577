// The report view's Copy: the selected rows and columns of the report as
// clipboard text, or as the data of a drag started by Ctrl+click in the
// selection.

#include "inputui/GViewWnd.h"

#include "core/ExternalFile.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"
#include "inputui/ClipCopy.h"
#include "inputui/ReportDialogs.h"

#include <mutex>
#include <string>

namespace tarnwick {

namespace {

class WaitCursor {
public:
    explicit WaitCursor(CGViewWnd& view) : m_view(view) { m_view.SetWaitCursor(true); }
    ~WaitCursor() { m_view.SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CGViewWnd& m_view;
};

} // namespace

void CGViewWnd::OnCopy()
{
    m_copyDrag = false;
    CopySelection();
}

void CGViewWnd::CopySelection()
{
    PBox box = m_doc->GetSelection();
    if (box.IsEmpty() || !HasReport()) {
        MessageBeep();
        return;
    }
    box.Normalize();
    if (box.startPage <= 0) {
        MessageBeep();
        return;
    }
    // Kept for the whole copy: a drag's own loop may make another object current.
    const std::shared_ptr<CClipCopyObject> clip = CClipCopyObject::Create(this, m_copyDrag, false);
    if (m_clipByteLimit > 0)
        clip->SetByteLimit(m_clipByteLimit);
    if (!clip->Begin())
        return;
    {
        WaitCursor wait(*this);
        std::lock_guard guard(PageCacheLock());
        CGPageCache& cache = Cache();
        std::string row;
        int rows = 0;
        for (int page = box.startPage; page <= box.endPage && clip->IsWithinLimits(); ++page) {
            const PlPage* p = cache.GetPage(page);
            if (!p && cache.LoadSparePage(page))
                p = cache.GetSparePage();
            if (!p)
                continue;
            const int first = page == box.startPage ? box.startLine : 1;
            const int last = page == box.endPage ? box.endLine : p->GetLineCount();
            for (int l = first; l <= last; ++l) {
                // Gap rows of the selection are no report lines.
                const PlLine* line = l <= p->GetLineCount() ? p->GetLine(l) : nullptr;
                if (!line)
                    continue;
                CClipCopyObject::SliceColumns(line->GetText(), box.leftColumn, box.rightColumn, row);
                if (!clip->CanAddRow(rows + 1))
                    break;
                clip->WriteTextRow(row, !(page == box.endPage && l == box.endLine));
                ++rows;
            }
        }
    }
    clip->CacheData();
    clip->Publish();
    clip->ReportTruncation();
}

} // namespace tarnwick
