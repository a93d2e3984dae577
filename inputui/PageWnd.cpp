/*
 * Shows a plain-text box in tooltip colours that displays a page number filled into a format
 * pattern. The box is parented to the view's parent, so it can sit outside the view. It is placed
 * against the left edge of the view's vertical scroll bar, at the height matching the thumb's
 * share of the range.
 */
#include "inputui/PageWnd.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace tarnwick {

CPageWnd::CPageWnd(QWidget* view, const QString& format)
    : QLabel(view->parentWidget() ? view->parentWidget() : view), m_view(view), m_format(format)
{
    setObjectName(QStringLiteral("65535"));
    setTextFormat(Qt::PlainText);
    setText(tr("Page"));
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    hide();
}

void CPageWnd::ShowPage(int page, double share)
{
    // A repeated call for the page already shown leaves the text and the position alone.
    if (page == m_shown)
        return;
    m_shown = page;
    QString text = m_format;
    // Every "%lu" in the format takes the page number.
    text.replace(QLatin1String("%lu"), QString::number(page));
    setText(text);
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(text) + 2 * fm.horizontalAdvance(QLatin1Char('W'));
    const int h = static_cast<int>(1.5 * fm.height());
    // Against the left edge of the scroll bar, following the thumb's share of the range.
    QRect bar;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_view))
        bar = area->verticalScrollBar()->geometry();
    const QPoint origin = m_view->mapTo(parentWidget(), QPoint(0, 0));
    const int arrow = bar.width();
    // Example: a bar 300 high with 17-pixel arrows gives a span of 266 starting 17 below its top.
    // Share 0.5 then puts the label's bottom 133 pixels plus three quarters of a line down that
    // span. A view that is not a scroll area leaves the bar empty, and the span falls back to 1.
    const int spanTop = bar.top() + arrow, span = std::max(bar.height() - 2 * arrow, 1);
    const int bottom = spanTop + static_cast<int>(span * share + 0.75 * fm.height());
    setGeometry(origin.x() + bar.left() - w, origin.y() + bottom - h, w, h);
    show();
    raise();
}

} // namespace tarnwick
