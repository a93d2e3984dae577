/*
 * Keeps per-item state in item data roles of a QListWidget and draws it through a private delegate
 * that puts a check box or radio indicator in a strip at each item's left. Mouse presses, double
 * clicks and the space bar are caught before the base list sees them. A toggle changes the check
 * through StoreCheck, which repaints the item, and then emits checkChanged. Program calls such as
 * SetCheck store the state without emitting. Item geometry comes from ItemHeight, CheckAreaWidth
 * and TextRect, so the delegate's drawing and HitTest agree on where the check strip ends.
 */
#include "dialogbase/ListBoxEx.h"

#include "core/NumberUtils.h"
#include "core/SettingsKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <string>

namespace tarnwick {

namespace {

// Text colour for every item while the list or the item is disabled; it replaces the item's own
// and error colours.
const QColor kDisabledText(128, 128, 128);

// Draws an item as the list box's owner drawing does: the check image in its
// strip, then the text in the item's colour.
class CListBoxExDelegate : public QStyledItemDelegate {
public:
    explicit CListBoxExDelegate(CListBoxEx* list) : QStyledItemDelegate(list), m_list(list) {}

    // Width is the check strip, the displayed text (with its leading blank) and 2 pixels; for
    // example a 13-pixel indicator and 40 pixels of text give 15 + 40 + 2 = 57. The height is
    // ItemHeight for every row, matching the uniform item sizes set in the constructor.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int textWidth = option.fontMetrics.horizontalAdvance(m_list->DisplayText(index.row()));
        return QSize(m_list->CheckAreaWidth() + textWidth + 2, m_list->ItemHeight());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const QPalette& palette = option.palette;
        const bool active = m_list->isEnabled() && m_list->IsItemEnabled(row);
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->save();
        QRect rect = option.rect;
        const int style = m_list->GetCheckStyle();
        if (style != CListBoxEx::kNoCheck) {
            const QColor back = palette.color(selected && active ? QPalette::Highlight : QPalette::Base);
            const QSize image = m_list->ImageSize();
            // The indicator is centred vertically and shifted one pixel right and down; a 20-pixel
            // row with a 13-pixel image gives a top offset of (20 - 13) / 2 + 1 = 4.
            const QRect proposed(rect.left() + 1, rect.top() + std::max(0, (rect.height() - image.height()) / 2) + 1,
                                 image.width(), image.height());
            // Only the check strip is filled here; the text part is filled below, after rect has
            // been narrowed to TextRect.
            painter->fillRect(QRect(rect.left(), rect.top(), m_list->CheckAreaWidth(), rect.height()), back);
            const bool radio = style == CListBoxEx::BS_RADIOBUTTON || style == CListBoxEx::BS_AUTORADIOBUTTON;
            QStyleOptionButton button;
            button.initFrom(m_list);
            button.rect = m_list->GetCheckRect(rect, proposed);
            const int state = m_list->GetCheck(row);
            button.state = QStyle::State_Enabled;
            // A marked item's radio button is drawn greyed.
            if (radio && !m_list->IsItemValid(row))
                button.state = QStyle::State_None;
            // Check state 1 draws as on, 2 as the partial state, and anything else as off.
            button.state |= state == 1 ? QStyle::State_On : state == 2 ? QStyle::State_NoChange : QStyle::State_Off;
            m_list->style()->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                                           &button, painter, m_list);
            rect = m_list->TextRect(option.rect);
        }
        // A selected item is highlighted only while it is active, so a disabled selected item
        // looks unselected.
        QColor text = active ? m_list->GetItemTextColor(row) : kDisabledText;
        QColor back = palette.color(QPalette::Base);
        if (selected && active) {
            text = palette.color(QPalette::HighlightedText);
            back = palette.color(QPalette::Highlight);
        }
        painter->fillRect(rect, back);
        painter->setPen(text);
        painter->setFont(option.font);
        const int textHeight = option.fontMetrics.height();
        const QRect textRect(rect.left(), rect.top() + std::max(0, (rect.height() - textHeight) / 2), rect.width(),
                             textHeight);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_list->DisplayText(row));
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.initFrom(m_list);
            // The focus frame covers the whole item, check strip included, not just the text
            // rectangle.
            focus.rect = option.rect;
            focus.backgroundColor = back;
            m_list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_list);
        }
        painter->restore();
    }

private:
    CListBoxEx* m_list;
};

} // namespace

// The delegate is parented to the list, so it is deleted with it.
CListBoxEx::CListBoxEx(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new CListBoxExDelegate(this));
    // Absent: red; empty: the window-text colour (an invalid colour here);
    // unreadable: red.
    const std::string text = settings::readText(keys::kColors, keys::kInvalidText, "255,0,0");
    // The low byte is read as red, so the starting 255 yields (255, 0, 0) when the text cannot be
    // parsed. An empty text leaves m_errorColor invalid, and GetItemTextColor then falls back to
    // the window-text colour.
    COLORREF color = 255;
    if (!text.empty()) {
        ParseRgbText(text, color);
        m_errorColor = QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                              static_cast<int>((color >> 16) & 0xFF));
    }
}

void CListBoxEx::SetCheckStyle(int style)
{
    m_checkStyle = style;
    // The style changes the check strip width and the leading blank in DisplayText, so the item
    // size hints must be computed again.
    doItemsLayout();
    viewport()->update();
}

// ---- Items ---------------------------------------------------------------------

int CListBoxEx::AddString(const QString& text)
{
    return InsertString(-1, text);
}

// The index -1 and the index equal to count both append; with 3 items, 3 and -1 give 3, while 4
// gives -1. The flags leave out Qt's user-checkable flag, so Qt's own check handling stays out of
// the way and the check lives only in kCheckRole.
int CListBoxEx::InsertString(int index, const QString& text)
{
    if (index > count())
        return -1;
    if (index < 0)
        index = count();
    auto* entry = new QListWidgetItem(text);
    entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    insertItem(index, entry);
    return index;
}

bool CListBoxEx::DeleteString(int index)
{
    if (index < 0 || index >= count())
        return false;
    // takeItem hands the item over to the caller, so it is deleted here.
    delete takeItem(index);
    return true;
}

void CListBoxEx::ResetContent()
{
    clear();
}

QString CListBoxEx::GetText(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text() : QString();
}

qint64 CListBoxEx::GetItemData(int index) const
{
    const QListWidgetItem* entry = item(index);
    // An item with no data set gives 0, because a missing role converts to zero.
    return entry ? entry->data(kUserDataRole).toLongLong() : -1;
}

bool CListBoxEx::SetItemData(int index, qint64 data)
{
    QListWidgetItem* entry = item(index);
    if (!entry)
        return false;
    entry->setData(kUserDataRole, data);
    return true;
}

// ---- The record ------------------------------------------------------------------

int CListBoxEx::GetCheck(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(kCheckRole).toInt() : 0;
}

// Only program calls reach here; checkChanged is not emitted.
void CListBoxEx::SetCheck(int index, int state)
{
    if (!item(index) || state < 0 || state > 2)
        return;
    if (state == 2 && m_checkStyle != BS_3STATE && m_checkStyle != BS_AUTO3STATE)
        return;
    StoreCheck(index, state);
}

// Shared by SetCheck and every user toggle; it does no range or style checks.
void CListBoxEx::StoreCheck(int index, int state)
{
    if (QListWidgetItem* entry = item(index)) {
        entry->setData(kCheckRole, state);
        RepaintItem(index);
    }
}

bool CListBoxEx::IsItemEnabled(int index) const
{
    const QListWidgetItem* entry = item(index);
    // An index with no item counts as enabled; IsItemValid below treats it the same way.
    return !entry || !entry->data(kDisabledRole).toBool();
}

void CListBoxEx::EnableItem(int index, bool enabled)
{
    if (QListWidgetItem* entry = item(index)) {
        entry->setData(kDisabledRole, !enabled);
        RepaintItem(index);
    }
}

bool CListBoxEx::IsItemValid(int index) const
{
    const QListWidgetItem* entry = item(index);
    return !entry || !entry->data(kInvalidRole).toBool();
}

void CListBoxEx::SetItemValid(int index, bool valid)
{
    if (QListWidgetItem* entry = item(index)) {
        entry->setData(kInvalidRole, !valid);
        RepaintItem(index);
    }
}

QColor CListBoxEx::GetItemTextColor(int index) const
{
    const QColor windowText = palette().color(QPalette::Text);
    const QListWidgetItem* entry = item(index);
    if (!entry)
        return windowText;
    const QVariant own = entry->data(kColorRole);
    if (own.isValid())
        return own.value<QColor>();
    if (entry->data(kInvalidRole).toBool())
        return m_errorColor.isValid() ? m_errorColor : windowText;
    return windowText;
}

void CListBoxEx::SetItemTextColor(int index, const QColor& color)
{
    if (QListWidgetItem* entry = item(index)) {
        // An invalid colour removes the item's own colour, so the error or window-text colour
        // applies again.
        entry->setData(kColorRole, color.isValid() ? QVariant(color) : QVariant());
        RepaintItem(index);
    }
}

void CListBoxEx::RepaintItem(int index)
{
    // Only the item's own rectangle is invalidated, not the whole viewport.
    if (QListWidgetItem* entry = item(index))
        viewport()->update(visualItemRect(entry));
}

// ---- Geometry --------------------------------------------------------------------

QSize CListBoxEx::ImageSize() const
{
    // Both image sets take the check box's size.
    return QSize(style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this),
                 style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this));
}

int CListBoxEx::ItemHeight() const
{
    // For example a 16-pixel font with a 13-pixel indicator gives max(16, 14) = 16.
    return std::max(fontMetrics().height(), ImageSize().height() + 1);
}

int CListBoxEx::CheckAreaWidth() const
{
    return m_checkStyle == kNoCheck ? 0 : ImageSize().width() + 2;
}

QRect CListBoxEx::GetCheckRect(const QRect&, const QRect& imageRect) const
{
    return imageRect;
}

QRect CListBoxEx::TextRect(const QRect& itemRect) const
{
    return itemRect.adjusted(CheckAreaWidth(), 0, 0, 0);
}

QString CListBoxEx::DisplayText(int index) const
{
    const QString text = GetText(index);
    // The blank separates the text from the check strip drawn in front of it.
    return m_checkStyle == kNoCheck ? text : QLatin1Char(' ') + text;
}

int CListBoxEx::HitTest(QPoint point, bool* inCheckArea) const
{
    if (inCheckArea)
        *inCheckArea = false;
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return -1;
    if (inCheckArea && m_checkStyle != kNoCheck) {
        // Measured from the item's left edge, so the test follows the item's drawn position.
        const int x = point.x() - visualRect(index).left();
        *inCheckArea = x >= 0 && x < CheckAreaWidth();
    }
    return index.row();
}

int CListBoxEx::GetVisibleItemCount() const
{
    const int height = ItemHeight();
    // Integer division counts whole items only; a 100-pixel viewport with 16-pixel items gives 6.
    return height > 0 ? viewport()->height() / height : -1;
}

int CListBoxEx::GetLastVisibleIndex() const
{
    if (count() == 0)
        return -1;
    // The item at the viewport's top-left is the first shown; with 20 items, a top index of 5 and
    // 6 visible, the result is min(19, 10) = 10.
    const QModelIndex top = indexAt(QPoint(1, 1));
    const int topIndex = top.isValid() ? top.row() : 0;
    return std::min(count() - 1, topIndex + GetVisibleItemCount() - 1);
}

QRect CListBoxEx::GetIdealRect() const
{
    QRect rect = geometry();
    // The frame is the widget height minus the viewport; a 104-pixel list with a 100-pixel
    // viewport and six 16-pixel items gets 4 + 96 = 100.
    rect.setHeight(height() - viewport()->height() + ItemHeight() * std::max(0, GetVisibleItemCount()));
    return rect;
}

// ---- The user's toggles ------------------------------------------------------------

int CListBoxEx::Advance(int style, int state)
{
    // Only the three-state auto style passes through 2: 0 -> 1 -> 2 -> 0.
    if (style == BS_AUTO3STATE)
        return (state + 1) % 3;
    return state == 0 ? 1 : 0; // an indeterminate auto check box clears
}

bool CListBoxEx::IsMultiSelect() const
{
    return selectionMode() == QAbstractItemView::MultiSelection ||
           selectionMode() == QAbstractItemView::ExtendedSelection;
}

void CListBoxEx::CheckExclusively(int index)
{
    // The chosen item is checked even when disabled; other items are cleared only when enabled, so
    // a disabled checked item keeps its check.
    for (int i = 0; i < count(); ++i) {
        if (i == index)
            StoreCheck(i, 1);
        else if (IsItemEnabled(i) && GetCheck(i) != 0)
            StoreCheck(i, 0);
    }
}

bool CListBoxEx::HandleCheckClick(QMouseEvent* event)
{
    bool inCheckArea = false;
    const int row = HitTest(event->position().toPoint(), &inCheckArea);
    if (row < 0 || !inCheckArea)
        return false;
    // For an auto check style, a click on an already selected item in a multi-selection list
    // passes the new state to the other selected items. The base press is then skipped, so the
    // selection stays as it is. In every other case the base press selects the row as usual.
    if (IsAutoCheck()) {
        const int state = Advance(m_checkStyle, GetCheck(row));
        StoreCheck(row, state);
        if (IsMultiSelect() && item(row)->isSelected()) {
            // The new state goes to every selected item the user may change.
            for (int i = 0; i < count(); ++i)
                if (i != row && item(i)->isSelected() && IsItemEnabled(i))
                    StoreCheck(i, state);
        } else {
            QListWidget::mousePressEvent(event);
        }
        emit checkChanged(row);
        return true;
    }
    // A radio click counts only on a valid, unchecked item. Clicking the checked radio, or any
    // click under the program-only styles, returns false and becomes an ordinary press.
    if (m_checkStyle == BS_AUTORADIOBUTTON && IsItemValid(row) && GetCheck(row) == 0) {
        CheckExclusively(row);
        QListWidget::mousePressEvent(event);
        emit checkChanged(row);
        return true;
    }
    return false;
}

void CListBoxEx::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken first, because a press swallowed below would otherwise leave the list
    // unfocused.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const int row = HitTest(event->position().toPoint());
        // A left press on a disabled item is swallowed whole, so the item can be neither selected
        // nor toggled with the mouse.
        if (row >= 0 && !IsItemEnabled(row)) {
            event->accept();
            return;
        }
        if (HandleCheckClick(event))
            return;
    }
    QListWidget::mousePressEvent(event);
}

void CListBoxEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        bool inCheckArea = false;
        const int row = HitTest(event->position().toPoint(), &inCheckArea);
        // When the second click is not a toggle, it is passed on as a plain press, not a double
        // click, so no double-click activation comes from the check strip. A disabled item's
        // double click is swallowed.
        if (row >= 0 && inCheckArea) {
            // A second click in the check area: it toggles again.
            if (IsItemEnabled(row) && !HandleCheckClick(event))
                QListWidget::mousePressEvent(event);
            event->accept();
            return;
        }
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void CListBoxEx::keyPressEvent(QKeyEvent* event)
{
    const int row = currentRow();
    const bool toggles = IsAutoCheck() || m_checkStyle == BS_AUTORADIOBUTTON;
    // Every key other than the space bar, and the space bar under the program-only styles or with
    // no current row, takes the base list's path.
    if (event->key() != Qt::Key_Space || row < 0 || !toggles) {
        QListWidget::keyPressEvent(event);
        return;
    }
    QListWidgetItem* entry = item(row);
    const bool enabled = IsItemEnabled(row);
    if (!enabled) {
        // On a disabled item the space bar only removes the selection.
        entry->setSelected(false);
    } else if (m_checkStyle == BS_AUTORADIOBUTTON) {
        if (IsItemValid(row) && GetCheck(row) == 0) {
            CheckExclusively(row);
            emit checkChanged(row);
        }
    } else if (selectionMode() == QAbstractItemView::MultiSelection) {
        // In MultiSelection the check advances only when the item was already selected. The
        // selection is then flipped by hand, because the base handler does not run.
        if (entry->isSelected()) {
            StoreCheck(row, Advance(m_checkStyle, GetCheck(row)));
            emit checkChanged(row);
        }
        entry->setSelected(!entry->isSelected());
    } else {
        const int state = Advance(m_checkStyle, GetCheck(row));
        StoreCheck(row, state);
        // In ExtendedSelection the new state also goes to every other selected, enabled item, as a
        // click does in HandleCheckClick.
        if (selectionMode() == QAbstractItemView::ExtendedSelection) {
            for (int i = 0; i < count(); ++i)
                if (i != row && item(i)->isSelected() && IsItemEnabled(i))
                    StoreCheck(i, state);
        }
        emit checkChanged(row);
    }
    event->accept();
}

} // namespace tarnwick
