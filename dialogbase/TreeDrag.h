#pragma once
// Moving an item of a tree view by dragging it with the left button: the item
// is picked up once the mouse has moved the start distance, an indicator shows
// while moving that it would land after the item under the cursor (over empty
// space, after the last item passed over), and the release moves it there or,
// when the owner refuses the place, beeps. Escape
// drops the drag. The handling works on item views and model indexes, so the
// template tree and the element tree share it; the owner says what may move
// and where, and does the move.

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>

class QAbstractItemView;

namespace tarnwick {

struct TreeDragRules {
    // The item may be picked up.
    std::function<bool(const QModelIndex& item)> canDrag;
    // The dragged item may land directly after target, under target's parent.
    std::function<bool(const QModelIndex& dragged, const QModelIndex& target)> canDropAfter;
    // Puts it there; called only when canDropAfter agreed on the release.
    std::function<void(const QModelIndex& dragged, const QModelIndex& target)> moveAfter;
};

class CTreeDropIndicator;

class CTreeDrag : public QObject {
    Q_OBJECT
public:
    CTreeDrag(QAbstractItemView* view, TreeDragRules rules);
    ~CTreeDrag() override;

    bool IsDragging() const { return m_dragging; }
    QModelIndex DraggedIndex() const { return m_dragged; }
    QModelIndex DropTarget() const { return m_target; }
    // Where the indicator's line stands, in viewport coordinates; empty while none shows.
    QRect IndicatorRect() const;
    // Ends a drag without moving anything; the dragged item is selected again.
    void Cancel();
    // What a refused drop sounds like (the system's beep unless set).
    void SetBeep(std::function<void()> beep) { m_beep = std::move(beep); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onPress(const QPoint& pos, Qt::MouseButton button);
    bool onMove(const QPoint& pos, Qt::MouseButtons buttons);
    bool onRelease(Qt::MouseButton button);
    void begin();
    void track(const QPoint& pos);
    void finish();
    void clear();

    QPointer<QAbstractItemView> m_view;
    QPointer<QObject> m_viewObject; // the same object, compared without a cast
    QPointer<QWidget> m_viewport;
    TreeDragRules m_rules;
    std::function<void()> m_beep;
    QPointer<CTreeDropIndicator> m_indicator; // a child of the viewport
    QPersistentModelIndex m_pressed;           // picked up once the mouse moves far enough
    QPoint m_pressPos;
    bool m_dragging = false;
    QPersistentModelIndex m_dragged;
    QPersistentModelIndex m_target;
};

} // namespace tarnwick
