#pragma once
// CSearchXmlNames: the Search Xml Names dialog ("SEARCH_XML_NAMES", help 1320).
// It finds the elements and attributes of the output element tree whose path,
// or whose own name, holds a text (letter case ignored), lists their paths
// (an element with text marked by two trailing blanks, an attribute by one),
// and on OK (or a double click on a row) gives the chosen path without its
// marker; the window then selects that element in the tree. The choices of
// the check boxes and radio buttons, and a history of search texts of its
// own, are kept for the program's run.

#include "dialogbase/HelpDialog.h"

#include <string>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tarnwick {

class CElementTreeCtrl;
class CHistoryComboBox;
class CListCtrlEx;

namespace searchnamesid {
inline constexpr int kText = 9662;
inline constexpr int kAttributes = 9663;
inline constexpr int kElements = 9664;
inline constexpr int kSearch = 9665;
inline constexpr int kList = 9666;
inline constexpr int kWholePath = 9667;
inline constexpr int kNamesOnly = 9668;
} // namespace searchnamesid

inline constexpr unsigned kSearchXmlNamesHelp = 1320;

class CSearchXmlNames : public CHelpDialog {
    Q_OBJECT
public:
    // The last choices of the dialog during this run.
    struct Choices {
        bool elements = true;
        bool attributes = true;
        bool namesOnly = false;
    };
    static Choices& LastChoices();

    CSearchXmlNames(CElementTreeCtrl& tree, QWidget* parent = nullptr);
    ~CSearchXmlNames() override;

    // The path chosen on OK, without its kind marker.
    const std::string& ChosenPath() const { return m_chosenPath; }

    // "&Search": lists the matching paths; false when the text was refused.
    bool OnSearch();
    // Enables "&Search" and OK from the text, the check boxes and the list.
    void UpdateButtons();

    // OK: nothing without a selected row; else the path is taken, the
    // choices kept, and the dialog ends.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CElementTreeCtrl& m_tree;
    CHistoryComboBox* m_combo = nullptr;
    QRadioButton* m_wholePath = nullptr;
    QRadioButton* m_namesOnly = nullptr;
    QCheckBox* m_elements = nullptr;
    QCheckBox* m_attributes = nullptr;
    CListCtrlEx* m_list = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_ok = nullptr;
    std::string m_chosenPath;
};

} // namespace tarnwick
