#pragma once
// CListCtrlEx: the report-style list of the property panes and several
// dialogs. Columns are sized to their headings; every item remembers the
// order in which it was inserted (its item data, a running number never
// reused), so that a list sorted by a column's text can go back to that order.
// With kSortOnHeaderClick a heading click sorts by that column, ascending and
// then descending. With kDragReorder the user moves an item by dragging it: an
// insert mark shows where it will land, and itemMoved tells the owner.
//
// Texts are compared by the program's Windows-1252 collation, never by the
// process locale, so a sorted list reads the same on every machine.

#include <QIcon>
#include <QTreeWidget>

#include <cstdint>
#include <vector>

namespace tarnwick {

class CListCtrlEx : public QTreeWidget {
    Q_OBJECT
public:
    // Options given at construction.
    static constexpr unsigned kSortOnHeaderClick = 1;
    static constexpr unsigned kDragReorder = 2;

    // Sort directions of SortByColumn.
    static constexpr int kSortToggle = 0;
    static constexpr int kSortAscending = 1;
    static constexpr int kSortDescending = 2;
    static constexpr int kSortInsertionOrder = 3;

    // Alignment of a column's heading and texts.
    enum ColumnFormat { kFormatLeft = 0, kFormatRight = 1, kFormatCenter = 2 };

    // Item data (the insertion number) sits in column 0 under this role.
    static constexpr int kItemDataRole = Qt::UserRole;
    static constexpr int kImageRole = Qt::UserRole + 1;

    explicit CListCtrlEx(unsigned options = 0, QWidget* parent = nullptr);

    unsigned Options() const { return m_options; }

    // Inserts a column at index column (the end when beyond it), as wide as
    // its heading plus 15 pixels. Returns its index, -1 for a negative index.
    int AddColumn(const QString& heading, int column, int format = kFormatLeft);
    int GetColumnCount() const { return columnCount(); }

    // subItem 0 inserts a new item at index item (the end when beyond it) and
    // gives it the next insertion number; another subItem sets that column's
    // text of item. An image other than -1 is set too. Returns the item's
    // index, -1 when there is no such item or column.
    int AddItem(int item, int subItem, const QString& text, int image = -1);
    // The images AddItem's image numbers refer to.
    void SetImageList(std::vector<QIcon> images);

    int GetItemCount() const { return topLevelItemCount(); }
    QString GetItemText(int item, int column) const;
    bool SetItemText(int item, int column, const QString& text);
    // The insertion number; -1 for no such item.
    std::int64_t GetItemData(int item) const;
    int GetItemImage(int item) const;
    bool DeleteItem(int item);
    void DeleteAllItems();
    // The first selected item, -1 when none.
    int GetSelectedItem() const;

    // chars times the average character width of the control's default font
    // plus 15 pixels (15 when chars <= 0); keepWider leaves a wider column.
    void SetColumnWidthChars(int column, int chars, bool keepWider);

    // Nothing when index >= the item count; else every item is deselected and,
    // for index >= 0, that item selected and made current.
    void SelectItem(int index);

    // The list's height becomes that of its heading, rows rows and its frame
    // (one more pixel with kDragReorder); rows <= 0 means the rows that fit
    // now. Position and width stay. An empty list gets its heading and frame alone.
    void FitHeightToRows(int rows);

    // direction kSortToggle reverses the order when column is already sorted
    // ascending, else sorts ascending. Items with equal texts keep their
    // order. False, and nothing changed, for a column that does not exist.
    bool SortByColumn(int column, int direction, bool caseSensitive);
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortDirection() const { return m_sortDirection; }

    // Moves the item at from so that it lands before the item now at to (to
    // at or beyond the count: the end). Returns its new index; -1 when from
    // is no item or to is negative. Moving onto itself or just after itself
    // changes nothing and returns to.
    int MoveItem(int from, int to);

    // For a context menu: screenPoint (-1, -1) means the keyboard; then the
    // list must have the focus and a selected item, which is the item, and
    // the point becomes the middle of its bottom edge on the screen. From the
    // mouse: the item under the screen point; false when there is none.
    bool GetContextMenuItem(QPoint& screenPoint, int& item) const;

    // ---- Reordering by dragging (kDragReorder); points in viewport coordinates ----
    // The index an item dropped at the point goes to: -1 for none (no items,
    // or the point left or right of the list), the item under the point,
    // above the list the item before the top one, below the last visible
    // item the next one, below every item the item count.
    int FindDropTarget(QPoint point) const;
    virtual void ShowInsertMark(int item);
    virtual bool BeginDrag(QPoint point);
    virtual void CancelDrag(QPoint point);
    // The cursor while dragging over the point.
    virtual Qt::CursorShape Dragging(QPoint point);
    // Moves the dragged item to the target under the point; its new index or -1.
    virtual int Dropped(int draggedItem, QPoint point);
    int GetInsertMark() const { return m_insertMark; }
    int GetDraggedItem() const { return m_dragged; }
    bool IsDragging() const { return m_dragging; }
    // Where the insert mark of an item is drawn (empty for none).
    QRect InsertMarkRect(int item) const;

signals:
    // After MoveItem moved an item: its old index and its new one.
    void itemMoved(int oldIndex, int newIndex);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyFormat(QTreeWidgetItem* item, int column) const;
    int TopVisibleIndex() const;
    int LastVisibleIndex() const;
    void EndDrag();

    unsigned m_options;
    std::int64_t m_nextItemData = 0;
    int m_sortColumn = -1;
    int m_sortDirection = 0;
    int m_dragged = -1;
    int m_insertMark = -1;
    std::vector<int> m_formats;
    std::vector<QIcon> m_images;

    // The press that may start a drag, and whether one runs.
    QPoint m_pressPoint;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace tarnwick
