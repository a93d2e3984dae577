/*
 * Implements the tabbed property sheet. Pages are added as tabs, and every page switch goes
 * through SetActivePage, which asks the outgoing page's OnKillActive before initializing and
 * activating the new page. A tab click is undone at once and replayed through SetActivePage, so a
 * page that refuses to be left keeps its tab. Signal blockers stop programmatic setCurrentIndex
 * calls from re-entering OnTabChanged. OnInitDialog, run on first show, grows pages to their
 * texts, sizes the tab control and the OK/Cancel/Help row, and anchors them in the resizer. OK and
 * Cancel remember the active page, then notify every page.
 */
#include "dialogbase/HelpPropertySheet.h"

#include "dialogbase/FitTexts.h"

#include "dialogbase/DialogIds.h"
#include "dialogbase/PropertyPage.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "resources/HelpMap.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMaxTitleLength = 256;
constexpr unsigned kTextUntitled = 2019;

} // namespace

CSetActivePageEvent::CSetActivePageEvent(int index)
    : QEvent(static_cast<QEvent::Type>(kWmSetActivePage)), m_index(index)
{
}

CHelpPropertySheet::CHelpPropertySheet(unsigned captionId, QWidget* parent, int startPage)
    : QDialog(parent),
      m_caption(cp1252::toQString(LoadResString(captionId))),
      m_lastActiveIndex(startPage),
      m_savedHelpContext(GetCurrentHelpContext())
{
    setObjectName(ControlName(static_cast<int>(captionId)));
    setWindowTitle(m_caption);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(ControlName(kIdTabControl));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(ControlName(kIdOk));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(ControlName(kIdCancel));
    m_help = new QPushButton(tr("&Help"), this);
    m_help->setObjectName(ControlName(kIdHelpButton));
    connect(m_ok, &QPushButton::clicked, this, &CHelpPropertySheet::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CHelpPropertySheet::OnCancel);
    connect(m_help, &QPushButton::clicked, this, &CHelpPropertySheet::ShowHelp);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CHelpPropertySheet::OnTabChanged);
}

CHelpPropertySheet::~CHelpPropertySheet()
{
    SetCurrentHelpContext(m_savedHelpContext);
}

void CHelpPropertySheet::AddPage(CPropertyPage* page, const QString& title)
{
    if (!page)
        return;
    // A page made at its template size keeps at least that size.
    if (page->testAttribute(Qt::WA_Resized))
        page->setMinimumSize(page->size());
    // Blocking keeps the currentChanged signal from the first addTab away from OnTabChanged.
    const QSignalBlocker block(m_tabs);
    m_tabs->addTab(page, title);
}

int CHelpPropertySheet::GetPageCount() const
{
    return m_tabs->count();
}

CPropertyPage* CHelpPropertySheet::GetPage(int index) const
{
    // qobject_cast gives null for a tab widget that is not a CPropertyPage, as it does for an
    // out-of-range index.
    return index >= 0 && index < m_tabs->count() ? qobject_cast<CPropertyPage*>(m_tabs->widget(index)) : nullptr;
}

bool CHelpPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    // Re-selecting the active page succeeds without calling either page.
    if (index == m_activeIndex)
        return true;
    // A page whose OnKillActive returns false keeps the sheet on it, and the tab does not change.
    if (CPropertyPage* active = GetActivePage(); active && !active->OnKillActive())
        return false;
    m_activeIndex = index;
    CPropertyPage* page = GetPage(index);
    page->EnsureInitialized();
    page->OnSetActive();
    // The blocker keeps this setCurrentIndex from calling OnTabChanged again.
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(index);
    return true;
}

void CHelpPropertySheet::OnTabChanged(int index)
{
    if (index == m_activeIndex)
        return;
    const int previous = m_activeIndex;
    {
        // Back to the page that is still active before anything is drawn.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(previous);
    }
    // If SetActivePage refuses, the tab already shows the previous page again.
    SetActivePage(index);
}

void CHelpPropertySheet::PostSetActivePage(int index)
{
    // The switch happens later, when the event loop delivers the event to event(); an index that
    // is out of range by then is dropped.
    QCoreApplication::postEvent(this, new CSetActivePageEvent(index));
}

bool CHelpPropertySheet::event(QEvent* event)
{
    if (event->type() == static_cast<QEvent::Type>(kWmSetActivePage)) {
        const int index = static_cast<CSetActivePageEvent*>(event)->Index();
        if (index >= 0 && index < GetPageCount())
            SetActivePage(index);
        return true;
    }
    // A caption set once the sheet is up still fits its title bar.
    if (event->type() == QEvent::WindowTitleChange && m_initialized)
        FitWindowTitle(*this);
    return QDialog::event(event);
}

bool CHelpPropertySheet::SelectPageByTitle(const QString& title)
{
    for (int i = 0; i < GetPageCount(); ++i) {
        if (m_tabs->tabText(i).compare(title, Qt::CaseInsensitive) == 0)
            return SetActivePage(i);
    }
    return false;
}

void CHelpPropertySheet::SetHelpId(unsigned helpId)
{
    m_helpId = helpId;
    setProperty(resources::kHelpContextProperty, helpId);
    SetCurrentHelpContext(helpId);
}

void CHelpPropertySheet::SetCaptionName(const char* name)
{
    // A null or empty name gives the resource's untitled text; either is appended directly to the
    // caption.
    const std::string text = name && *name ? std::string(name) : LoadResString(kTextUntitled);
    setWindowTitle(m_caption + cp1252::toQString(text));
}

void CHelpPropertySheet::SetResizable(bool resizable)
{
    m_resizable = resizable;
    // Before OnInitDialog only the flag is kept; OnInitDialog calls this again once m_initialSize
    // is set.
    if (!m_initialized)
        return;
    setSizeGripEnabled(resizable);
    if (resizable) {
        setMinimumSize(m_initialSize);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(size());
    }
}

void CHelpPropertySheet::EnsureInitialized()
{
    if (m_initialized)
        return;
    OnInitDialog();
}

bool CHelpPropertySheet::OnInitDialog()
{
    // The tab control holds the largest page; OK, Cancel and Help form a row
    // below its right edge, with room for the grip.
    for (int index = 0; index < m_tabs->count(); ++index) {
        QWidget* page = m_tabs->widget(index);
        // A page that grew takes its new size as its minimum, so the tab control's size hint
        // includes it.
        if (!page->layout() && GrowToFitTexts(*page) > 0)
            page->setMinimumSize(page->minimumSize().expandedTo(page->size()));
    }
    QSize tabs = m_tabs->minimumSizeHint().expandedTo(m_tabs->sizeHint());
    // With tabs 300 by 200, the buttons start at 7+200+7=214 and the sheet is 314 by 244.
    const int buttonsTop = kMargin + tabs.height() + kMargin;
    resize(kMargin + tabs.width() + kMargin, buttonsTop + kButtonHeight + kMargin);
    // A title wider than the pages widens the sheet: the tab control fills it.
    FitWindowTitle(*this);
    // FitWindowTitle may have widened the sheet, so the tab control takes the full inner width.
    tabs.setWidth(std::max(tabs.width(), width() - 2 * kMargin));
    m_tabs->setGeometry(kMargin, kMargin, tabs.width(), tabs.height());
    const int right = kMargin + tabs.width();
    QPushButton* row[] = {m_ok, m_cancel, m_help};
    // The row ends at the tab control's right edge: with right 307, x starts at 307-225-12=70,
    // then 151 and 232, and the last button ends at 307.
    int x = right - 3 * kButtonWidth - 2 * kButtonGap;
    for (QPushButton* button : row) {
        button->setGeometry(x, buttonsTop, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonGap;
    }
    // Sized again because the title may have widened the sheet past the first resize.
    resize(right + kMargin, buttonsTop + kButtonHeight + kMargin);

    for (QWidget* button : {static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_help)})
        m_resizer.Add(button, kAnchorRight | kAnchorBottom);
    m_resizer.Add(m_tabs, kAnchorAll);

    m_initialSize = size();
    // Set before SetResizable so that call applies the grip and limits instead of only storing the
    // flag.
    m_initialized = true;
    SetResizable(m_resizable);
    setWindowIcon(QApplication::windowIcon());

    const int start = m_lastActiveIndex < 0 ? 0 : m_lastActiveIndex;
    // If activating the start page fails, for example because it is out of range, the first page
    // is tried.
    if (!SetActivePage(start))
        SetActivePage(0);
    return true;
}

void CHelpPropertySheet::showEvent(QShowEvent* event)
{
    EnsureInitialized();
    QDialog::showEvent(event);
}

void CHelpPropertySheet::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The tab control stretches with the sheet and its pages with it.
    m_resizer.Layout(this);
}

void CHelpPropertySheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CHelpPropertySheet::ShowHelp()
{
    ShowHelpTopic(m_helpId);
}

void CHelpPropertySheet::RememberActivePage()
{
    m_lastActiveIndex = m_activeIndex;
    // The title is cut to 256 characters; with no active page (-1) it is empty.
    m_lastActiveTitle = m_activeIndex >= 0 ? m_tabs->tabText(m_activeIndex).left(kMaxTitleLength) : QString();
}

void CHelpPropertySheet::OnOK()
{
    m_inOK = true;
    CPropertyPage* active = GetActivePage();
    // If the active page refuses to be left, the sheet stays open and no page's OnOK runs; m_inOK
    // is cleared on both ways out.
    if (active && !active->OnKillActive()) {
        m_inOK = false;
        return;
    }
    RememberActivePage();
    for (int i = 0; i < GetPageCount(); ++i) {
        if (CPropertyPage* page = GetPage(i))
            page->OnOK();
    }
    m_inOK = false;
    accept();
}

void CHelpPropertySheet::OnCancel()
{
    RememberActivePage();
    // Every page is notified without asking the active one. The sheet then closes with
    // QDialog::reject, so this class's reject does not run OnCancel again.
    for (int i = 0; i < GetPageCount(); ++i) {
        if (CPropertyPage* page = GetPage(i))
            page->OnCancel();
    }
    QDialog::reject();
}

void CHelpPropertySheet::reject()
{
    // Esc and the window's close button cancel like the Cancel button.
    OnCancel();
}

} // namespace tarnwick
