#pragma once
// CFieldListDialog: two sorted lists of field names, Displayed and Hidden,
// with buttons (and double clicks) that move the selected names across;
// what the lists mean is the subclass's (AddField, Apply).
// CHideDialog ("Hide/Display Fields"): the columns of one template's table
// (every template's with -1) moved between the lists; OK sets the hidden
// flags of the field table's display columns and ends with IDOK only when
// a flag changed, else IDCANCEL.

#include "dialogbase/HelpDialog.h"

#include <string>
#include <vector>

class QPushButton;

namespace tarnwick {

class CListCtrlEx;
class CReportDB;
class CTableField;

inline constexpr unsigned kHideColumnsHelp = 350;
inline constexpr int kIdDisplayedFields = 8071;
inline constexpr int kIdHiddenFields = 8072;
inline constexpr int kIdHideButton = 8074;
inline constexpr int kIdDisplayButton = 8075;

class CFieldListDialog : public CHelpDialog {
    Q_OBJECT
public:
    CFieldListDialog(const QString& dialogTemplate, QWidget* parent, CReportDB* fields);

    CListCtrlEx* DisplayedList() const { return m_displayed; }
    CListCtrlEx* HiddenList() const { return m_hidden; }
    std::vector<std::string> DisplayedNames() const;
    std::vector<std::string> HiddenNames() const;

    void OnHide();
    void OnDisplay();
    void OnOK();
    void reject() override;

protected:
    bool OnInitDialog() override;
    // Puts the field into one of the lists (or neither).
    virtual void AddField(CTableField* field) = 0;
    // Writes the lists' meaning back; false keeps the dialog open.
    virtual bool Apply() = 0;

    // Inserts the name where the list's order by name puts it; its index.
    static int InsertSorted(CListCtrlEx* list, const std::string& name);
    static std::vector<std::string> Names(const CListCtrlEx* list);

    CReportDB* m_fields;
    int m_endCode;

private:
    void Move(CListCtrlEx* from, CListCtrlEx* to);
    void OnSelectionChanged(CListCtrlEx* list);
    void UpdateButtons();
    void SizeColumns();

    CListCtrlEx* m_displayed = nullptr;
    CListCtrlEx* m_hidden = nullptr;
    QPushButton* m_hide = nullptr;
    QPushButton* m_display = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_filling = false;
};

class CHideDialog : public CFieldListDialog {
    Q_OBJECT
public:
    // level: the template whose columns are listed; -1 for every template.
    CHideDialog(QWidget* parent, CReportDB* fields, int level);

protected:
    void AddField(CTableField* field) override;
    bool Apply() override;

private:
    int m_level;
};

// The table view's Show/Hide Column command: IDOK when a hidden flag changed
// (the view lays its columns out again), else IDCANCEL.
int RunHideColumnsDialog(QWidget* parent, CReportDB* fields, int level);

} // namespace tarnwick
