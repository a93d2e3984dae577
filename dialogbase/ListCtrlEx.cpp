/*
 * Turns a QTreeWidget into a flat report list of rows and columns. Each column has its own
 * alignment format, each cell an optional image index, and each row a hidden sequence number taken
 * from m_nextItemData. SortByColumn reorders rows by collated text or back into insertion order,
 * optionally driven by header clicks. With the drag option, the mouse handlers track a press
 * through BeginDrag, Dragging and Dropped. Meanwhile m_insertMark holds the row before which a
 * drop would land, and paintEvent draws a band there. A drop moves the row through MoveItem, which
 * emits itemMoved; Escape or a loss of focus cancels the drag.
 */
#include "dialogbase/ListCtrlEx.h"

#include "core/TextUtils.h"
#include "core/Win1252.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <set>
#include <string>

namespace tarnwick {

namespace {

// Pixels added to each column width, both to a heading's text width and to a width given in
// characters.
constexpr int kColumnPadding = 15;
// Height in pixels of the insert-mark band painted between rows.
constexpr int kInsertMarkHeight = 3;

Qt::Alignment AlignmentOf(int format)
{
    switch (format) {
    case CListCtrlEx::kFormatRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case CListCtrlEx::kFormatCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    // Any unknown format aligns left.
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

CListCtrlEx::CListCtrlEx(unsigned options, QWidget* parent) : QTreeWidget(parent), m_options(options)
{
    // Report style: a flat list of rows, whole rows selected one at a time.
    setColumnCount(0);
    // No root decoration and no expanding, because every row is a top-level item.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own sorting stays off; row order changes only through SortByColumn and MoveItem.
    setSortingEnabled(false);
    setDragEnabled(false);
    header()->setStretchLastSection(false);
    // Column widths are the program's, down to the 15 pixels of an empty heading.
    header()->setMinimumSectionSize(0);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable((m_options & kSortOnHeaderClick) != 0);
    if (m_options & kSortOnHeaderClick)
        connect(header(), &QHeaderView::sectionClicked, this,
                [this](int column) { SortByColumn(column, kSortToggle, false); });
}

int CListCtrlEx::AddColumn(const QString& heading, int column, int format)
{
    if (column < 0)
        return -1;
    // A column index past the end is clamped, so the new column is appended.
    const int count = columnCount();
    column = std::min(column, count);
    QTreeWidgetItem* head = headerItem();
    // The widths are saved before the column count changes and set again in their shifted places
    // afterwards; with columns of 80 and 60 pixels, inserting "Size" (30 pixels of text) at 1
    // gives 80, 45, 60.
    std::vector<int> widths;
    for (int c = 0; c < count; ++c)
        widths.push_back(columnWidth(c));
    setColumnCount(count + 1);
    // The columns from the new one on move one place to the right.
    for (int c = count; c > column; --c) {
        head->setText(c, head->text(c - 1));
        head->setTextAlignment(c, Qt::Alignment(head->textAlignment(c - 1)));
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = topLevelItem(i);
            item->setText(c, item->text(c - 1));
            item->setTextAlignment(c, Qt::Alignment(item->textAlignment(c - 1)));
        }
    }
    // The new column starts empty in every row; its cells still hold whatever the old column in
    // that place held after the shift above.
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setText(column, QString());
    // m_formats stays parallel to the columns, so ApplyFormat can look up any column by index.
    m_formats.insert(m_formats.begin() + column, format);
    head->setText(column, heading);
    head->setTextAlignment(column, AlignmentOf(format));
    for (int i = 0; i < topLevelItemCount(); ++i)
        ApplyFormat(topLevelItem(i), column);
    widths.insert(widths.begin() + column, header()->fontMetrics().horizontalAdvance(heading) + kColumnPadding);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        setColumnWidth(c, widths[static_cast<size_t>(c)]);
    return column;
}

void CListCtrlEx::ApplyFormat(QTreeWidgetItem* item, int column) const
{
    // Columns with no recorded format keep their alignment.
    if (column >= 0 && column < static_cast<int>(m_formats.size()))
        item->setTextAlignment(column, AlignmentOf(m_formats[static_cast<size_t>(column)]));
}

int CListCtrlEx::AddItem(int item, int subItem, const QString& text, int image)
{
    // Sub-item 0 is accepted even before any column exists.
    if (subItem < 0 || subItem >= std::max(1, columnCount()))
        return -1;
    QTreeWidgetItem* target = nullptr;
    if (subItem == 0) {
        if (item < 0)
            return -1;
        // A row index past the end appends the new row.
        item = std::min(item, topLevelItemCount());
        target = new QTreeWidgetItem;
        // The sequence number never repeats within a list; GetItemData returns it, and an
        // insertion-order sort restores rows by it.
        target->setData(0, kItemDataRole, QVariant::fromValue<qlonglong>(m_nextItemData++));
        target->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        for (int c = 0; c < columnCount(); ++c)
            ApplyFormat(target, c);
        insertTopLevelItem(item, target);
    } else {
        target = topLevelItem(item);
        if (!target)
            return -1;
    }
    target->setText(subItem, text);
    // An image index of -1 means no image. Any other index is stored even when the image list is
    // too short, so a later SetImageList can still show it.
    if (image != -1) {
        target->setData(subItem, kImageRole, image);
        if (image >= 0 && image < static_cast<int>(m_images.size()))
            target->setIcon(subItem, m_images[static_cast<size_t>(image)]);
    }
    // The returned index is the row's current position.
    return indexOfTopLevelItem(target);
}

void CListCtrlEx::SetImageList(std::vector<QIcon> images)
{
    m_images = std::move(images);
    // Icons are applied again from each cell's stored index. A cell whose index lies outside the
    // new list keeps the icon it had.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        for (int c = 0; c < columnCount(); ++c) {
            const QVariant image = item->data(c, kImageRole);
            if (image.isValid() && image.toInt() >= 0 && image.toInt() < static_cast<int>(m_images.size()))
                item->setIcon(c, m_images[static_cast<size_t>(image.toInt())]);
        }
    }
}

QString CListCtrlEx::GetItemText(int item, int column) const
{
    const QTreeWidgetItem* entry = topLevelItem(item);
    return entry ? entry->text(column) : QString();
}

bool CListCtrlEx::SetItemText(int item, int column, const QString& text)
{
    QTreeWidgetItem* entry = topLevelItem(item);
    if (!entry || column < 0 || column >= columnCount())
        return false;
    entry->setText(column, text);
    return true;
}

std::int64_t CListCtrlEx::GetItemData(int item) const
{
    const QTreeWidgetItem* entry = topLevelItem(item);
    // The row's sequence number from AddItem; -1 when there is no such row.
    return entry ? entry->data(0, kItemDataRole).toLongLong() : -1;
}

int CListCtrlEx::GetItemImage(int item) const
{
    const QTreeWidgetItem* entry = topLevelItem(item);
    // Only column 0's image is reported.
    const QVariant image = entry ? entry->data(0, kImageRole) : QVariant();
    return image.isValid() ? image.toInt() : -1;
}

bool CListCtrlEx::DeleteItem(int item)
{
    if (item < 0 || item >= topLevelItemCount())
        return false;
    delete takeTopLevelItem(item);
    // A mark at or past the new row count is dropped; with five rows and the mark on 4, deleting
    // any row clears it.
    if (m_insertMark >= topLevelItemCount())
        m_insertMark = -1;
    return true;
}

void CListCtrlEx::DeleteAllItems()
{
    // The drag state is ended first, so it no longer points at a row that is about to vanish.
    EndDrag();
    clear();
}

int CListCtrlEx::GetSelectedItem() const
{
    // Only the first selected row is reported.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            return i;
    return -1;
}

void CListCtrlEx::SetColumnWidthChars(int column, int chars, bool keepWider)
{
    if (column < 0 || column >= columnCount())
        return;
    // The control's default font, not the one the list may have been given.
    const int average = QFontMetrics(QApplication::font(this)).averageCharWidth();
    // With a 7-pixel average width, 10 characters give 70 + 15 = 85 pixels; zero or fewer
    // characters give 15.
    const int width = (chars > 0 ? chars * average : 0) + kColumnPadding;
    if (keepWider && columnWidth(column) > width)
        return;
    setColumnWidth(column, width);
}

void CListCtrlEx::SelectItem(int index)
{
    // An index past the end changes nothing; a negative one only clears the selection.
    if (index >= topLevelItemCount())
        return;
    clearSelection();
    if (index >= 0) {
        QTreeWidgetItem* item = topLevelItem(index);
        setCurrentItem(item);
        item->setSelected(true);
    }
}

void CListCtrlEx::FitHeightToRows(int rows)
{
    // An empty list has no rows to measure: it is sized for its heading alone.
    const int rowHeight = topLevelItemCount() > 0 ? visualItemRect(topLevelItem(0)).height() : 0;
    if (topLevelItemCount() > 0 && rowHeight <= 0)
        return;
    if (rowHeight == 0)
        rows = 0;
    else if (rows <= 0)
        rows = std::max(1, viewport()->height() / rowHeight);
    const int headerHeight = header()->isHidden() ? 0 : header()->sizeHint().height();
    // The frame is what remains of the outer height after the viewport and the header's current
    // height.
    const int frame = height() - viewport()->height() - (header()->isHidden() ? 0 : header()->height());
    // For example 5 rows of 18 pixels, a 24-pixel header and a 4-pixel frame give 24 + 90 + 4 =
    // 118. The drag option adds one more pixel.
    int fitted = headerHeight + rows * rowHeight + std::max(0, frame);
    if (m_options & kDragReorder)
        ++fitted;
    resize(width(), fitted);
}

bool CListCtrlEx::SortByColumn(int column, int direction, bool caseSensitive)
{
    // With no columns yet, column 0 is still accepted.
    if (column < 0 || column >= std::max(1, columnCount()) || direction < 0 || direction > kSortInsertionOrder)
        return false;
    if (direction == kSortToggle)
        direction = column == m_sortColumn && m_sortDirection == kSortAscending ? kSortDescending : kSortAscending;

    // Taking the items out drops their selection: remember it.
    QTreeWidgetItem* current = currentItem();
    std::set<QTreeWidgetItem*> selected;
    for (QTreeWidgetItem* item : selectedItems())
        selected.insert(item);
    std::vector<QTreeWidgetItem*> items;
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));

    if (direction == kSortInsertionOrder) {
        // Sequence numbers bring back the order in which the rows were added.
        std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
            return a->data(0, kItemDataRole).toLongLong() < b->data(0, kItemDataRole).toLongLong();
        });
    } else {
        // Each text converted once, not once per comparison.
        std::vector<std::pair<std::string, QTreeWidgetItem*>> keyed;
        keyed.reserve(items.size());
        for (QTreeWidgetItem* item : items)
            keyed.emplace_back(cp1252::fromQString(item->text(column)), item);
        const bool descending = direction == kSortDescending;
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            // A stable sort keeps rows with equal keys in their earlier order; case is ignored
            // unless caseSensitive is set.
            const int order = CompareCollated(a.first, b.first, !caseSensitive);
            return descending ? order > 0 : order < 0;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            items[i] = keyed[i].second;
    }
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);

    m_sortColumn = column;
    m_sortDirection = direction;
    if (m_options & kSortOnHeaderClick) {
        // The indicator is hidden after an insertion-order sort, since no column then orders the
        // rows.
        header()->setSortIndicatorShown(direction != kSortInsertionOrder);
        header()->setSortIndicator(column, direction == kSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    return true;
}

// The destination is an insertion point: the row lands before row to, and the count means the end.
// With 5 rows, moving 1 to 4 removes row 1, lowers to to 3, and places it before the old row 4.
// The final index is returned.
int CListCtrlEx::MoveItem(int from, int to)
{
    const int count = topLevelItemCount();
    if (from < 0 || from >= count || to < 0)
        return -1;
    to = std::min(to, count);
    // Inserting just before or just after the row itself would leave it in place.
    if (to == from || to == from + 1)
        return to;
    QTreeWidgetItem* item = takeTopLevelItem(from);
    if (to > from)
        --to;
    insertTopLevelItem(to, item);
    viewport()->update();
    // The signal carries the row's old index and its final index.
    emit itemMoved(from, to);
    return to;
}

bool CListCtrlEx::GetContextMenuItem(QPoint& screenPoint, int& item) const
{
    // The point (-1, -1) carries no mouse position. The menu then belongs to the selected row, if
    // the list has focus, and it is placed at that row's bottom centre, or at the list's centre
    // when the row has no valid rectangle.
    if (screenPoint == QPoint(-1, -1)) {
        const int selected = GetSelectedItem();
        if (!hasFocus() || selected < 0)
            return false;
        item = selected;
        const QRect rect = visualItemRect(topLevelItem(selected));
        screenPoint = rect.isValid() ? viewport()->mapToGlobal(QPoint(rect.center().x(), rect.bottom()))
                                     : mapToGlobal(QPoint(width() / 2, height() / 2));
        return true;
    }
    QTreeWidgetItem* hit = itemAt(viewport()->mapFromGlobal(screenPoint));
    if (!hit)
        return false;
    item = indexOfTopLevelItem(hit);
    return true;
}

// ---- Reordering by dragging ----------------------------------------------------

int CListCtrlEx::TopVisibleIndex() const
{
    // The rows at y 0 and 1 are tried; if neither hits, the first row is assumed, or -1 for an
    // empty list.
    for (int y : {0, 1}) {
        if (QTreeWidgetItem* item = itemAt(QPoint(1, y)))
            return indexOfTopLevelItem(item);
    }
    return topLevelItemCount() > 0 ? 0 : -1;
}

int CListCtrlEx::LastVisibleIndex() const
{
    const int count = topLevelItemCount();
    for (int i = std::max(0, TopVisibleIndex()); i < count; ++i) {
        const QRect rect = visualItemRect(topLevelItem(i));
        // The first row reaching the viewport's bottom counts, so a partly shown last row is
        // included; with 18-pixel rows from the top of a 100-pixel viewport it is row 5.
        if (rect.bottom() >= viewport()->height() - 1)
            return i;
    }
    return count - 1;
}

// Returns a row index, the row count for a drop after the last row, or -1 for no target.
int CListCtrlEx::FindDropTarget(QPoint point) const
{
    const int count = topLevelItemCount();
    if (count == 0 || point.x() < 0 || point.x() >= viewport()->width())
        return -1;
    const bool reorder = (m_options & kDragReorder) != 0;
    if (reorder) {
        // Any column of a row counts as the row.
        point.setX(std::max(0, visualItemRect(topLevelItem(std::max(0, TopVisibleIndex()))).left()) + 1);
    }
    if (point.y() >= 0 && point.y() < viewport()->height()) {
        if (QTreeWidgetItem* hit = itemAt(point))
            return indexOfTopLevelItem(hit);
    }
    if (!reorder)
        return -1;
    const int top = TopVisibleIndex();
    if (point.y() < 0)
        return top > 0 ? top - 1 : -1;
    const int last = LastVisibleIndex();
    // Below the rows, while more rows lie past the last visible one, the target is the next row
    // down; when every row is shown, only a point past the last row's bottom targets the end.
    if (last < count - 1)
        return point.y() >= visualItemRect(topLevelItem(last)).top() ? last + 1 : -1;
    return point.y() > visualItemRect(topLevelItem(last)).bottom() ? count : -1;
}

QRect CListCtrlEx::InsertMarkRect(int item) const
{
    const int count = topLevelItemCount();
    if (item < 0 || item > count || count == 0)
        return {};
    int y = 0;
    int left = 0;
    // The row count places the mark below the last visible row.
    if (item < count) {
        const QRect rect = visualItemRect(topLevelItem(item));
        y = rect.top();
        left = rect.left();
    } else {
        const QRect rect = visualItemRect(topLevelItem(LastVisibleIndex()));
        y = rect.bottom() + 1;
        left = rect.left();
    }
    // The band straddles the boundary above the row, so that the first row's
    // mark shows too; it is clipped to the list.
    const QRect band(left, y - kInsertMarkHeight / 2, viewport()->width() - left, kInsertMarkHeight);
    // An empty list or a mark of -1 yields an empty rectangle, so paintEvent draws nothing.
    return band.intersected(viewport()->rect());
}

void CListCtrlEx::ShowInsertMark(int item)
{
    if (item == m_insertMark)
        return;
    const int old = m_insertMark;
    // The view scrolls only when a mark was already showing, so the first mark of a drag never
    // scrolls the list.
    if (old >= 0 && item >= 0 && item < topLevelItemCount())
        scrollToItem(topLevelItem(item));
    m_insertMark = item;
    // The whole viewport is updated, so the old band disappears along with the new one being
    // drawn.
    viewport()->update();
}

bool CListCtrlEx::BeginDrag(QPoint point)
{
    m_dragged = -1;
    const int target = FindDropTarget(point);
    // The pressed row is selected even when reordering is off.
    if (target >= 0 && target < topLevelItemCount())
        SelectItem(target);
    if (!(m_options & kDragReorder) || target < 0 || target >= topLevelItemCount())
        return false;
    // The mark is cleared first so that ShowInsertMark neither returns early nor scrolls.
    m_insertMark = -1;
    ShowInsertMark(target);
    m_dragged = target;
    return true;
}

void CListCtrlEx::CancelDrag(QPoint)
{
    ShowInsertMark(-1);
}

Qt::CursorShape CListCtrlEx::Dragging(QPoint point)
{
    const int target = FindDropTarget(point);
    ShowInsertMark(target);
    // The forbidden cursor shows wherever a drop would do nothing.
    return target < 0 ? Qt::ForbiddenCursor : Qt::DragMoveCursor;
}

int CListCtrlEx::Dropped(int draggedItem, QPoint point)
{
    ShowInsertMark(-1);
    const int moved = MoveItem(draggedItem, FindDropTarget(point));
    // MoveItem may return the row count or -1, and neither is a row that can be selected.
    if (moved >= 0 && moved < topLevelItemCount()) {
        SelectItem(moved);
        scrollToItem(topLevelItem(moved));
    }
    return moved;
}

void CListCtrlEx::EndDrag()
{
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        // The cursor is restored only when a drag had changed it.
        viewport()->unsetCursor();
    }
    m_dragged = -1;
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event)
{
    if ((m_options & kDragReorder) && event->button() == Qt::LeftButton) {
        m_pressed = true;
        // The press point is recorded only with the drag option; the base class still handles the
        // press and its selection.
        m_pressPoint = event->position().toPoint();
    }
    QTreeWidget::mousePressEvent(event);
}

void CListCtrlEx::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // A drag starts from the press point once the mouse has moved the platform's start distance,
    // counted as a Manhattan length.
    if (m_pressed && !m_dragging && (event->buttons() & Qt::LeftButton) &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = BeginDrag(m_pressPoint);
        if (!m_dragging)
            m_pressed = false;
    }
    if (m_dragging) {
        viewport()->setCursor(Dragging(point));
        // While dragging, the base class never sees the move, so the selection does not follow the
        // mouse.
        event->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CListCtrlEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        // The dragged row is read before EndDrag, because EndDrag resets it to -1.
        const int dragged = m_dragged;
        EndDrag();
        Dropped(dragged, event->position().toPoint());
        event->accept();
        return;
    }
    m_pressed = false;
    QTreeWidget::mouseReleaseEvent(event);
}

void CListCtrlEx::keyPressEvent(QKeyEvent* event)
{
    if (m_dragging && event->key() == Qt::Key_Escape) {
        EndDrag();
        CancelDrag(QPoint());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CListCtrlEx::focusOutEvent(QFocusEvent* event)
{
    if (m_dragging) {
        EndDrag();
        CancelDrag(QPoint());
    }
    QTreeWidget::focusOutEvent(event);
}

void CListCtrlEx::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    const QRect band = InsertMarkRect(m_insertMark);
    if (band.isEmpty())
        return;
    QPainter painter(viewport());
    // The band is painted after the rows, so it lies on top of them, in a dense pattern of the
    // text colour.
    painter.fillRect(band, QBrush(palette().color(QPalette::Text), Qt::Dense4Pattern));
}

} // namespace tarnwick
