#include "dialogbase/FindProgressDlg.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FitTexts.h"
#include "dialogbase/WindowUtils.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace tarnwick {

namespace {

// Keyboard, mouse and other direct user input, which the user aims at a window.
bool IsUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    case QEvent::Close:
        // The close box of another window is input too; the program's own closes are not.
        return event.spontaneous();
    default:
        return false;
    }
}

constexpr std::int64_t kShowAfterSeconds = 3;

} // namespace

std::int64_t CFindProgressDlg::SteadySeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CFindProgressDlg::CFindProgressDlg(QWidget* parent, Clock clock)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_clock(clock ? std::move(clock) : Clock(&SteadySeconds)),
      m_hold(parent ? parent->window() : nullptr)
{
    setObjectName(QStringLiteral("FINDPROGRESS"));
    setFixedSize(250, 80);
    auto* icon = new QLabel(this);
    icon->setObjectName(ControlName(findprogressid::kIcon));
    icon->setGeometry(10, 10, 32, 32);
    const QIcon findIcon =
        QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_MessageBoxInformation));
    icon->setPixmap(findIcon.pixmap(32, 32));
    m_text = new QLabel(this);
    m_text->setObjectName(ControlName(findprogressid::kText));
    m_text->setTextFormat(Qt::PlainText); // it names the report
    m_text->setGeometry(50, 10, 190, 32);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(ControlName(findprogressid::kCancel));
    m_cancel->setGeometry(87, 48, 75, 24);
    connect(m_cancel, &QPushButton::clicked, this, &CFindProgressDlg::reject);

    m_start = m_clock();
    m_previous = GetFindProgress();
    SetFindProgress(this);
    qApp->installEventFilter(this);
}

CFindProgressDlg::~CFindProgressDlg()
{
    qApp->removeEventFilter(this);
    SetFindProgress(m_previous);
    // m_hold goes after this: the completions held back while the search ran
    // go out then, to be handled once the searcher has let go of the page lock.
}

void CFindProgressDlg::SetText(const std::string& text)
{
    SetShownText(cp1252::toQString(text));
}

void CFindProgressDlg::SetShownText(const QString& text)
{
    if (text.isEmpty())
        return;
    m_text->setText(text);
    FitText();
}

void CFindProgressDlg::FitText()
{
    // The window grows to show the whole text (a report's name among it),
    // with Cancel kept in its middle.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (GrowToFitTexts(*this) > 0)
        m_cancel->move((width() - m_cancel->width()) / 2, m_cancel->y());
    setFixedSize(size());
}

void CFindProgressDlg::SetTextById(unsigned id)
{
    SetText(LoadResString(id));
}

QString CFindProgressDlg::Text() const
{
    return m_text->text();
}

void CFindProgressDlg::PumpMessages()
{
    QWidget* mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
    if (!mainWindow || !mainWindow->isMinimized()) {
        if (!isVisible() && m_clock() - m_start > kShowAfterSeconds) {
            if (mainWindow)
                move(mainWindow->geometry().center() - rect().center());
            // The find dialog that started the search stays up: the window
            // stands beside it, not over its buttons.
            // The frame as the window system has it: the widget's own copy is
            // the one it learnt at its last move, which may be from before the
            // window manager framed it.
            if (const CObFindReplaceDialog* find = GetFindReplaceDialog(); find && find->isVisible())
                MoveWindowClearOfRect(this, find->windowHandle() ? find->windowHandle()->frameGeometry()
                                                                 : find->frameGeometry());
            show();
            raise();
            activateWindow();
        }
    } else if (isVisible()) {
        hide();
    }
    // Paints, timers and this window's input; the filter keeps the rest out.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CFindProgressDlg::reject()
{
    // Esc and Cancel stop the search; the window stays until the searcher deletes it.
    m_cancelled = true;
}

bool CFindProgressDlg::IsOwnObject(QObject* object) const
{
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget == this || isAncestorOf(widget);
    if (auto* window = qobject_cast<QWindow*>(object))
        return window == windowHandle();
    return false;
}

bool CFindProgressDlg::IsOpenedDuringSearch(QObject* object) const
{
    QWidget* window = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(object))
        window = widget->window();
    for (const QPointer<QWidget>& opened : m_opened) {
        if (!opened)
            continue;
        if (opened == window)
            return true;
        if (auto* handle = qobject_cast<QWindow*>(object); handle && handle == opened->windowHandle())
            return true;
    }
    return false;
}

bool CFindProgressDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // Only a box that must be answered (modal, so the windows under it
        // take no input meanwhile) or a popup of one gets its input: any
        // other window that shows, a tool window of the main one for
        // instance, could act on the report under the search.
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
        if (widget && widget->isWindow() && widget != mainWindow && !IsOwnObject(widget) &&
            (widget->isModal() || (widget->parentWidget() && IsOpenedDuringSearch(widget->parentWidget()))) &&
            std::find(m_opened.begin(), m_opened.end(), widget) == m_opened.end())
            m_opened.emplace_back(widget);
        return false;
    }
    if (event->type() == QEvent::Close && qobject_cast<QWindow*>(watched))
        return false; // the window passes it to its widget, which tells the program's close from the user's
    if (IsUserInput(*event) && !IsOwnObject(watched) && !IsOpenedDuringSearch(watched)) {
        // An accepted close would let the window close.
        if (event->type() == QEvent::Close)
            event->ignore();
        else
            event->accept();
        return true;
    }
    return false;
}

} // namespace tarnwick
