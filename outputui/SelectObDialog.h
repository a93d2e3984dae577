#pragma once
// CSelectObDialog: the shape of the object list dialogs: a sorted list of
// named objects (marked entries drawn in the error colour), New, Edit,
// Delete and Duplicate, and a read-only description of the selected object.
// Every change is applied to the application's field table at once; Cancel
// after changes puts back everything as it was when the dialog opened (see
// CObjectListSnapshot) and still ends with IDOK, so that the caller
// refreshes; OK or Cancel without changes end with IDCANCEL.
//
// While an object's sheet is open over it the dialog is hidden, and shown
// again when the sheet closes, whatever its result.

#include "dialogbase/HelpDialog.h"
#include "outputui/SelectObSnapshot.h"

#include <QPoint>

#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarnwick {

class CAddressBlock;
class CElementTree;
class CListBoxEx;
class CReportDB;

// What an object list dialog works on, from the table view that opens it.
struct CObjectListContext {
    CReportDB* fields = nullptr;         // the application's field table
    CElementTree* elements = nullptr;    // the output tree; may be null
    int level = -1;                      // the table view's template; negative: all
    // The table view rebuilds its columns and repaints; may be empty.
    std::function<void()> rebuildColumns;
    // The profile is marked changed; may be empty.
    std::function<void()> profileModified;
};

class CSelectObDialog : public CHelpDialog {
    Q_OBJECT
public:
    // HideDuringEdit modes.
    static constexpr int kHide = 0;
    static constexpr int kShow = 5;

    CSelectObDialog(CObjectListContext context, QWidget* parent = nullptr);
    ~CSelectObDialog() override;

    CListBoxEx* List() const { return m_list; }
    QPlainTextEdit* Description() const { return m_description; }
    QLabel* ListCaption() const { return m_caption; }
    bool IsChanged() const { return m_changed; }
    const CObjectListContext& Context() const { return m_context; }

    // The selected entry's text up to its first tab; empty when none.
    const std::string& GetSelectedName();
    // Deletes the selected entry and selects the one now at its place, or
    // the last one.
    void RemoveSelectedEntry();
    // Inserts the name before the first entry that sorts after it (case
    // ignored) and returns its index.
    int InsertSorted(const std::string& name);
    void HideDuringEdit(int mode);
    // Edit, Delete and Duplicate follow whether a name is selected.
    void UpdateButtons();

    // Pushes an address block change into the field table (ApplyAddressBlock):
    // old null adds, edited null deletes, both edit; then the profile is
    // marked changed and the table view rebuilds its columns. True at once
    // when both are null.
    bool CommitAddressBlock(CAddressBlock* oldBlock, const CAddressBlock* edited);

    // The buttons.
    void OnDelete();
    virtual void OnNew() {}
    virtual void OnEdit() {}
    virtual void OnDuplicate() {}
    void OnOK();
    void OnCancel();

protected:
    bool OnInitDialog() override;
    void reject() override;
    // Shows the selected object's description; the base does nothing.
    virtual void UpdateSelection() {}
    // The object of the entry the user deleted goes; false when it could not.
    virtual bool DeleteObject(const std::string& /*name*/) { return true; }

    void SetChanged() { m_changed = true; }
    // The dialog loses that many pixels of height (its list gives them up).
    void MakeShorter(int pixels);
    void SetDescriptionTabStop(int dialogUnits);

    CObjectListContext m_context;
    CObjectListSnapshot m_snapshot;

private:
    CListBoxEx* m_list = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_caption = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_duplicate = nullptr;
    std::string m_selectedName;
    bool m_changed = false;
    QPoint m_placeBeforeEdit;
};

} // namespace tarnwick
