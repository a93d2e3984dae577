/*
 * Runs the main frame's status bar and its progress display. BeginProgress saves the window title,
 * resets the counters, can add a Cancel button, and switches the bar from its two panes to the
 * progress widgets. SetProgressRange, SetProgressPos and SetProgressText then update the stored
 * state and the box, and EndProgress removes the button, clears the state and restores the title.
 * showNormalArea picks the visible group, and it runs on every status-message change as well as at
 * the start and end of a progress. After a click on Cancel, updates are ignored until the next
 * BeginProgress.
 */
#include "app/StatusBarEx.h"

#include "core/Messages.h"
#include "core/Win1252.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

#include <algorithm>

namespace tarnwick {

// A 64-bit product keeps large positions from overflowing before the division, then the result is
// clamped. Position 37 of range 100 gives 740 / 100 = 7 blocks, position 150 gives 30 clamped to
// 20, and a negative position gives 0.
int ProgressBlocks(int pos, int range)
{
    if (range <= 0)
        return 0;
    const long long blocks = 20LL * pos / range;
    return static_cast<int>(std::clamp<long long>(blocks, 0, CStatusBarEx::kBlocks));
}

// The sunken box of blocks.
class CProgressBox : public QWidget {
public:
    explicit CProgressBox(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("ProgressBox")); }

    void SetBlocks(int blocks)
    {
        m_blocks = blocks;
        update();
    }

    QSize sizeHint() const override
    {
        const int h = fontMetrics().height();
        const int blockWidth = std::max(4, h * 4 / 10);
        // With a font height of 15, blockWidth is max(4, 6) = 6, so the hint is 20 * 6 + 19 * 2 +
        // 8 = 166 pixels wide.
        return {CStatusBarEx::kBlocks * blockWidth + (CStatusBarEx::kBlocks - 1) * kGap + 8, h};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.frameShape = QFrame::Panel;
        frame.state |= QStyle::State_Sunken;
        frame.lineWidth = 1;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);

        const QRect inside = rect().adjusted(2, 2, -2, -2);
        const int h = inside.height();
        // Blocks sit in the middle of the frame's inside. An inside height of 20 gives margin 4
        // and blocks 12 high, and an inside width of 160 gives blocks (160 - 8 - 38) / 20 = 5
        // wide.
        const int blockHeight = h * 6 / 10;
        const int margin = std::max(1, (h - blockHeight) / 2);
        const int blockWidth =
            std::max(1, (inside.width() - 2 * margin - (CStatusBarEx::kBlocks - 1) * kGap) / CStatusBarEx::kBlocks);
        const QColor color = palette().color(QPalette::Highlight);
        for (int i = 0; i < m_blocks; ++i)
            painter.fillRect(inside.left() + margin + i * (blockWidth + kGap), inside.top() + margin, blockWidth,
                             h - 2 * margin, color);
    }

private:
    static constexpr int kGap = 2;
    int m_blocks = 0;
};

CStatusBarEx::CStatusBarEx(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < 2; ++i) {
        m_panes[i] = new QLabel(this);
        m_panes[i]->setObjectName(QStringLiteral("pane%1").arg(i));
        m_panes[i]->setTextFormat(Qt::PlainText);
        addWidget(m_panes[i], i == 1 ? 1 : 0);
    }
    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("ProgressText"));
    m_progressLabel->setTextFormat(Qt::PlainText);
    m_box = new CProgressBox(this);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("ProgressStatusText"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    addWidget(m_progressLabel);
    addWidget(m_box);
    addWidget(m_statusLabel, 1);
    // The progress widgets start hidden; showNormalArea shows them only while a progress runs and
    // no message covers the bar.
    m_progressLabel->hide();
    m_box->hide();
    m_statusLabel->hide();
    connect(this, &QStatusBar::messageChanged, this, &CStatusBarEx::showNormalArea);
}

// The frame is going too: nothing to restore.
CStatusBarEx::~CStatusBarEx() = default;

void CStatusBarEx::SetPaneText(int pane, const QString& text)
{
    if (pane >= 0 && pane < 2)
        m_panes[pane]->setText(text);
}

QString CStatusBarEx::PaneText(int pane) const { return pane >= 0 && pane < 2 ? m_panes[pane]->text() : QString(); }

int CStatusBarEx::BlocksShown() const { return ProgressBlocks(m_pos, m_range); }

void CStatusBarEx::showNormalArea()
{
    // A command's prompt (a status tip) stands over the bar's normal area:
    // what shows there waits until it goes. Hidden for good, not as the bar
    // hides its widgets under a message: the bar shows those again whenever
    // it lays itself out anew (a widget added or removed), over the prompt.
    const bool free = currentMessage().isEmpty();
    for (QLabel* pane : m_panes)
        pane->setVisible(free && !m_inProgress);
    for (QWidget* progress : {static_cast<QWidget*>(m_progressLabel), static_cast<QWidget*>(m_box),
                              static_cast<QWidget*>(m_statusLabel), static_cast<QWidget*>(m_cancelButton)})
        if (progress)
            progress->setVisible(free && m_inProgress);
}

void CStatusBarEx::BeginProgress(int range, const QString& text, bool textInTitle, bool withCancel)
{
    // An unfinished progress is ended first, so its button goes and the original title is back
    // before it is saved again below.
    if (m_inProgress)
        EndProgress();
    m_progressText = text;
    m_textInTitle = textInTitle;
    m_savedTitle = window()->windowTitle();
    m_cancelled = false;
    m_inProgress = true;
    m_range = range;
    m_pos = 0;
    m_statusText.clear();

    if (withCancel) {
        std::string caption = LoadResString(225);
        if (caption.empty())
            caption = "Cancel";
        m_cancelButton = new QPushButton(cp1252::toQString(caption), this);
        m_cancelButton->setObjectName(QStringLiteral("2"));
        m_cancelButton->setAutoDefault(false);
        m_cancelButton->setFocusPolicy(Qt::NoFocus);
        connect(m_cancelButton, &QPushButton::clicked, this, &CStatusBarEx::OnCancel);
        // Index 4 is the status label's place after the two panes, the progress text and the box,
        // so the button stands between the box and the second text.
        insertWidget(4, m_cancelButton);
    }
    m_progressLabel->setText(m_progressText);
    m_statusLabel->clear();
    m_box->SetBlocks(0);
    showNormalArea();
}

void CStatusBarEx::SetProgressRange(int range)
{
    // After a cancel, range, position and text updates are ignored until the next BeginProgress.
    if (m_cancelled)
        return;
    m_range = range;
    // The stored position is kept, so the box redraws for the new range only while a progress
    // runs.
    if (m_inProgress) {
        m_box->SetBlocks(BlocksShown());
        ++m_blockRedraws;
    }
}

int CStatusBarEx::SetProgressPos(int pos)
{
    if (m_cancelled || !m_inProgress)
        return m_pos;
    if (m_range <= 0)
        return m_range;
    // Only a change in the number of blocks is stored. With range 100, positions 3 and then 4 both
    // give 0 blocks, so Position() stays 0 and the call returns 0.
    const int oldBlocks = ProgressBlocks(m_pos, m_range);
    const int newBlocks = ProgressBlocks(pos, m_range);
    if (oldBlocks == newBlocks)
        return m_pos; // same picture: nothing drawn, the stored position stays
    m_pos = pos;
    m_box->SetBlocks(newBlocks);
    ++m_blockRedraws;
    return m_pos;
}

void CStatusBarEx::SetProgressText(const QString& text)
{
    if (m_cancelled)
        return;
    m_statusText = text;
    // Outside a progress the text is only remembered, and BeginProgress clears it.
    if (!m_inProgress)
        return;
    if (m_textInTitle)
        window()->setWindowTitle(text);
    m_statusLabel->setText(text);
}

void CStatusBarEx::EndProgress()
{
    if (m_cancelButton) {
        // Hidden now: it goes only when the event loop is back, and a
        // message box about the job's end runs one of its own meanwhile.
        m_cancelButton->hide();
        removeWidget(m_cancelButton);
        m_cancelButton->deleteLater();
        m_cancelButton = nullptr;
    }
    if (!m_inProgress)
        return;
    // m_cancelled is left alone, so IsCancelled still answers after the end until BeginProgress
    // resets it.
    m_inProgress = false;
    m_range = 0;
    m_pos = 0;
    m_progressText.clear();
    m_statusText.clear();
    window()->setWindowTitle(m_savedTitle);
    showNormalArea();
}

void CStatusBarEx::OnCancel()
{
    // The flag is set before the signal, so any handler of cancelRequested finds IsCancelled true.
    m_cancelled = true;
    emit cancelRequested();
}

} // namespace tarnwick
