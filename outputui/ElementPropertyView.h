#pragma once
// CElementPropertyView: the Properties tab of output mode. It shows the
// element selected in the element tree (what it contains and how often it
// repeats) with a list of its attributes and text subelements (child
// elements that hold only text), and adds, edits and deletes those through
// the data item dialog. A text subelement is one row although it is a child
// element: adding one makes a child element with one text item, deleting one
// deletes that child.
//
// Rows name their items by stable keys (CElementItemKeys) and look them up
// again whenever they are used, so a row whose element or item went away
// with a change of the tree does nothing.

#include "outputui/ElementItemKeys.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <map>
#include <string>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tarnwick {

class CDatum;
class CElementTreeItem;
class CListCtrlEx;
class IOutputFrame;

// The texts the pane loads.
namespace elementpanetext {
inline constexpr unsigned kNameColumn = 212;
inline constexpr unsigned kSourceColumn = 213;
inline constexpr unsigned kDeleteElement = 221;
inline constexpr unsigned kDeleteAttribute = 242;
inline constexpr unsigned kAttributes = 410;
inline constexpr unsigned kAttributesAndSubelements = 411;
inline constexpr unsigned kTooDeep = 1470;
inline constexpr std::array kAll{kNameColumn, kSourceColumn, kDeleteElement,           kDeleteAttribute,
                                 kAttributes, kTooDeep,      kAttributesAndSubelements};
} // namespace elementpanetext

class CElementPropertyView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kId = 133;
    // Help topic when no help context is current.
    static constexpr unsigned kHelpTopic = 770;
    enum Control : int {
        kIdContents = 1053,
        kIdRepetition = 1022,
        kIdChange = 1058,
        kIdGroup = 1057,
        kIdList = 1007,
        kIdAdd = 1054,
        kIdEdit = 1055,
        kIdDelete = 1056,
        kIdHelp = 57670,
    };
    // Row images.
    static constexpr int kImageText = 1;
    static constexpr int kImageAttribute = 2;

    // The frame outlives the pane.
    explicit CElementPropertyView(IOutputFrame& frame, QWidget* parent = nullptr);
    ~CElementPropertyView() override;

    // Shows the element (null: none) and refills.
    void SetElement(const CElementTreeItem* item);
    // After any change of the document: refills for the element tree's
    // selection (the element last set when the window has no tree).
    void OnUpdate();
    // The element shown; null when none, or when it has been deleted since.
    CElementTreeItem* Element() const;

    // The buttons.
    void OnChange();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnHelp();

    CListCtrlEx* List() const { return m_list; }

signals:
    // Status pane 1 takes the text (cleared on every update).
    void statusMessage(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a row shows: an attribute of the element shown, or the text item
    // of one of its child elements.
    struct RowKey {
        std::uint64_t item = 0; // the element that holds the data item
        bool attribute = true;
        std::string name;       // the item's name
        int occurrence = 0;     // among the element's attributes of that name
    };
    struct Resolved {
        CElementTreeItem* item = nullptr;
        CDatum* datum = nullptr;
    };

    void CreateControls();
    void Refill(const CElementTreeItem* element);
    void UpdateInformation();
    void UpdateButtons();
    void FitColumns();
    int AddRow(const RowKey& key, const CDatum& datum);
    void SetRowTexts(int row, const CDatum& datum);
    RowKey KeyFor(const CElementTreeItem& item, const CDatum& datum, bool attribute);
    Resolved Resolve(const RowKey& key) const;
    const RowKey* RowKeyAt(int row) const;
    int RowOf(std::int64_t itemData) const;
    // Adds the item to the element as Add does; the new row, or -1.
    int AddDatum(CElementTreeItem& element, const CDatum& datum);
    // Removes the row's item from the tree as Delete does (without asking).
    void RemoveDatum(const RowKey& key, const Resolved& resolved);
    void RemoveRow(int row);
    void SelectRow(int row);
    // The model changed: preview out of date, profile changed, views updated
    // (without refilling this pane).
    void ElementsChanged();

    IOutputFrame& m_frame;
    CElementItemKeys m_keys;
    std::uint64_t m_element = 0;
    std::map<std::int64_t, RowKey> m_rows; // by the row's item data
    bool m_changing = false;

    QLabel* m_contents = nullptr;
    QLabel* m_repetition = nullptr;
    QPushButton* m_change = nullptr;
    QGroupBox* m_group = nullptr;
    CListCtrlEx* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_help = nullptr;
};

} // namespace tarnwick
