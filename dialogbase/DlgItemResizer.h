#pragma once
// CDlgItemResizer keeps controls anchored to the edges of their parent while
// the parent is resized: each control remembers its rectangle and the
// parent's size when it was added, and Layout moves or stretches it by the
// change of the parent's size along the anchored edges.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace tarnwick {

// Anchor flags.
inline constexpr unsigned kAnchorLeft = 0x1;
inline constexpr unsigned kAnchorRight = 0x2;
inline constexpr unsigned kAnchorTop = 0x4;
inline constexpr unsigned kAnchorBottom = 0x8;
inline constexpr unsigned kAnchorAll = 0xF;
// Hide the control while its new rectangle does not fit in the parent.
inline constexpr unsigned kAnchorHideOutside = 0x10;

class CDlgItemResizer {
public:
    virtual ~CDlgItemResizer() = default;

    // Records the control with its current geometry; flags 0 and null
    // controls are ignored. The first control fixes the parent's size.
    void Add(QWidget* control, unsigned flags);
    // Moves every recorded control for the parent's current size. Nothing
    // before the first Add or while the parent's window is minimised.
    void Layout(QWidget* parent);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    void Clear();

private:
    struct Item {
        unsigned flags = 0;
        QPointer<QWidget> control;
        QRect recorded;
    };
    std::vector<Item> m_items;
    QSize m_parentSize; // invalid until the first Add
};

} // namespace tarnwick
