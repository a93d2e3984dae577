/*
 * Moves and stretches recorded controls when their parent is resized. Add stores each control's
 * rectangle, and the parent's size at the first Add; Layout takes the difference between that size
 * and the parent's current one and places each axis through PlaceAxis.
 */
#include "dialogbase/DlgItemResizer.h"

namespace tarnwick {

namespace {

// One axis: where the control's near and far edges go.
void PlaceAxis(bool nearSet, bool farSet, int recordedNear, int recordedFar, int currentNear, int currentLength,
               int grow, int& newNear, int& newLength)
{
    // Both edges anchored: the near edge stays and the far edge moves by grow, so the control
    // stretches. For example, recorded 10 to 110 with grow 40 gives near 10 and length 140.
    if (nearSet && farSet) {
        newNear = recordedNear;
        newLength = recordedFar + grow - recordedNear;
    } else if (farSet) {
        newLength = currentLength;
        newNear = recordedFar + grow - currentLength;
    } else if (nearSet) {
        newNear = recordedNear;
        newLength = currentLength;
    } else {
        newNear = currentNear;
        newLength = currentLength;
    }
    // A parent shrunk below the recorded span would give a negative length, so it is held at 0.
    if (newLength < 0)
        newLength = 0;
}

} // namespace

void CDlgItemResizer::Add(QWidget* control, unsigned flags)
{
    if (!control || flags == 0)
        return;
    if (!m_parentSize.isValid() && control->parentWidget())
        m_parentSize = control->parentWidget()->size();
    // Qt's right and bottom are one less than Windows'; keep Windows' edges.
    const QRect geometry = control->geometry();
    m_items.push_back({flags, control, QRect(geometry.topLeft(), geometry.size())});
}

void CDlgItemResizer::Clear()
{
    m_items.clear();
    m_parentSize = QSize();
}

void CDlgItemResizer::Layout(QWidget* parent)
{
    if (!parent || m_items.empty() || !m_parentSize.isValid())
        return;
    if (parent->window() && parent->window()->isMinimized())
        return;
    const QSize client = parent->size();
    // Growth is measured from the size recorded at the first Add, not from the last layout, so
    // anchored edges land in the same place for the same parent size however often Layout runs.
    const int growX = client.width() - m_parentSize.width();
    const int growY = client.height() - m_parentSize.height();
    for (const Item& item : m_items) {
        QWidget* control = item.control;
        if (!control)
            continue;
        const QRect current = control->geometry();
        int left = 0, width = 0, top = 0, height = 0;
        PlaceAxis(item.flags & kAnchorLeft, item.flags & kAnchorRight, item.recorded.x(),
                  item.recorded.x() + item.recorded.width(), current.x(), current.width(), growX, left, width);
        PlaceAxis(item.flags & kAnchorTop, item.flags & kAnchorBottom, item.recorded.y(),
                  item.recorded.y() + item.recorded.height(), current.y(), current.height(), growY, top, height);
        const QRect placed(left, top, width, height);
        // Such a control is shown only while its whole placed rectangle lies inside the parent.
        // Otherwise it is hidden, and its geometry is left as it was.
        if (item.flags & kAnchorHideOutside) {
            const bool fits = QRect(QPoint(0, 0), client).contains(placed);
            if (fits) {
                control->setGeometry(placed);
                control->setVisible(true);
            } else {
                control->setVisible(false);
            }
        } else if (placed != current) {
            control->setGeometry(placed);
        }
    }
}

} // namespace tarnwick
