/*
 * Gives a one-column, header-less, single-selection tree widget helpers that walk its items
 * through their parent and child links. Each item carries a 64-bit number in column 0, and a
 * missing number reads as 0. ExpandAll drives the recursive ExpandBranch over each top-level item.
 * FindItemByData walks start's subtree depth-first.
 */
#include "app/TreeCtrlEx.h"

namespace tarnwick {

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

qlonglong CTreeCtrlEx::ItemData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kDataRole).toLongLong() : 0;
}

void CTreeCtrlEx::SetItemData(QTreeWidgetItem* item, qlonglong data)
{
    if (item)
        item->setData(0, kDataRole, data);
}

void CTreeCtrlEx::ExpandBranch(QTreeWidgetItem* item, int depth, int maxDepth)
{
    // maxDepth counts the levels that open: with maxDepth 1, the top items (depth 0) expand and
    // their children (depth 1) return at once. maxDepth 0 opens nothing.
    if (!item || (maxDepth >= 0 && depth >= maxDepth))
        return;
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandBranch(item->child(i), depth + 1, maxDepth);
}

void CTreeCtrlEx::ExpandAll(int maxDepth)
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        ExpandBranch(topLevelItem(i), 0, maxDepth);
}

bool CTreeCtrlEx::IsInBranch(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* p = item; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

QTreeWidgetItem* CTreeCtrlEx::FindItemByData(QTreeWidgetItem* start, qlonglong data)
{
    if (!start)
        return nullptr;
    // ItemData gives 0 for items that have no data, so the isValid test keeps a search for 0 from
    // matching them.
    if (ItemData(start) == data && start->data(0, kDataRole).isValid())
        return start;
    for (int i = 0; i < start->childCount(); ++i)
        if (QTreeWidgetItem* found = FindItemByData(start->child(i), data))
            return found;
    return nullptr;
}

QTreeWidgetItem* CTreeCtrlEx::FindItemByData(qlonglong data) const
{
    // Only the first top-level item and its descendants are searched, never the later top-level
    // items.
    return topLevelItemCount() ? FindItemByData(topLevelItem(0), data) : nullptr;
}

} // namespace tarnwick
