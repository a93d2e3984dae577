/*
 * A modeless dialog that checks the report page by page and halts at each stop found. At a stop
 * the user can move the field's edge, ignore that kind of stop for the field, or go on. A
 * zero-interval single-shot timer runs one page per turn, so the event loop runs between pages;
 * Close and accept only set m_cancel, which the next turn obeys. m_position holds the page to
 * check and the current stop, m_ignore the Ignore All choices, and m_carried the template state of
 * the last clean page. UpdateControlTexts rebuilds labels, buttons and tooltips from the running
 * flag and the stop kind.
 */
#include "inputui/VerifyDialog.h"

#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FitTexts.h"
#include "dialogbase/WindowUtils.h"
#include "engine/DisplayField.h"
#include "engine/FieldUpkeep.h"
#include "engine/LevelArray.h"
#include "engine/PlPage.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "inputui/GViewWnd.h"
#include "inputui/TrapBar.h"
#include "inputui/TrapFieldNames.h"
#include "resources/icons/ProgramIcons.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <mutex>

namespace tarnwick {

namespace {

constexpr unsigned kVerifying = 3250, kLeftSide = 3251, kRightSide = 3252, kTipContinue = 3253,
                   kTipClose = 3254, kTipIgnoreLeft = 3255, kTipIgnoreRight = 3256, kTipExpandLeft = 3257,
                   kTipShrinkLeft = 3258, kTipExpandRight = 3259, kTipShrinkRight = 3260, kContinue = 3261,
                   kStartOver = 3262, kTipStartOver = 3263, kNoStops = 3264, kBadDate = 3265, kBadNumber = 3266,
                   kTipIgnoreType = 3267, kCompleted = 863, kUntitled = 2019;
constexpr int kMaxEdgeWidth = 253;   // a left edge moves out only while the field stays within 254
// Report paths are abbreviated to this many characters in the running status.
constexpr int kReportNameChars = 25;

QString Res(unsigned id) { return cp1252::toQString(LoadResString(id)); }

QString ResWith(unsigned id, const QString& name)
{
    // The name goes into the format as Windows-1252 bytes and the result comes back as a QString.
    return cp1252::toQString(FormatResString(id, cp1252::fromQString(name).c_str()));
}

} // namespace

CVerifyDialog::CVerifyDialog(CGViewWnd* reportView)
    : CHelpDialog(QStringLiteral("CDVerifyProgress"), reportView), m_view(reportView)
{
    setWindowTitle(tr("Verify"));
    setModal(false);
    SetHelpId(kHelpContext);
    MakeControls();
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    // Each timeout checks one page; VerifyNextPage restarts the timer itself while the run goes
    // on.
    connect(&m_step, &QTimer::timeout, this, &CVerifyDialog::VerifyNextPage);
}

CVerifyDialog::~CVerifyDialog() = default;

void CVerifyDialog::MakeControls()
{
    resize(358, 132);
    m_status = MakeControl<QLabel>(this, kIdStatus, {10, 8, 338, 34});
    m_status->setWordWrap(true);
    m_progress = MakeControl<QProgressBar>(this, kIdProgress, {10, 44, 338, 14});
    m_progress->setTextVisible(false);
    m_progress->setRange(1, 1);
    // "+" and "-" sit on their own row; for a right-edge stop they move right.
    m_plus = MakeControl<QToolButton>(this, kIdPlus, {10, 66, 26, 24});
    m_plus->setText(QStringLiteral("+"));
    m_plus->setIcon(ProgramIcon(QStringLiteral("verify"), QStringLiteral("field-expand")));
    m_minus = MakeControl<QToolButton>(this, kIdMinus, {40, 66, 26, 24});
    m_minus->setText(QStringLiteral("-"));
    m_minus->setIcon(ProgramIcon(QStringLiteral("verify"), QStringLiteral("field-shrink")));
    m_continue = MakeControl<QPushButton>(this, kIdContinue, {10, 98, 80, 24});
    m_ignoreAll = MakeControl<QPushButton>(this, kIdIgnoreAll, {96, 98, 80, 24});
    m_ignoreAll->setText(tr("&Ignore All"));
    m_close = MakeControl<QPushButton>(this, kIdClose, {182, 98, 80, 24});
    m_close->setText(tr("&Close"));
    m_help = MakeControl<QPushButton>(this, kIdHelpCommand, {268, 98, 80, 24});
    m_help->setText(tr("&Help"));
    // No button becomes the default when it takes focus, so Return does not press whichever button
    // is focused.
    for (QPushButton* button : {m_continue, m_ignoreAll, m_close, m_help})
        button->setAutoDefault(false);
    connect(m_continue, &QPushButton::clicked, this, &CVerifyDialog::OnContinue);
    connect(m_plus, &QToolButton::clicked, this, &CVerifyDialog::OnPlus);
    connect(m_minus, &QToolButton::clicked, this, &CVerifyDialog::OnMinus);
    connect(m_ignoreAll, &QPushButton::clicked, this, &CVerifyDialog::OnIgnoreAll);
    // Close goes through reject, which during a run only asks the run to stop.
    connect(m_close, &QPushButton::clicked, this, &CVerifyDialog::reject);
    m_plus->hide();
    m_minus->hide();
}

bool CVerifyDialog::OnInitDialog()
{
    CHelpDialog::OnInitDialog();
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        // Centred on the owner's window frame.
        move(area.center() - rect().center());
    }
    // Left-edge stops keep the buttons where they are; right-edge stops move
    // them right by the distance from Ignore All to Help, on the same row.
    m_plusLeft = m_plus->pos();
    m_minusLeft = m_minus->pos();
    const int shift = m_help->x() - m_ignoreAll->x();
    m_plusRight = m_plusLeft + QPoint(shift, 0);
    m_minusRight = m_minusLeft + QPoint(shift, 0);
    m_close->setToolTip(Res(kTipClose));
    UpdateControls();
    // Verifying starts at once.
    QMetaObject::invokeMethod(this, &CVerifyDialog::OnContinue, Qt::QueuedConnection);
    return true;
}

// ---- Running ---------------------------------------------------------------------

void CVerifyDialog::OnContinue()
{
    if (m_running || m_finished || !m_view)
        return;
    // With no stop pending this is a fresh run: the stop count restarts and the report name for
    // the status comes from the list's first file.
    if (m_position.kind == kVerifyNoStop) {
        m_stops = 0;
        CExtFileList* files = m_view->FileList();
        m_reportName = files ? files->GetFileName(0).value_or(std::string()) : std::string();
    }
    // Focus moves to Close, the one button left usable while the run goes on.
    m_close->setFocus();
    m_running = true;
    UpdateControls();
    int scrollRange = 0;
    // The page count is read again at each start and after each page, since the report may still
    // be being counted.
    m_view->GetScrollInfoForVerify(m_pageCount, scrollRange);
    m_view->ClearSelection();
    m_step.start();
}

void CVerifyDialog::VerifyNextPage()
{
    if (!m_running)
        return;
    if (m_cancel) {
        // The position stays where the run was interrupted.
        m_running = false;
        Finish(true);
        return;
    }
    // Past the last page, or with the view gone, the run ends complete and the next Continue
    // starts again at page 1.
    if (!m_view || m_position.page > m_pageCount) {
        EndRun(false);
        return;
    }
    const int page = m_position.page;
    bool loaded = false;
    bool stopped = false;
    {
        // The page load and analysis run under the shared page cache lock.
        std::lock_guard guard(PageCacheLock());
        // The spare slot: the pages the view shows stay cached.
        CGPageCache& cache = m_view->Doc().GetPages().GetCache();
        if (cache.LoadSparePage(page)) {
            if (PlPage* p = cache.GetSparePage()) {
                loaded = true;
                p->GetState().Reset();
                // Carried state is used only when this page directly follows the last clean page.
                // After a stop on page 5, Continue checks page 5 again with page 4's state; after
                // a complete run, page 1 starts fresh.
                if (m_carriedPage > 0 && m_carriedPage == page - 1)
                    p->GetState() = m_carried;
                p->Analyze();
                stopped = VerifyPage(*p, m_position, m_ignore);
                // A page that stopped leaves the carried state as it was, so its recheck starts
                // from the same state again.
                if (!stopped) {
                    m_carried = p->GetState();
                    m_carriedPage = page;
                }
            }
        }
    }
    // A page that cannot be loaded ends the run as complete, not as a stop.
    if (!loaded || stopped) {
        EndRun(stopped);
        return;
    }
    // A page that passed leaves no stop behind for the next page.
    m_position.ClearStop();
    int scrollRange = 0;
    m_view->GetScrollInfoForVerify(m_pageCount, scrollRange);
    // While the report is still being counted there may be a page after the last one known.
    if (page == m_pageCount && !m_view->Doc().IsCountingFinished())
        m_pageCount = page + 1;
    m_position.page = page + 1;
    const VerifyProgress progress = ProgressAfterPage(m_position.page, m_pageCount);
    m_progress->setRange(progress.minimum, progress.maximum);
    // Clamped into whatever range the progress values give.
    m_progress->setValue(std::clamp(progress.position, progress.minimum, progress.maximum));
    m_step.start();
}

void CVerifyDialog::EndRun(bool stopped)
{
    if (stopped) {
        ShowStop();
    } else {
        // The next Continue starts over.
        m_position.page = 1;
        m_position.ClearStop();
    }
    if (m_view)
        m_view->ShowSelectionStatus();
    // Stops are counted; with none, focus ends on Close, otherwise on Continue.
    if (stopped)
        ++m_stops;
    m_running = false;
    UpdateControls();
    (m_stops == 0 ? static_cast<QWidget*>(m_close) : m_continue)->setFocus();
}

void CVerifyDialog::ShowStop()
{
    if (!m_view)
        return;
    const VerifyPosition& p = m_position;
    m_view->ShowPosition(p.page, p.line, p.column, p.width, true, 4);
    // The selection covers the stop's columns, at least one: column 10 with width 3 selects
    // 10..12, and width 0 selects just 10.
    m_view->SetSelection(p.page, p.page, p.line, p.line, p.column, p.column + std::max(p.width, 1) - 1);
    m_view->viewport()->update();
    // The dialog moves off the selected stop so it does not hide it.
    if (isVisible())
        MoveWindowClearOfRect(this, m_view->GetSelectionScreenRect());
}

void CVerifyDialog::accept()
{
    if (m_running) {
        m_cancel = true;
        return;
    }
    Finish(true);
}

void CVerifyDialog::reject()
{
    // A page step never runs under this call; the run ends at its next turn.
    if (m_running) {
        m_cancel = true;
        return;
    }
    Finish(false);
}

void CVerifyDialog::Finish(bool accepted)
{
    // Finish acts once; any later accept or reject returns here.
    if (m_finished)
        return;
    m_finished = true;
    // The timer is stopped so no page step runs after the dialog has closed.
    m_step.stop();
    if (accepted)
        QDialog::accept();
    else
        QDialog::reject();
    emit closed();
    // closed is emitted before the deferred self-deletion.
    deleteLater();
}

// ---- Controls --------------------------------------------------------------------

CDisplayField* CVerifyDialog::StoppedField(CReportDB*& table) const
{
    table = m_view ? m_view->GetReportDB() : nullptr;
    // table is set whenever the view exists, even when no field is returned.
    if (!table || m_position.kind == kVerifyNoStop || m_position.fieldName.empty())
        return nullptr;
    return table->FindDisplayField(m_position.fieldName);
}

bool CVerifyDialog::CanChangeField(const CDisplayField& display) const
{
    if (!m_view)
        return false;
    if (CTrapBar* bar = m_view->GetTrapBar())
        return display.GetField() && bar->Session().IsWorkFieldName(display.GetField()->GetName());
    // Without the bar the change goes to the application's table, which a
    // running build reads.
    return !m_view->IsEngineBusy();
}

QString CVerifyDialog::FieldNameShown(const CDisplayField& display) const
{
    CTrapBar* bar = m_view ? m_view->GetTrapBar() : nullptr;
    // A field still bearing the default name for its place is shown as untitled.
    if (bar && !HasOwnName(&display, bar->Session().StartIndex()))
        return Res(kUntitled);
    return cp1252::toQString(display.GetField() ? display.GetField()->GetName() : std::string());
}

void CVerifyDialog::UpdateControls()
{
    UpdateControlTexts();
    // A field's name may be long: the status grows to show it whole, and the
    // places of "+" and "-" move down with the rows below it.
    const QSize grown = GrowWrappedLabel(*m_status);
    // All four stored button places shift by the height the status gained, so the buttons move
    // down with the rows below it.
    for (QPoint* place : {&m_plusLeft, &m_minusLeft, &m_plusRight, &m_minusRight})
        place->ry() += grown.height();
    // Grown, it may now cover the stop it shows.
    if (!grown.isNull() && isVisible() && m_view && m_position.kind != kVerifyNoStop)
        MoveWindowClearOfRect(this, m_view->GetSelectionScreenRect());
}

void CVerifyDialog::UpdateControlTexts()
{
    if (m_running) {
        m_continue->setText(Res(kContinue));
        // During a run only Close and Help stay usable.
        for (QWidget* w : {static_cast<QWidget*>(m_continue), static_cast<QWidget*>(m_plus),
                           static_cast<QWidget*>(m_minus), static_cast<QWidget*>(m_ignoreAll)})
            w->setEnabled(false);
        std::string name = m_reportName;
        AbbreviatePath(name, kReportNameChars);
        m_status->setText(FormatResStringQuoting(kVerifying, PathToQString(name))); // the path is native
        m_plus->hide();
        m_minus->hide();
        return;
    }
    const int kind = m_position.kind;
    if (kind != kVerifyNoStop) {
        m_continue->setText(Res(kContinue));
        m_continue->setToolTip(Res(kTipContinue));
        const bool right = kind == kVerifyRightEdge;
        m_plus->move(right ? m_plusRight : m_plusLeft);
        m_minus->move(right ? m_minusRight : m_minusLeft);
        // A data-type stop has no edge to move, so the edge buttons are hidden.
        m_plus->setVisible(kind != kVerifyDataType);
        m_minus->setVisible(kind != kVerifyDataType);
        CReportDB* table = nullptr;
        CDisplayField* display = StoppedField(table);
        if (!display || !display->GetField()) {
            // The field is gone (deleted, or renamed without telling): only Close is left.
            for (QWidget* w : {static_cast<QWidget*>(m_continue), static_cast<QWidget*>(m_plus),
                               static_cast<QWidget*>(m_minus), static_cast<QWidget*>(m_ignoreAll)})
                w->setEnabled(false);
            return;
        }
        m_continue->setEnabled(true);
        m_ignoreAll->setEnabled(true);
        const QString name = FieldNameShown(*display);
        const bool changeable = CanChangeField(*display);
        const int width = display->GetWidth();
        const bool postal = display->IsOnZipTemplate();
        switch (kind) {
        case kVerifyLeftEdge:
            m_status->setText(ResWith(kLeftSide, name));
            m_plus->setToolTip(PlainToolTip(ResWith(kTipExpandLeft, name)));
            m_minus->setToolTip(PlainToolTip(ResWith(kTipShrinkLeft, name)));
            m_ignoreAll->setToolTip(PlainToolTip(ResWith(kTipIgnoreLeft, name)));
            // Widening the left edge needs room before the field (offset above its minimum) and a
            // width of at most 253, so the field stays within 254. Fields on a postal template
            // keep their left edge.
            m_plus->setEnabled(!postal && changeable && display->GetOffset() > display->GetMinimumOffset(table)
                               && width <= kMaxEdgeWidth);
            // Shrinking needs a width above 1, so a field always keeps at least one column.
            m_minus->setEnabled(!postal && changeable && width > 1);
            break;
        case kVerifyRightEdge:
            m_status->setText(ResWith(kRightSide, name));
            m_plus->setToolTip(PlainToolTip(ResWith(kTipExpandRight, name)));
            m_minus->setToolTip(PlainToolTip(ResWith(kTipShrinkRight, name)));
            m_ignoreAll->setToolTip(PlainToolTip(ResWith(kTipIgnoreRight, name)));
            // The right edge widens only up to the field's maximum width.
            m_plus->setEnabled(changeable && width < display->GetMaximumWidth(table));
            m_minus->setEnabled(changeable && width > 1);
            break;
        default: {
            m_plus->setEnabled(false);
            m_minus->setEnabled(false);
            const CTableField& field = *display->GetField();
            // When the failed text now passes the field's type check, no message is shown.
            if (IsValidForType(m_position.failedText, field))
                m_status->clear();
            else
                m_status->setText(ResWith(field.GetType() == kFieldDate ? kBadDate : kBadNumber, name));
            m_ignoreAll->setToolTip(PlainToolTip(ResWith(kTipIgnoreType, name)));
            break;
        }
        }
        return;
    }
    // Without a pending stop the run is over or not yet started; Start Over is enabled only when
    // the run had stops.
    m_continue->setText(Res(kStartOver));
    m_continue->setToolTip(Res(kTipStartOver));
    m_status->setText(Res(m_stops == 0 ? kNoStops : kCompleted));
    m_continue->setEnabled(m_stops != 0);
    for (QWidget* w : {static_cast<QWidget*>(m_plus), static_cast<QWidget*>(m_minus),
                       static_cast<QWidget*>(m_ignoreAll)})
        w->setToolTip(QString());
    m_plus->hide();
    m_minus->hide();
    m_plus->setEnabled(false);
    m_minus->setEnabled(false);
    m_ignoreAll->setEnabled(false);
}

void CVerifyDialog::RenameField(const std::string& oldName, const std::string& newName)
{
    // An empty old name leaves everything as it is.
    if (oldName.empty())
        return;
    if (m_position.fieldName == oldName)
        m_position.fieldName = newName;
    // Ignore All entries follow the rename, so they go on applying to the field.
    m_ignore.Rename(oldName, newName);
    UpdateControls();
}

// ---- Edge buttons and Ignore All ------------------------------------------------

void CVerifyDialog::OnPlus()
{
    // The enabled state is checked again, so the edge rules hold for any caller of this slot.
    if (m_plus->isEnabled())
        AdjustEdge(+1);
}

void CVerifyDialog::OnMinus()
{
    if (m_minus->isEnabled())
        AdjustEdge(-1);
}

void CVerifyDialog::AdjustEdge(int delta)
{
    CReportDB* table = nullptr;
    CDisplayField* display = StoppedField(table);
    if (m_running || !display || !m_view || !CanChangeField(*display))
        return;
    const bool left = m_position.kind == kVerifyLeftEdge;
    if (m_position.kind != kVerifyLeftEdge && m_position.kind != kVerifyRightEdge)
        return;
    const std::string name = m_position.fieldName;
    if (CTrapBar* bar = m_view->GetTrapBar()) {
        // The bar changes its working field and shows the change once its update has run.
        const bool changed = left ? bar->Session().MoveFieldLeftEdge(name, delta)
                                  : bar->Session().ResizeFieldRight(name, delta);
        if (changed)
            bar->Refresh();
    } else {
        // Without the bar, a copy of the field is changed and applied to the table. Moving the
        // left edge out by 1 takes offset 20 and width 5 to offset 19 and width 6. A floating
        // offset moves along unless it would go below 0.
        CDisplayField copy(*display, true);
        copy.SetWidth(display->GetWidth() + delta);
        if (left) {
            copy.SetOffset(display->GetOffset() - delta);
            if (display->IsFloating() && display->GetFloatOffset() - delta >= 0)
                copy.SetFloatOffset(display->GetFloatOffset() - delta);
        }
        ApplyFieldChange(*table, GetLevelArray(), display, &copy, m_view.data());
        m_view->RefreshTemplates();
    }
    UpdateControls();
}

void CVerifyDialog::OnIgnoreAll()
{
    if (m_running || m_position.kind == kVerifyNoStop)
        return;
    // The stop kind and field name go into the ignore list, and the run continues at once.
    m_ignore.Add(m_position.kind, m_position.fieldName);
    OnContinue();
}

} // namespace tarnwick
