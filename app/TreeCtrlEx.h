#pragma once
// The base of the template tree: expansion to a depth and the searches the
// frame and the tree share. Each item's data (the template number) sits in
// column 0 under Qt::UserRole. The element tree is a view of the engine's
// output tree instead (outputui/ElementTreeCtrl).

#include <QTreeWidget>

namespace tarnwick {

class CTreeCtrlEx : public QTreeWidget {
public:
    explicit CTreeCtrlEx(QWidget* parent = nullptr);

    static constexpr int kDataRole = Qt::UserRole;

    static qlonglong ItemData(const QTreeWidgetItem* item);
    static void SetItemData(QTreeWidgetItem* item, qlonglong data);

    // Expands the item and its descendants down to maxDepth levels (-1: all).
    void ExpandBranch(QTreeWidgetItem* item, int depth, int maxDepth);
    // ExpandBranch from each top-level item with depth 0.
    void ExpandAll(int maxDepth);
    // True when ancestor is the item itself or one of its parents.
    static bool IsInBranch(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor);
    // Depth-first search of start and its descendants (not its siblings) for
    // the first item whose data equals data; null when none.
    static QTreeWidgetItem* FindItemByData(QTreeWidgetItem* start, qlonglong data);
    // The same from the first top-level item.
    QTreeWidgetItem* FindItemByData(qlonglong data) const;
};

} // namespace tarnwick
