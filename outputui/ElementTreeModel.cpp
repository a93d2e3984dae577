/*
 * Adapts a CElementTree to Qt's item model: each index carries its CElementTreeItem pointer as
 * internal pointer, and the tree stays the only owner of items. The model registers itself as a
 * listener of the tree and turns every insert, remove, move, change and reset notice into the
 * matching begin/end calls of QAbstractItemModel, so attached views keep their indexes consistent.
 * When the tree is destroyed first, the model clears its pointer inside a reset and from then on
 * reports no rows and no items.
 */
#include "outputui/ElementTreeModel.h"

#include "core/Win1252.h"
#include "resources/icons/ProgramIcons.h"
#include "schema/ElementTree.h"

namespace tarnwick {

CElementTreeModel::CElementTreeModel(CElementTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(&tree),
      m_elementIcon(ProgramIcon(QStringLiteral("elementtree"), QStringLiteral("element"))),
      m_textIcon(ProgramIcon(QStringLiteral("elementtree"), QStringLiteral("element-text")))
{
    m_tree->AddListener(this);
}

CElementTreeModel::~CElementTreeModel()
{
    // A tree that has already reported its destruction is not called again.
    if (m_tree)
        m_tree->RemoveListener(this);
}

CElementTreeItem* CElementTreeModel::ItemFromIndex(const QModelIndex& index) const
{
    // Indexes from another model, or any index after the tree has gone, give null instead of a
    // pointer of the wrong kind.
    if (!m_tree || !index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<CElementTreeItem*>(index.internalPointer());
}

QModelIndex CElementTreeModel::IndexOf(const CElementTreeItem* item) const
{
    // Contains rejects pointers no longer in the tree, so a deleted item yields an invalid index
    // rather than a dangling one.
    if (!m_tree || !m_tree->Contains(item))
        return {};
    return createIndex(item->GetRow(), 0, const_cast<CElementTreeItem*>(item));
}

QModelIndex CElementTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!m_tree || column != 0 || row < 0)
        return {};
    if (!parent.isValid()) {
        const auto& roots = m_tree->GetRootItems();
        return row < static_cast<int>(roots.size()) ? createIndex(row, 0, roots[static_cast<std::size_t>(row)].get())
                                                    : QModelIndex();
    }
    const CElementTreeItem* above = ItemFromIndex(parent);
    CElementTreeItem* child = above ? above->GetChild(row) : nullptr;
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex CElementTreeModel::parent(const QModelIndex& child) const
{
    const CElementTreeItem* item = ItemFromIndex(child);
    return item ? IndexOf(item->GetParent()) : QModelIndex();
}

int CElementTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children; an item in any other column reports none.
    if (!m_tree || parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return static_cast<int>(m_tree->GetRootItems().size());
    const CElementTreeItem* item = ItemFromIndex(parent);
    return item ? item->GetChildCount() : 0;
}

int CElementTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant CElementTreeModel::data(const QModelIndex& index, int role) const
{
    const CElementTreeItem* item = ItemFromIndex(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cp1252::toQString(item->GetNode().GetName());
    case Qt::DecorationRole:
        // The image number decides the icon: 2 shows the text-content icon, any other value the
        // plain element icon.
        return item->GetImage() == 2 ? m_textIcon : m_elementIcon;
    case kImageRole:
        return item->GetImage();
    default:
        return {};
    }
}

Qt::ItemFlags CElementTreeModel::flags(const QModelIndex& index) const
{
    if (!ItemFromIndex(index))
        return Qt::NoItemFlags;
    // Every item, the root included, can be renamed in place.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// ---------------------------------------------------------------- notices

void CElementTreeModel::ItemAboutToBeInserted(const CElementTreeItem* parent, int row)
{
    // Each notice pair brackets exactly one row; the parent is looked up before the change, while
    // it is still in the tree.
    beginInsertRows(IndexOf(parent), row, row);
}

void CElementTreeModel::ItemInserted(const CElementTreeItem*, int) { endInsertRows(); }

void CElementTreeModel::ItemAboutToBeRemoved(const CElementTreeItem* parent, int row)
{
    beginRemoveRows(IndexOf(parent), row, row);
}

void CElementTreeModel::ItemRemoved(const CElementTreeItem*, int) { endRemoveRows(); }

void CElementTreeModel::ItemAboutToMove(const CElementTreeItem* fromParent, int fromRow,
                                        const CElementTreeItem* toParent, int toRow)
{
    // Qt counts the destination before the item has left its place.
    const int destination = fromParent == toParent && toRow > fromRow ? toRow + 1 : toRow;
    // beginMoveRows returns false for a move to the item's own place, and then endMoveRows must
    // not be called.
    m_moving = beginMoveRows(IndexOf(fromParent), fromRow, fromRow, IndexOf(toParent), destination);
}

void CElementTreeModel::ItemMoved()
{
    // A move onto the item's own place is no move to Qt: nothing was begun.
    if (m_moving)
        endMoveRows();
    m_moving = false;
}

void CElementTreeModel::ItemChanged(const CElementTreeItem& item)
{
    const QModelIndex index = IndexOf(&item);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::DecorationRole, kImageRole});
}

void CElementTreeModel::TreeAboutToReset() { beginResetModel(); }

void CElementTreeModel::TreeReset() { endResetModel(); }

void CElementTreeModel::TreeDestroyed(CElementTree&)
{
    // The reset brackets the pointer change, so views drop every index before ItemFromIndex starts
    // returning null.
    beginResetModel();
    m_tree = nullptr;
    endResetModel();
}

} // namespace tarnwick
