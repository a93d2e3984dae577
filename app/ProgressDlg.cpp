/*
 * Builds and drives the progress window. The constructor disables the owner's top-level window,
 * lays out the labels, bar and Cancel button, and shows the window unless the main window is
 * minimised; the destructor enables and reactivates the owner again. Start resets the counters and
 * picks a 0–100 range for a known total or 1–200 for a zero one. SetProgress turns a count into a
 * percent and moves the bar only on a large enough change. The page and record updates re-estimate
 * the total from the Sources callbacks before calling SetProgress. Start, SetRangeUpper,
 * SetRecordCount and both Update calls check the thread first and, from a worker, queue themselves
 * onto the dialog's thread.
 */
#include "app/ProgressDlg.h"

#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/Win1252.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace tarnwick {

namespace {

// Returns the first top-level QMainWindow, or null. It is used as the owner when none is given and
// to test for a minimised window.
QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

bool equalsNoCase(const std::string& a, const char* b) { return cp1252::equalsNoCase(a, b); }

} // namespace

// Each default source answers 0 when there is no input file list or no current file, and
// reopenedWorkFile always answers false.
CProgressDlg::Sources CProgressDlg::DefaultSources()
{
    Sources s;
    s.currentFileTotalPages = [] {
        CExtFileList* list = GetExtFileList();
        ExternalFile* file = list ? list->GetCurrentFile() : nullptr;
        return file ? file->GetTotalPages() : 0;
    };
    s.allPages = [] {
        CExtFileList* list = GetExtFileList();
        return list ? list->GetTotalPages() : 0;
    };
    s.pagesBefore = [] {
        CExtFileList* list = GetExtFileList();
        return list ? list->GetPagesBefore(-1) : 0;
    };
    s.extractionPage = [] { return GetCurrentExtractionPage(); };
    s.reopenedWorkFile = [] { return false; };
    return s;
}

CProgressDlg::CProgressDlg(const std::string& templateName, QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint), m_templateName(templateName),
      m_sources(DefaultSources())
{
    // The name is compared without regard to case. Only "CDFileProgress" adds the output-name and
    // record-count labels, so m_recordCount stays null for any other name.
    const bool withRecordCount = equalsNoCase(templateName, "CDFileProgress");
    setObjectName(withRecordCount ? QStringLiteral("CDFILEPROGRESS") : QStringLiteral("CDCALCPROGRESS"));

    // The owner's top-level window, or the main window, stays disabled while the dialog lives.
    QWidget* top = owner ? owner->window() : mainWindow();
    // Only a window this dialog disabled is enabled again by the destructor; a window that was
    // already disabled is left as it was.
    if (top && top->isEnabled()) {
        top->setEnabled(false);
        m_ownerDisabled = true;
    }
    m_owner = top;

    auto* layout = new QVBoxLayout(this);
    if (withRecordCount)
        layout->addWidget(new QLabel(tr("Output file name:"), this));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("170"));
    m_text->setTextFormat(Qt::PlainText); // file and template names
    m_text->setAlignment(Qt::AlignCenter);
    m_text2 = new QLabel(this);
    m_text2->setObjectName(QStringLiteral("174"));
    m_text2->setTextFormat(Qt::PlainText);
    m_text2->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("171"));
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    layout->addWidget(m_text);
    layout->addWidget(m_text2);
    layout->addWidget(m_bar);
    if (withRecordCount) {
        layout->addWidget(new QLabel(tr("Output record count:"), this));
        m_recordCount = new QLabel(QStringLiteral("0"), this);
        m_recordCount->setObjectName(QStringLiteral("172"));
        layout->addWidget(m_recordCount);
    }
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    // Enter must not cancel: no button is a default button.
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CProgressDlg::reject);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);

    // With the main window minimised the work runs without visible progress.
    QWidget* main = mainWindow();
    // Returning before show() leaves the dialog hidden but alive, so the owner stays disabled and
    // every call still works.
    if (main && main->isMinimized())
        return;
    if (top)
        move(top->geometry().center() - rect().center());
    show();
}

CProgressDlg::~CProgressDlg()
{
    hide();
    if (m_owner && m_ownerDisabled) {
        m_owner->setEnabled(true);
        // The owner is reactivated only when no window is active or this dialog is, so focus is
        // not taken from another window the user has moved to.
        if (QApplication::activeWindow() == nullptr || QApplication::activeWindow() == this)
            m_owner->activateWindow();
    }
}

template <typename Call>
bool CProgressDlg::queuedFromWorker(Call call)
{
    // On the dialog's own thread the caller goes on to do the work itself.
    if (QThread::currentThread() == thread())
        return false;
    // Widgets are drawn and events pumped on the GUI thread only; the dialog
    // going away first drops the call with it.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    return true;
}

// Unlike QDialog::reject, nothing closes here; the caller polls IsCancelled and then destroys the
// dialog.
void CProgressDlg::reject() { m_cancelled = true; }

void CProgressDlg::closeEvent(QCloseEvent* event)
{
    m_cancelled = true;
    // Ignoring the event keeps the window open.
    event->ignore();
}

void CProgressDlg::Start(int total, std::string_view text, bool keepPosition, bool countRecords)
{
    // The text is copied into a std::string because the viewed characters may not outlive the
    // queued call.
    if (queuedFromWorker([this, total, text = std::string(text), keepPosition, countRecords] {
            Start(total, text, keepPosition, countRecords);
        }))
        return;
    m_countRecords = countRecords;
    if (!text.empty())
        m_text->setText(cp1252::toQString(text));
    m_cancelled = false;
    m_rereadCount = 0;
    m_rereadPast80 = false;
    m_total = total;
    // With keepPosition the bar continues from an earlier Start: the record label and the last
    // shown percent are kept.
    if (!keepPosition) {
        ShowRecordCount(0);
        m_lastPos = 1;
    }
    // A zero total gets the 1–200 range used for stepping. m_rangeUpper mirrors the bar's maximum
    // so a worker can read it.
    if (total != 0)
        m_bar->setRange(0, 100);
    else
        m_bar->setRange(1, 200);
    m_rangeUpper = m_bar->maximum();
}

int CProgressDlg::BarValue() const { return m_bar->value(); }
int CProgressDlg::BarMinimum() const { return m_bar->minimum(); }
int CProgressDlg::BarMaximum() const { return m_bar->maximum(); }

int CProgressDlg::GetRangeUpper() const { return m_rangeUpper.load(); }

void CProgressDlg::SetRangeUpper(int upper)
{
    // The value is stored before the thread check, so a worker that calls GetRangeUpper right away
    // already sees it; on the GUI thread it is then replaced by the bar's actual maximum.
    m_rangeUpper = upper;
    if (queuedFromWorker([this, upper] { SetRangeUpper(upper); }))
        return;
    m_bar->setMaximum(upper);
    m_rangeUpper = m_bar->maximum();
}

void CProgressDlg::moveBar(int value)
{
    m_bar->setValue(value);
    ++m_barMoves;
}

void CProgressDlg::stepBar()
{
    // A step past the end starts again at the beginning.
    int next = m_bar->value() + 5;
    if (next > m_bar->maximum())
        next = m_bar->minimum() + (next - m_bar->maximum()) - 1;
    moveBar(next);
}

void CProgressDlg::SetProgress(int done)
{
    // Events are pumped on every call, even when the bar does not move, so Cancel clicks and
    // repaints are handled.
    PumpMessages();
    if (done < 0) {
        stepBar();
        return;
    }
    // A negative total means counts move nothing.
    if (m_total < 0)
        return;
    // A count past the total raises the total, so the percent never goes above 100.
    if (done > m_total)
        m_total = done;
    if (m_total < 1)
        m_total = 1;
    const int percent = static_cast<int>(static_cast<long long>(done) * 100 / m_total);
    if (percent == m_lastPos)
        return;
    if (m_lastPos < 1)
        m_lastPos = 1;
    // Small changes are not shown: about 5 percent of the position in the
    // first half, 1 percent in the second.
    const double change = std::abs(percent - m_lastPos) / static_cast<double>(m_lastPos);
    if ((percent <= 50 && change > 0.05) || (percent > 50 && change > 0.01)) {
        moveBar(percent);
        m_lastPos = percent;
    }
}

void CProgressDlg::UpdatePageProgress()
{
    if (queuedFromWorker([this] { UpdatePageProgress(); }))
        return;
    // The page total is re-read in these cases: while it is 10 or less, once after page 10, then
    // after pages 50, 100 and so on, and once past 80 percent.
    const int page = m_sources.extractionPage ? m_sources.extractionPage() : 0;
    auto pageTotal = [this] { return m_sources.currentFileTotalPages ? m_sources.currentFileTotalPages() : 0; };
    if (m_total <= 10)
        m_total = pageTotal();
    if (m_rereadCount == 0 && page > 10) {
        m_total = pageTotal();
        m_rereadCount = 1;
    } else if (m_rereadCount > 0 && page > m_rereadCount * 50) {
        m_total = pageTotal();
        ++m_rereadCount;
    }
    if (m_total == 0)
        m_total = pageTotal();
    // The product is taken in long long so a large page number cannot overflow.
    if (m_total > 0 && !m_rereadPast80 && static_cast<long long>(page) * 100 / m_total > 80) {
        m_total = pageTotal();
        m_rereadPast80 = true;
    }
    SetProgress(page);
}

void CProgressDlg::UpdateRecordProgress(int done, bool byRecords)
{
    if (queuedFromWorker([this, done, byRecords] { UpdateRecordProgress(done, byRecords); }))
        return;
    if (done == 0)
        return;
    if (byRecords) {
        StepRecords(done);
        return;
    }
    // Unless the work file was reopened, the total is scaled when the earlier files are only part
    // of all pages: done × all / before, plus 2 percent of done, plus 1. Example: done 300, all
    // 1000, before 250 gives 1200 + 6 + 1 = 1207.
    const bool reopened = m_sources.reopenedWorkFile && m_sources.reopenedWorkFile();
    if (!reopened) {
        const int all = m_sources.allPages ? m_sources.allPages() : 0;
        const int before = m_sources.pagesBefore ? m_sources.pagesBefore() : 0;
        if (before > 0 && before < all)
            m_total = static_cast<int>(static_cast<long long>(done) * all / before + static_cast<int>(done * 0.02) + 1);
    }
    SetProgress(done);
}

void CProgressDlg::StepRecords(int count)
{
    // Once the count reaches the total, the bar steps by 10 from m_lastPos instead of showing a
    // fraction: 1, 11, … 101, then back to 1.
    if (count >= m_total) {
        m_total = count;
        if (m_lastPos > 101)
            m_lastPos = 1;
        moveBar(m_lastPos);
        m_lastPos += 10;
    }
    if (m_countRecords && m_recordCount)
        m_recordCount->setText(QString::number(count));
}

void CProgressDlg::ShowRecordCount(int count)
{
    // Below 100 every count is shown; from 100 on, only multiples of 10 are.
    if (m_countRecords && m_recordCount && (count < 100 || count % 10 == 0))
        m_recordCount->setText(QString::number(count));
}

void CProgressDlg::SetRecordCount(int count)
{
    if (queuedFromWorker([this, count] { SetRecordCount(count); }))
        return;
    // A count below 1 leaves the label as it is.
    if (m_countRecords && count >= 1 && m_recordCount)
        m_recordCount->setText(QString::number(count));
}

// Runs every pending event, input included, while the caller's loop keeps the GUI thread busy.
void CProgressDlg::PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

} // namespace tarnwick
