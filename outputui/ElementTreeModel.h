#pragma once
// The item model of the element tree control over the engine's output tree.
// The engine tree owns the items and their nodes; the model holds none of
// them and follows the tree through its change notices, so whatever changes
// the tree (the control, the frame's commands, a profile load, a schema
// build, the clipboard) shows at once. An index's internal pointer is its
// CElementTreeItem.

#include "schema/ElementTreeListener.h"

#include <QAbstractItemModel>
#include <QIcon>

namespace tarnwick {

class CElementTree;
class CElementTreeItem;

class CElementTreeModel final : public QAbstractItemModel, private IElementTreeListener {
    Q_OBJECT
public:
    // The item's image: 0 an element, 2 an element with text content.
    static constexpr int kImageRole = Qt::UserRole + 1;

    explicit CElementTreeModel(CElementTree& tree, QObject* parent = nullptr);
    ~CElementTreeModel() override;

    // Null once the tree has gone.
    CElementTree* Tree() const { return m_tree; }
    CElementTreeItem* ItemFromIndex(const QModelIndex& index) const;
    QModelIndex IndexOf(const CElementTreeItem* item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void ItemAboutToBeInserted(const CElementTreeItem* parent, int row) override;
    void ItemInserted(const CElementTreeItem* parent, int row) override;
    void ItemAboutToBeRemoved(const CElementTreeItem* parent, int row) override;
    void ItemRemoved(const CElementTreeItem* parent, int row) override;
    void ItemAboutToMove(const CElementTreeItem* fromParent, int fromRow, const CElementTreeItem* toParent,
                         int toRow) override;
    void ItemMoved() override;
    void ItemChanged(const CElementTreeItem& item) override;
    void TreeAboutToReset() override;
    void TreeReset() override;
    void TreeDestroyed(CElementTree& tree) override;

    CElementTree* m_tree;
    bool m_moving = false; // a move the views were told of is under way
    QIcon m_elementIcon;
    QIcon m_textIcon;
};

} // namespace tarnwick
