#pragma once
// CListBoxEx: a list whose items carry, besides their text, the caller's item
// data, a check state, an enabled flag, an optional text colour and an error
// mark. It can show a check box or a radio button in front of each item (the
// button styles below), lets the user toggle them with the mouse and the
// space bar, and draws marked items in the error colour ("Colors"
// "InvalidText", default red; an empty value means the window-text colour).
// Every toggle the user makes is told by checkChanged.
//
// The object list dialogs use it without check images, to mark the entries
// whose object is not valid.

#include <QColor>
#include <QListWidget>

namespace tarnwick {

class CListBoxEx : public QListWidget {
    Q_OBJECT
public:
    // Check styles: none, or the button style whose behaviour the items follow.
    static constexpr int kNoCheck = 0;
    static constexpr int BS_CHECKBOX = 2;        // check boxes, set by the program only
    static constexpr int BS_AUTOCHECKBOX = 3;    // the user toggles 0 -> 1 -> 0 (2 -> 0)
    static constexpr int BS_RADIOBUTTON = 4;     // radio buttons, set by the program only
    static constexpr int BS_3STATE = 5;          // check boxes with the third state
    static constexpr int BS_AUTO3STATE = 6;      // the user toggles 0 -> 1 -> 2 -> 0
    static constexpr int BS_AUTORADIOBUTTON = 9; // the user checks one item, the others clear

    // The notification code a toggle made by the user stands for.
    static constexpr int kCheckChangeCode = 40;

    // Where each item keeps its record.
    static constexpr int kUserDataRole = Qt::UserRole;
    static constexpr int kCheckRole = Qt::UserRole + 1;
    static constexpr int kDisabledRole = Qt::UserRole + 2;
    static constexpr int kColorRole = Qt::UserRole + 3;
    static constexpr int kInvalidRole = Qt::UserRole + 4;

    explicit CListBoxEx(QWidget* parent = nullptr);

    void SetCheckStyle(int style);
    int GetCheckStyle() const { return m_checkStyle; }

    // ---- Items ----
    // Index of the new item; -1 when the index is beyond the end (-1 appends).
    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    bool DeleteString(int index);
    void ResetContent();
    int GetCount() const { return count(); }
    QString GetText(int index) const;
    // The caller's data; 0 for an item that has none, -1 for no such item.
    qint64 GetItemData(int index) const;
    bool SetItemData(int index, qint64 data);

    // ---- The record ----
    // 0 unchecked, 1 checked, 2 indeterminate; 0 for no such item.
    int GetCheck(int index) const;
    // State 2 is refused unless the style is BS_3STATE or BS_AUTO3STATE;
    // states other than 0, 1 and 2 are refused.
    void SetCheck(int index, int state);
    bool IsItemEnabled(int index) const;
    void EnableItem(int index, bool enabled);
    // False only for an item carrying the error mark.
    bool IsItemValid(int index) const;
    void SetItemValid(int index, bool valid);
    // The item's own colour when set; else the error colour for a marked
    // item; else the window-text colour (also for no such item).
    QColor GetItemTextColor(int index) const;
    void SetItemTextColor(int index, const QColor& color);
    QColor GetErrorColor() const { return m_errorColor; }

    // ---- Geometry ----
    QSize ImageSize() const;
    // Every item's height: the font's text height or the image height + 1,
    // whichever is larger.
    int ItemHeight() const;
    // The image width + 2 pixels at the left of each item (0 without a style).
    int CheckAreaWidth() const;
    // Where the image is drawn, given the item and the proposed image rectangle.
    virtual QRect GetCheckRect(const QRect& itemRect, const QRect& imageRect) const;
    // Where the item's text is drawn: right of the check area, or the whole item.
    QRect TextRect(const QRect& itemRect) const;
    // The text as drawn: one blank in front of it when a check style is set.
    QString DisplayText(int index) const;
    // The item under the point (viewport coordinates), -1 for none, and
    // whether the point lies in its check area.
    int HitTest(QPoint point, bool* inCheckArea = nullptr) const;

    // Whole items that fit the list; -1 when the item height is not positive.
    int GetVisibleItemCount() const;
    // min(count - 1, top index + visible count - 1); -1 for an empty list.
    int GetLastVisibleIndex() const;
    // The list's geometry with its height changed so that the list holds
    // exactly its visible count of whole items.
    QRect GetIdealRect() const;

signals:
    // The user toggled the item's check (a click, a double click or the space bar).
    void checkChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static int Advance(int style, int state);
    bool IsAutoCheck() const { return m_checkStyle == BS_AUTOCHECKBOX || m_checkStyle == BS_AUTO3STATE; }
    bool IsMultiSelect() const;
    void StoreCheck(int index, int state);
    void CheckExclusively(int index);
    // A click in an item's check area; true when it was handled here.
    bool HandleCheckClick(QMouseEvent* event);
    void RepaintItem(int index);

    int m_checkStyle = kNoCheck;
    QColor m_errorColor;
};

} // namespace tarnwick
