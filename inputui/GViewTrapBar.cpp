// The report view's template-editing entry points: opening and closing the
// trap bar above the report lines, replacing its samples from the selection,
// New template, Edit and Edit template with the ambiguity dialog, clearing
// templates, and what the bar's session asks of the view while it edits.

#include "inputui/GViewWnd.h"

#include "core/ExtFileList.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "engine/AddressBlockList.h"
#include "engine/FieldReferences.h"
#include "engine/FieldUpkeep.h"
#include "engine/LevelArray.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/ReportDialogs.h"
#include "inputui/ReportViewFrame.h"
#include "inputui/TrapBar.h"
#include "inputui/TrapPageSource.h"
#include "inputui/VerifyDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace tarnwick {

namespace {

// Resource ids passed to ShowMessage and to the ambiguity dialog.
constexpr unsigned kMsgSampleRequired = 1283;
constexpr unsigned kMsgSampleText = 1232;
constexpr unsigned kMsgTooManyLines = 1299;
constexpr unsigned kChooseTemplate = 3205;
constexpr unsigned kTemplatesLabel = 3202;
// Opening the bar and replacing its samples both refuse a selection of more than 64 lines, with
// the too-many-lines message.
constexpr int kMaxSampleLines = 64;

// Carries a template level to the view as a posted event; event() unpacks it and opens the bar
// later, from the event loop.
class CEditTemplateEvent : public QEvent {
public:
    explicit CEditTemplateEvent(int level) : QEvent(static_cast<QEvent::Type>(WM_EDIT_TEMPLATE)), m_level(level) {}
    int Level() const { return m_level; }

private:
    int m_level;
};

// The selection as a box for the bar: start and end in order, emptiness as the view sees it.
PBox NormalizedSelection(const PBox& selection)
{
    // The copy keeps the anchor and cursor; only a non-empty box is normalized, so that start
    // comes before end.
    PBox box = selection;
    box.empty = selection.IsEmpty();
    if (!box.empty)
        box.Normalize();
    return box;
}

} // namespace

// Editing means the guarded bar pointer is live. CloseTrapBar clears it first, so the view counts
// as not editing even while the bar's deleteLater is still pending.
bool CGViewWnd::IsTemplateEditing() const { return !m_trapBar.isNull(); }

CTrapBar* CGViewWnd::GetTrapBar() const { return m_trapBar.data(); }

// While the bar's combined table is current the view shows it; otherwise the
// application's table (null when no frame gave one: callers then use their own).
CReportDB* CGViewWnd::GetReportDB()
{
    // The session's combined table wins over the application's whenever the session has one.
    if (m_trapBar)
        if (CReportDB* combined = m_trapBar->Session().GetReportDB())
            return combined;
    return m_frame ? &m_frame->ApplicationFields() : nullptr;
}

bool CGViewWnd::IsEngineBusy() const { return m_frame && m_frame->IsEngineBusy(); }

bool CGViewWnd::ReadPageLines(int page, std::vector<std::string>& lines)
{
    // The cache lock is held across the lookup and the copy, so the page cannot be replaced while
    // its lines are read.
    std::lock_guard guard(PageCacheLock());
    CGPageCache& cache = Cache();
    const PlPage* p = cache.GetPage(page);
    // A page outside the cache window is read into the spare slot, which leaves the window as it
    // was.
    if (!p && cache.LoadSparePage(page))
        p = cache.GetSparePage();
    if (!p)
        return false;
    // The vector is touched only on success. Entry i holds line i+1, and a missing line gives an
    // empty string, so a page of 3 lines always yields 3 entries.
    lines.clear();
    lines.reserve(static_cast<size_t>(p->GetLineCount()));
    for (int l = 1; l <= p->GetLineCount(); ++l) {
        const PlLine* line = p->GetLine(l);
        lines.push_back(line ? line->GetText() : std::string());
    }
    return true;
}

// ---- Opening and closing --------------------------------------------------------

void CGViewWnd::OpenTrapBar(int level)
{
    // An out-of-range level, a missing frame or no report: nothing opens.
    if (level < 0 || level >= kLevelCount || !m_frame || !HasReport())
        return;
    CLevelArray& levels = GetLevelArray();
    const PBox selection = NormalizedSelection(m_doc->GetSelection());
    // The question is asked only when the level has no samples and nothing is selected. OK opens
    // an empty bar and Cancel stops.
    if (levels[level].GetSampleCount() == 0 && selection.empty
        && ShowMessage(MB_OKCANCEL | MB_ICONSTOP, kMsgSampleRequired) == IDCANCEL)
        return;
    if (!selection.empty && m_doc->CountSelectedLines(selection) > kMaxSampleLines) {
        ShowMessage(MB_ICONSTOP, kMsgTooManyLines);
        return;
    }
    CReportDB& app = m_frame->ApplicationFields();
    // Set when the level has a compiled template but the application table counts no real fields
    // for it; SetWholeRecordHighlight changes it later.
    m_wholeRecord = app.CountRealFields(level) == 0 && levels[level].GetCompiledLength() > 0;
    m_trapSelection = selection;
    // The report goes back to column 0 first, so the HorizontalPosition() handed to BeginEdit is
    // the left edge.
    OnHScroll(SB_LEFT, 0);

    // A bar that is already open is kept as it is; only the accelerators and commands are
    // refreshed.
    if (!m_trapBar) {
        auto* bar = new CTrapBar(levels, app, this, this);
        m_trapBar = bar;
        // The bar's status text goes to pane 2; CloseTrapBar removes the sink and empties that
        // pane.
        bar->SetStatusSink([this](const QString& text) { SetStatus(2, text); });
        bar->SetPageSource(MakeDocPageSource(*m_doc));
        // The bar closes on finished, whatever its result.
        connect(bar, &CTrapBar::finished, this, [this](bool) { CloseTrapBar(); });
        connect(bar, &CTrapBar::replaceSampleRequested, this, &CGViewWnd::ReplaceSampleFromSelection);
        // The editors scroll with the report: they ask the view, which answers with ScrollWithView.
        connect(bar, &CTrapBar::viewScrollRequested, this, [this](int code, int position) {
            OnHScroll(code, position);
        });
        bar->SetTextMargin(m_leftMargin);
        bar->show();
        LayoutTrapBar();
        // Worked out before BeginEdit, which may load samples and change the count this reads.
        const bool fromSelection = levels[level].GetSampleCount() == 0 && !selection.empty;
        // The editors get the widest line plus one column and read report text through
        // ReadPageLines.
        bar->BeginEdit(level, m_doc->GetWidestLine() + 1, m_trapSelection,
                       [this](int page, std::vector<std::string>& lines) { return ReadPageLines(page, lines); },
                       HorizontalPosition(), &m_font);
        // The selected lines are the samples now: the selection has done its work.
        if (fromSelection)
            ClearSelection();
        // Laid out again: BeginEdit may have loaded samples, and the bar's height follows their
        // count.
        LayoutTrapBar();
        viewport()->update();
    }
    // The bar's accelerator table stays loaded while it is open; CloseTrapBar restores the view's
    // table.
    if (m_trapBar)
        m_frame->LoadAccelTable("TrapBar");
    UpdateCommands();
}

void CGViewWnd::CloseTrapBar()
{
    if (CTrapBar* bar = m_trapBar.data()) {
        // Cleared first, so that IsTemplateEditing is false and anything the bar triggers while
        // going sees no bar.
        m_trapBar.clear();
        // The bar may be inside its own OK or Cancel: it goes once that returns.
        bar->disconnect(this);
        bar->SetStatusSink(nullptr);
        // Disabled and hidden at once, so it takes no input until deleteLater removes it.
        bar->setEnabled(false);
        bar->hide();
        bar->deleteLater();
        SetStatus(2, QString());
        // With no bar, this gives the viewport back the top margin.
        LayoutTrapBar();
        viewport()->update();
        setFocus();
        ShowTopPage();
        ShowSelectionStatus();
    }
    // These run even when no bar was open, so repeated calls leave the same state.
    m_wholeRecord = false;
    if (m_frame)
        m_frame->LoadAccelTable("128");
    UpdateCommands();
}

void CGViewWnd::LayoutTrapBar()
{
    if (!m_trapBar) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    // The top margin equals the bar's hinted height, and the bar fills that strip. For example, a
    // hint of 80 moves the report down 80 pixels and puts the bar at area.top()-80.
    const int height = m_trapBar->sizeHint().height();
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    m_trapBar->setGeometry(area.left(), area.top() - height, area.width(), height);
}

bool CGViewWnd::event(QEvent* event)
{
    // The event is consumed even when it is ignored because a bar is already open or no report is
    // loaded.
    if (event->type() == static_cast<QEvent::Type>(WM_EDIT_TEMPLATE)) {
        if (!IsTemplateEditing() && HasReport())
            OpenTrapBar(static_cast<CEditTemplateEvent*>(event)->Level());
        return true;
    }
    // The bar's height follows its sample count: the report lines move below it.
    if (event->type() == QEvent::LayoutRequest && m_trapBar)
        LayoutTrapBar();
    return QAbstractScrollArea::event(event);
}

void CGViewWnd::ReplaceSampleFromSelection()
{
    if (!m_trapBar)
        return;
    // Replacing needs a non-empty selection of at most 64 lines; once it has been read, the
    // selection is cleared.
    const PBox selection = NormalizedSelection(m_doc->GetSelection());
    if (selection.empty) {
        ShowMessage(MB_ICONSTOP, kMsgSampleText);
        return;
    }
    if (m_doc->CountSelectedLines(selection) > kMaxSampleLines) {
        ShowMessage(MB_ICONSTOP, kMsgTooManyLines);
        return;
    }
    m_trapSelection = selection;
    m_trapBar->LoadSamplesFromSelection(
        m_trapSelection, [this](int page, std::vector<std::string>& lines) { return ReadPageLines(page, lines); });
    ClearSelection();
    LayoutTrapBar();
    // Repainted at once rather than on the next update.
    m_trapBar->repaint();
}

// ---- Commands ---------------------------------------------------------------------

void CGViewWnd::OnNewTemplate()
{
    if (IsTemplateEditing() || !HasReport())
        return;
    // A negative result means no level is free, and nothing opens.
    const int level = GetLevelArray().FindFreeLevel();
    if (level >= 0)
        OpenTrapBar(level);
}

void CGViewWnd::OnEditSelectedTemplate()
{
    if (IsTemplateEditing() || !HasReport())
        return;
    const int selected = SelectedTemplate();
    if (selected >= 0 && selected < kLevelCount)
        OpenTrapBar(selected);
}

void CGViewWnd::OnEditTemplateAtSelection()
{
    // Not while a verification run is in progress.
    if (IsTemplateEditing() || IsVerifyBusy())
        return;
    EditTemplateOfHits(CollectHitsUnderSelection().templates);
}

void CGViewWnd::EditTemplateOfHits(const std::vector<int>& templates)
{
    if (templates.empty())
        return;
    // A single hit opens directly. With several, the user picks by name, and Cancel or no choice
    // does nothing.
    int level = templates.front();
    if (templates.size() > 1) {
        QStringList names;
        for (int t : templates)
            names << cp1252::toQString(GetLevelArray()[t].GetName());
        CResolveAmbiguities dialog(kChooseTemplate, kTemplatesLabel, names, this);
        if (dialog.exec() != QDialog::Accepted || dialog.ChosenIndex() < 0)
            return;
        level = templates[static_cast<size_t>(dialog.ChosenIndex())];
    }
    // Posted rather than called, so the bar opens after this returns; event() opens it only if no
    // bar is open by then and a report is loaded.
    QCoreApplication::postEvent(this, new CEditTemplateEvent(level));
}

void CGViewWnd::ClearTemplates(int level)
{
    CLevelArray& levels = GetLevelArray();
    // A negative level clears every level. A level past the count, or a single level with no
    // samples, returns with nothing changed.
    if (level >= kLevelCount || (level >= 0 && levels[level].GetSampleCount() == 0) || !m_frame)
        return;
    CReportDB& app = m_frame->ApplicationFields();
    app.StopProcessing(true);
    const int first = level < 0 ? 0 : level;
    const int last = level < 0 ? kLevelCount - 1 : level;
    // Works from the highest level down. Each level loses its region references, its samples, its
    // template fields and its address blocks.
    for (int i = last; i >= first; --i) {
        levels.ReplaceRegionLevel(i, -1);
        levels[i].Clear();
        RemoveTemplateFields(app, i);
        RemoveTemplateAddressBlocks(i);
    }
    // The tables, address block links, formulas and field lists are brought up to date once, after
    // all levels are cleared.
    app.SetTablesOutOfDate(true);
    RelinkAddressBlocks(&app);
    ReparseAllFormulas(app);
    RebuildTemplateFieldLists();
    // The page header template decides where pages start.
    if (first == 0) {
        if (CExtFileList* list = m_files ? m_files : GetExtFileList())
            list->ApplyPageSettings();
        ReloadReport(true);
    }
    RefreshTemplates();
    viewport()->update();
}

void CGViewWnd::RestoreTemplateDisplay()
{
    GetLevelArray().RestoreDisplay(SelectedTemplate());
}

// ---- What the trap bar asks of the view -----------------------------------------

void CGViewWnd::RepageReport()
{
    // Page settings are applied only with a current file. ReloadReport always runs, and with no
    // report it empties the view.
    if (CExtFileList* list = m_files ? m_files : GetExtFileList(); list && list->GetCurrentFile())
        list->ApplyPageSettings();
    ReloadReport(true);
}

void CGViewWnd::RefreshView()
{
    RefreshTemplates();
    if (m_verify)
        m_verify->UpdateControls();
}

void CGViewWnd::SetWholeRecordHighlight(bool on)
{
    m_wholeRecord = on;
    viewport()->update();
}

void CGViewWnd::SetProfileModified()
{
    if (m_frame)
        m_frame->SetProfileModified();
}

void CGViewWnd::RenumberTemplateInElementTree(int oldLevel, int newLevel)
{
    if (m_frame)
        m_frame->RenumberTemplateInElementTree(oldLevel, newLevel);
}

void CGViewWnd::MarkXmlPreviewOutOfDate()
{
    if (m_frame)
        m_frame->MarkXmlPreviewOutOfDate();
}

// -1 without a frame, which the edit command treats as no selection.
int CGViewWnd::SelectedTemplate() const { return m_frame ? m_frame->SelectedTemplate() : -1; }

void CGViewWnd::BeginTemplateEditing()
{
    if (m_frame)
        m_frame->BeginTemplateEditing();
}

void CGViewWnd::EndTemplateEditing(bool applied, int startLevel, int newLevel)
{
    if (m_frame)
        m_frame->EndTemplateEditing(applied, startLevel, newLevel);
}

} // namespace tarnwick
