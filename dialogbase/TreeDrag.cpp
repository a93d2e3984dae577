#include "dialogbase/TreeDrag.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace tarnwick {

// The line under the drop target, drawn over the view's items with the
// style's own drop indicator.
class CTreeDropIndicator : public QWidget {
public:
    CTreeDropIndicator(QAbstractItemView* view) : QWidget(view->viewport()), m_view(view)
    {
        setObjectName(QStringLiteral("DropIndicator"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    void ShowAt(const QRect& line)
    {
        m_line = line;
        setGeometry(view()->viewport()->rect());
        show();
        raise();
        update();
    }
    void Clear()
    {
        m_line = QRect();
        hide();
    }
    QRect Line() const { return isVisible() ? m_line : QRect(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_line.isNull())
            return;
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(view());
        option.rect = m_line;
        view()->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, view());
    }

private:
    QAbstractItemView* view() const { return m_view; }

    QAbstractItemView* m_view;
    QRect m_line;
};

CTreeDrag::CTreeDrag(QAbstractItemView* view, TreeDragRules rules)
    : QObject(view), m_view(view), m_rules(std::move(rules)), m_beep([] { QApplication::beep(); })
{
    // The view's own dragging stays off: this one moves items within the tree only.
    view->setDragEnabled(false);
    view->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_viewObject = view;
    m_viewport = view->viewport();
    m_indicator = new CTreeDropIndicator(view);
    m_viewport->installEventFilter(this);
    view->installEventFilter(this);
}

CTreeDrag::~CTreeDrag()
{
    // The view may be half taken down when it deletes its children: only the
    // indicator is let go of here (a filter that is gone is dropped by Qt).
    delete m_indicator.data();
}

QRect CTreeDrag::IndicatorRect() const { return m_indicator ? m_indicator->Line() : QRect(); }

bool CTreeDrag::eventFilter(QObject* watched, QEvent* event)
{
    // Identity by QObject alone: a view being taken down is no item view any more.
    const QObject* viewObject = m_viewObject;
    if (!viewObject || !m_viewport)
        return false;
    if (watched == static_cast<const QObject*>(m_viewport.data())) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            return onPress(mouse->position().toPoint(), mouse->button());
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            return onMove(mouse->position().toPoint(), mouse->buttons());
        }
        case QEvent::MouseButtonRelease:
            return onRelease(static_cast<QMouseEvent*>(event)->button());
        case QEvent::Resize:
            if (m_indicator)
                m_indicator->setGeometry(m_viewport->rect());
            return false;
        default:
            return false;
        }
    }
    if (watched == viewObject && m_dragging) {
        if (event->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                Cancel();
            return true; // the keyboard waits while an item is dragged
        }
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept(); // Escape belongs to the drag, not to a window's shortcut
            return true;
        }
        if (event->type() == QEvent::FocusOut)
            Cancel();
    }
    return false;
}

bool CTreeDrag::onPress(const QPoint& pos, Qt::MouseButton button)
{
    if (m_dragging) {
        // Another button during a drag ends it, as leaving the window would.
        Cancel();
        return true;
    }
    m_pressed = QPersistentModelIndex();
    if (button != Qt::LeftButton)
        return false;
    const QModelIndex index = m_view->indexAt(pos);
    if (index.isValid() && m_rules.canDrag && m_rules.canDrag(index)) {
        m_pressed = index;
        m_pressPos = pos;
    }
    return false; // the view selects the item as for any click
}

bool CTreeDrag::onMove(const QPoint& pos, Qt::MouseButtons buttons)
{
    if (m_dragging) {
        if (!(buttons & Qt::LeftButton)) {
            // The release went elsewhere (another window took it): nothing moves.
            Cancel();
            return true;
        }
        track(pos);
        return true;
    }
    if (!m_pressed.isValid())
        return false;
    if (!(buttons & Qt::LeftButton)) {
        m_pressed = QPersistentModelIndex();
        return false;
    }
    // Until the item is picked up the view does not drag a selection across the items.
    if ((pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        begin();
        track(pos);
    }
    return true;
}

bool CTreeDrag::onRelease(Qt::MouseButton button)
{
    if (!m_dragging) {
        m_pressed = QPersistentModelIndex();
        return false;
    }
    if (button == Qt::LeftButton)
        finish();
    return true;
}

void CTreeDrag::begin()
{
    m_dragging = true;
    m_dragged = m_pressed;
    m_target = m_pressed;
    m_pressed = QPersistentModelIndex();
    m_view->setCurrentIndex(m_dragged);
    m_view->setFocus(Qt::MouseFocusReason);
    m_view->viewport()->setCursor(Qt::DragMoveCursor);
}

void CTreeDrag::track(const QPoint& pos)
{
    // Over no item the target and its line stay: a release below the last
    // item drops behind the last item passed over.
    const QModelIndex under = m_view->indexAt(pos);
    if (!under.isValid())
        return;
    m_target = under;
    // The line under the target's row: the dragged item lands behind it.
    const QRect row = m_view->visualRect(under);
    const int right = m_view->viewport()->width();
    m_indicator->ShowAt(QRect(row.left(), row.bottom(), std::max(1, right - row.left()), 0));
}

void CTreeDrag::finish()
{
    const QModelIndex dragged = m_dragged;
    const QModelIndex target = m_target;
    clear();
    if (!dragged.isValid() || !target.isValid() || target == dragged)
        return;
    if (m_rules.canDropAfter && m_rules.canDropAfter(dragged, target)) {
        if (m_rules.moveAfter)
            m_rules.moveAfter(dragged, target);
    } else if (m_beep) {
        m_beep();
    }
}

void CTreeDrag::Cancel()
{
    if (!m_dragging)
        return;
    const QModelIndex dragged = m_dragged;
    clear();
    if (dragged.isValid() && m_view)
        m_view->setCurrentIndex(dragged);
}

void CTreeDrag::clear()
{
    m_dragging = false;
    m_pressed = QPersistentModelIndex();
    m_dragged = QPersistentModelIndex();
    m_target = QPersistentModelIndex();
    if (m_indicator)
        m_indicator->Clear();
    if (m_view)
        m_view->viewport()->unsetCursor();
}

} // namespace tarnwick
