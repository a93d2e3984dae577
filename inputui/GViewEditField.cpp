// The report view's Edit field (32888) and the double click on a report
// field: the field sheet on a copy of the field, and after OK the change
// with everything that follows from it: the field table, the references to
// the field, its column in the work table and its data items in the output
// tree.

#include "inputui/GViewWnd.h"

#include "buildengine/WorkTableRename.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "engine/DisplayField.h"
#include "engine/FieldUpkeep.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "inputui/ReportDialogs.h"
#include "inputui/ReportViewFrame.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FieldSheetApply.h"

namespace tarnwick {

namespace {

constexpr unsigned kChooseField = 3204;
constexpr unsigned kFieldsLabel = 3200;

} // namespace

void CGViewWnd::OnEditFieldAtSelection()
{
    if (IsTemplateEditing() || IsVerifyBusy())
        return;
    EditFieldOfHits(CollectHitsUnderSelection().fields);
}

void CGViewWnd::EditFieldOfHits(const std::vector<const CTableField*>& fields)
{
    if (fields.empty())
        return;
    const CTableField* field = fields.front();
    if (fields.size() > 1) {
        QStringList names;
        for (const CTableField* f : fields)
            names << cp1252::toQString(f->GetName());
        CResolveAmbiguities dialog(kChooseField, kFieldsLabel, names, this);
        if (dialog.exec() != QDialog::Accepted || dialog.ChosenIndex() < 0)
            return;
        field = fields[static_cast<size_t>(dialog.ChosenIndex())];
    }
    EditField(field);
}

bool CGViewWnd::EditField(const CTableField* field)
{
    if (!field || !m_frame || IsTemplateEditing())
        return false;
    CReportDB& app = m_frame->ApplicationFields();
    CDisplayField* display = app.FindDisplayFieldFor(field);
    if (!display || !display->GetField())
        return false;
    const std::string oldName = field->GetName();
    const bool wasHidden = display->IsHidden();
    CElementTree* tree = m_frame->OutputTree();

    CDisplayField copy(*display, true);
    CFieldPropertiesSheet sheet(&copy, this, display->GetMaximumWidth(&app), display->AllowsAdvancedPage(), app,
                                nullptr, -1, tree);
    if (sheet.exec() != QDialog::Accepted)
        return false;

    const std::string newName = copy.GetField()->GetName();
    const int level = copy.GetField()->GetLevel();
    const bool hiddenChanged = copy.IsHidden() != wasHidden;
    const bool differs = DisplayFieldsDiffer(display, &copy) != 0;
    // Refused: the field, its references and its mappings stay as they were.
    const FieldSheetResult result = ApplyFieldSheet(sheet, display, this);
    if (result.refused)
        return false;
    if (differs && hiddenChanged)
        m_frame->SetTableColumnsChanged();
    if (result.fieldChanged && newName != oldName) {
        m_frame->CloseTableRowset();
        // Only a work database that exists has a column to rename.
        if (const std::string connection = GetWorkDbConnectionString(); !connection.empty())
            RenameWorkTableColumn(level, oldName, newName, connection);
    }
    if (result.mappingsChanged)
        m_frame->OnElementsChanged();
    RefreshTemplates();
    viewport()->update();
    ShowSelectionStatus();
    return true;
}

} // namespace tarnwick
