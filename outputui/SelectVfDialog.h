#pragma once
// CSelectVfDialog: the Calculated Fields dialog, opened by the table view's
// "Calculated Fields..." command: the displayed calculated fields of the
// view's template (of every template when it has none), sorted by name
// without regard to case, those that are not valid in the error colour.
// New (formula or lookup), Edit, Duplicate and Delete go through the field
// sheet and reach the field table at once, with every rename they cause;
// Cancel after changes puts back the fields, the address blocks, the
// templates' filters and the output tree's data items as they were.

#include "outputui/FormulaEditor.h"
#include "outputui/SelectObDialog.h"

#include <memory>
#include <string>

namespace tarnwick {

class CDisplayField;
class CFieldPropertiesSheet;
class IFieldChangeHost;

inline constexpr unsigned kCalcFieldsHelp = 210;
inline constexpr unsigned kTextCalcFieldsTitle = 2009;
inline constexpr unsigned kTextCalcFieldsCaption = 2010;

class CSelectVfDialog : public CSelectObDialog {
    Q_OBJECT
public:
    // host: who hears of a field change besides the context's hooks; may be null.
    CSelectVfDialog(CObjectListContext context, QWidget* parent = nullptr, IFieldChangeHost* host = nullptr,
                    CFormulaEditorServices services = {});

    void OnNew() override;
    void OnEdit() override;
    void OnDuplicate() override;
    // Entries whose field is not valid are drawn in the error colour.
    void MarkEntries();

    // How new, duplicated and deleted fields reach the field table: the
    // field named oldName (empty: none) becomes newField (null: goes away),
    // with the references that follow it. True when nothing needed doing.
    bool CommitFieldChange(const std::string& oldName, const CDisplayField* newField);

protected:
    bool OnInitDialog() override;
    void UpdateSelection() override;
    bool DeleteObject(const std::string& name) override;

private:
    // The field sheet on the working copy, over the dialog's parent.
    std::unique_ptr<CFieldPropertiesSheet> MakeSheet(CDisplayField& field, int page, int maxWidth,
                                                     bool showAdvanced);
    // The sheet runs while the list dialog is hidden; true on OK.
    bool RunSheet(CFieldPropertiesSheet& sheet);
    // The profile is changed and the view's columns follow the field table.
    void NoteFieldChange();
    // Shows the name as the selected entry (after a change).
    void ShowEntry(const std::string& name);

    IFieldChangeHost* m_host;
    CFormulaEditorServices m_services;
};

// Runs the Calculated Fields dialog modally over the parent (the table view)
// and returns IDOK when anything changed or was put back (the caller
// refreshes its grid then), else IDCANCEL. The window calls this for the
// table view's "Calculated Fields..." command.
int RunCalculatedFieldsDialog(QWidget* parent, CObjectListContext context, IFieldChangeHost* host = nullptr,
                              CFormulaEditorServices services = {});

} // namespace tarnwick
