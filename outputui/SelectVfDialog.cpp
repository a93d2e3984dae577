/*
 * Lists the displayed calculated fields of the field table and lets the user add, edit, duplicate
 * and delete them through the field properties sheet. OnInitDialog takes the snapshot before
 * anything can change, then fills the sorted list. New, Edit and Duplicate each build a
 * CDisplayField working copy, run the sheet over it with the dialog hidden (RunSheet) and push the
 * result into the table with ApplyFieldSheet. ShowEntry then reselects the entry and marks the
 * dialog changed. DeleteObject removes a field through CommitFieldChange, which also carries
 * renames into address blocks, the output tree and template filters.
 */
#include "outputui/SelectVfDialog.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/ListBoxEx.h"
#include "engine/AddressBlockList.h"
#include "engine/DisplayField.h"
#include "engine/ElementTreeRenames.h"
#include "engine/FieldChangeHost.h"
#include "engine/FieldReferences.h"
#include "engine/FieldUpkeep.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/LookupField.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"
#include "engine/SpecialFields.h"
#include "engine/TableField.h"
#include "outputui/AddressBlockIds.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FieldSheetApply.h"
#include "outputui/FieldStyleDialogs.h"
#include "schema/ElementTree.h"

#include <QPlainTextEdit>
#include <QLabel>

namespace tarnwick {

namespace {

// Pixels handed to MakeShorter; the list gives up this much height.
constexpr int kShorterBy = 20;
// In dialog units, as SetDescriptionTabStop takes them.
constexpr int kDescriptionTabStop = 48;
// Used both as the length of a new field and as its display width.
constexpr int kNewFieldLength = 20;

// Null for a null field and for any field that is not calculated, so callers can test a single
// pointer.
const CCalcField* AsCalc(const CTableField* field)
{
    return field && field->IsCalculated() ? static_cast<const CCalcField*>(field) : nullptr;
}

// Descriptions keep CR LF line ends; each pair becomes a single LF before it goes into the plain
// text box.
QString DescriptionText(const std::string& text)
{
    QString shown = cp1252::toQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// A field of the same kind and definition without a name, for Duplicate
// (a field's name can only be set to a valid one). Null for a kind that
// stands for something else (an address block's output).
std::unique_ptr<CCalcField> UnnamedCopy(const CCalcField& source, CReportDB& fields)
{
    std::unique_ptr<CCalcField> copy;
    CParseContext context(&fields);
    // Filters, address block outputs and any other kind fall through and leave copy null, so
    // Duplicate does nothing for them.
    if (source.GetCalcKind() == kCalcFormula && !source.IsFilter()) {
        copy = std::make_unique<CFormulaField>("", source.GetType(), source.GetLength(), source.GetDecimals(), true);
        copy->SetLevel(source.GetLevel());
        // Compiled against this field table, so the copy's references bind to the table's own
        // fields.
        copy->Compile(source.GetExpression(), &context);
    } else if (source.GetCalcKind() == kCalcLookup) {
        auto lookup =
            std::make_unique<CLookupField>("", source.GetType(), source.GetLength(), source.GetDecimals(), true);
        lookup->SetLevel(source.GetLevel());
        lookup->CopyDefinition(source);
        // After the definition is copied, the lookup is compiled again in the table's context for
        // the same reason.
        lookup->Recompile(&context);
        copy = std::move(lookup);
    }
    return copy;
}

} // namespace

CSelectVfDialog::CSelectVfDialog(CObjectListContext context, QWidget* parent, IFieldChangeHost* host,
                                 CFormulaEditorServices services)
    : CSelectObDialog(std::move(context), parent), m_host(host), m_services(std::move(services))
{
}

bool CSelectVfDialog::OnInitDialog()
{
    // Taken before the base initialises and before any button can change the table, so Cancel can
    // put back the state the dialog opened with.
    if (m_context.fields)
        m_snapshot.Take(*m_context.fields, m_context.elements);
    CSelectObDialog::OnInitDialog();
    SetHelpId(kCalcFieldsHelp);
    setWindowTitle(cp1252::toQString(LoadResString(kTextCalcFieldsTitle)));
    ListCaption()->setText(cp1252::toQString(LoadResString(kTextCalcFieldsCaption)));
    MakeShorter(kShorterBy);
    SetDescriptionTabStop(kDescriptionTabStop);
    if (m_context.fields) {
        const CReportDB& fields = *m_context.fields;
        for (int i = 0; i < fields.GetFieldCount(); ++i) {
            const CCalcField* calc = AsCalc(fields.GetField(i));
            // An address block's outputs are the Address Blocks dialog's.
            if (!calc || calc->IsFilter() || calc->GetCalcKind() == kCalcAddress || !calc->IsDisplayed() || !fields.FindDisplayFieldFor(calc) ||
                cp1252::equalsNoCase(calc->GetName(), kCountFieldName))
                continue;
            // A negative level shows the fields of every template.
            if (m_context.level >= 0 && calc->GetLevel() != m_context.level)
                continue;
            InsertSorted(calc->GetName());
        }
    }
    // With an empty list nothing is selected, and UpdateSelection clears the description.
    if (List()->GetCount() > 0)
        List()->setCurrentRow(0);
    MarkEntries();
    UpdateSelection();
    return true;
}

// An entry whose name finds no field counts as valid and is drawn normally.
void CSelectVfDialog::MarkEntries()
{
    CListBoxEx* list = List();
    for (int i = 0; i < list->GetCount(); ++i) {
        const CTableField* field =
            m_context.fields ? m_context.fields->FindField(cp1252::fromQString(list->GetText(i))) : nullptr;
        list->SetItemValid(i, !field || field->IsValid());
    }
}

void CSelectVfDialog::UpdateSelection()
{
    const std::string name = GetSelectedName();
    UpdateButtons();
    // Without a selection or a field table the description box is emptied.
    const CCalcField* calc = name.empty() || !m_context.fields ? nullptr : AsCalc(m_context.fields->FindField(name));
    if (!calc) {
        Description()->clear();
        return;
    }
    std::string text;
    // An invalid field's description is preceded by the invalid-object text.
    if (!calc->IsValid())
        text = LoadResString(addressui::kTextInvalidObject);
    text += calc->GetDescription();
    Description()->setPlainText(DescriptionText(text));
}

void CSelectVfDialog::ShowEntry(const std::string& name)
{
    // An empty name clears the selection; this happens when a sheet ends with OK but changed
    // nothing in the table.
    if (name.empty())
        List()->clearSelection();
    else
        List()->setCurrentRow(InsertSorted(name));
    UpdateSelection();
    // Set in every case, so Cancel restores the snapshot and the dialog ends with IDOK.
    SetChanged();
    // Marking runs after the change, since a rename or a new field can change the validity of
    // other entries.
    MarkEntries();
}

std::unique_ptr<CFieldPropertiesSheet> CSelectVfDialog::MakeSheet(CDisplayField& field, int page, int maxWidth,
                                                                  bool showAdvanced)
{
    return std::make_unique<CFieldPropertiesSheet>(&field, parentWidget(), maxWidth, showAdvanced,
                                                   *m_context.fields, nullptr, page, m_context.elements,
                                                   m_services);
}

// The dialog stays hidden after the sheet closes; every caller shows it again with kShow, whatever
// the sheet's result.
bool CSelectVfDialog::RunSheet(CFieldPropertiesSheet& sheet)
{
    HideDuringEdit(kHide);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    // A sheet closed with OK before its General page was shown leaves a new
    // field without the name it proposed for it.
    CTableField* field = sheet.GetField() ? sheet.GetField()->GetField() : nullptr;
    if (field && field->GetName().empty())
        field->SetName(sheet.GetAcceptedName());
    return true;
}

bool CSelectVfDialog::CommitFieldChange(const std::string& oldName, const CDisplayField* newField)
{
    // False without a field table, so a deletion is refused.
    if (!m_context.fields)
        return false;
    CReportDB& app = *m_context.fields;
    const CDisplayField* old = oldName.empty() ? nullptr : app.FindDisplayField(oldName);
    if (!old && !newField)
        return true;
    // A change that alters nothing needs no work and counts as success.
    if (DisplayFieldsDiffer(old, newField) == 0)
        return true;
    // The names before the change: the old column goes with it.
    const std::string from = old && old->GetField() ? old->GetField()->GetName() : std::string();
    const std::string to = newField && newField->GetField() ? newField->GetField()->GetName() : std::string();
    const bool wasCalculated = old && old->GetField() && old->GetField()->IsCalculated();
    // Deletion takes no rename step; only edits of an existing field reach the rename branch.
    if (!newField) {
        // A field is deleted one way, whichever window deletes it.
        if (!ApplyFieldChange(app, GetLevelArray(), old, nullptr, m_host))
            return false;
    } else if (!app.ApplyFieldChange(old, newField, true)) {
        return false;
    } else if (!from.empty()) {
        // An empty new name takes the field out of the blocks' outputs.
        RenameFieldInAddressBlocks(from, to, &app);
        if (m_context.elements)
            RenameFieldInElementTree(*m_context.elements, from, to);
        else
            ForwardFieldRenameToElementTree(from, to);
        RenameFieldInTemplateFilters(GetLevelArray(), from, to, &app);
    }
    // The XML preview is marked out of date only when the replaced field was calculated.
    if (m_host && wasCalculated)
        m_host->MarkXmlPreviewOutOfDate();
    NoteFieldChange();
    return true;
}

void CSelectVfDialog::NoteFieldChange()
{
    if (m_host)
        m_host->SetProfileModified();
    if (m_context.profileModified)
        m_context.profileModified();
    if (m_context.rebuildColumns)
        m_context.rebuildColumns();
}

void CSelectVfDialog::OnNew()
{
    if (!m_context.fields)
        return;
    const std::optional<int> style = AskCalcFieldStyle(this);
    // Closing the style question, or choosing any style other than formula or lookup, ends New
    // without a sheet.
    if (!style || (*style != kStyleFormula && *style != kStyleLookup))
        return;
    std::unique_ptr<CTableField> made;
    // An empty name and type 0; the sheet supplies the name (see RunSheet).
    if (*style == kStyleFormula)
        made = std::make_unique<CFormulaField>("", 0, kNewFieldLength, 0, true);
    else
        made = std::make_unique<CLookupField>("", 0, kNewFieldLength, 0, true);
    CDisplayField field(std::move(made));
    // A column of -1 and not hidden; only ApplyFieldSheet adds the field to the table.
    field.SetColumn(-1);
    field.SetHidden(false);
    field.SetDisplayWidth(kNewFieldLength);
    std::unique_ptr<CFieldPropertiesSheet> sheet = MakeSheet(field, 0, 0, false);
    if (RunSheet(*sheet)) {
        // The template's level is set after the sheet closes, so it overrides whatever level the
        // sheet left.
        if (m_context.level >= 0)
            field.SetLevel(m_context.level);
        const std::string name = field.GetField()->GetName();
        // A null display field tells ApplyFieldSheet that the field is new.
        if (ApplyFieldSheet(*sheet, nullptr, m_host).fieldChanged) {
            NoteFieldChange();
            ShowEntry(name);
        } else {
            ShowEntry({});
        }
    }
    HideDuringEdit(kShow);
}

void CSelectVfDialog::OnEdit()
{
    const std::string name = GetSelectedName();
    if (name.empty() || !m_context.fields)
        return;
    CReportDB& app = *m_context.fields;
    CDisplayField* display = app.FindDisplayField(name);
    if (!display || !display->GetField())
        return;
    // The sheet edits only this copy; the table's field stays untouched until ApplyFieldSheet.
    CDisplayField copy(*display, true);
    std::unique_ptr<CFieldPropertiesSheet> sheet =
        MakeSheet(copy, -1, display->GetMaximumWidth(&app), display->AllowsAdvancedPage());
    if (RunSheet(*sheet)) {
        const std::string newName = copy.GetField()->GetName();
        // A refused change leaves the field, its column and its mappings as they were.
        const FieldSheetResult result = ApplyFieldSheet(*sheet, display, m_host);
        // Only the context's hooks are called here; the host's profile flag is left to
        // ApplyFieldSheet, which receives m_host.
        if (result.fieldChanged) {
            if (m_context.profileModified)
                m_context.profileModified();
            if (m_context.rebuildColumns)
                m_context.rebuildColumns();
        }
        // A change of mappings alone still refreshes the entry. Removing it and inserting it again
        // puts a renamed field at its sorted place.
        if (result.fieldChanged || result.mappingsChanged) {
            RemoveSelectedEntry();
            ShowEntry(newName);
        }
    }
    HideDuringEdit(kShow);
}

void CSelectVfDialog::OnDuplicate()
{
    const std::string name = GetSelectedName();
    if (name.empty() || !m_context.fields)
        return;
    CReportDB& app = *m_context.fields;
    const CDisplayField* display = app.FindDisplayField(name);
    const CCalcField* source = display ? AsCalc(display->GetField()) : nullptr;
    // Only a non-filter formula or a lookup gives a copy; any other selection leaves the dialog as
    // it is.
    std::unique_ptr<CCalcField> made = source ? UnnamedCopy(*source, app) : nullptr;
    if (!made)
        return;
    CDisplayField copy{std::unique_ptr<CTableField>(std::move(made))};
    copy.SetColumn(-1);
    copy.SetHidden(false);
    // The duplicate takes the source's width, format and alignment, but no column.
    copy.SetDisplayWidth(display->GetDisplayWidth());
    copy.SetFormatType(display->GetFormatType());
    copy.SetAlignment(display->GetAlignment());
    std::unique_ptr<CFieldPropertiesSheet> sheet = MakeSheet(copy, -1, 0, false);
    if (RunSheet(*sheet)) {
        const std::string newName = copy.GetField()->GetName();
        if (ApplyFieldSheet(*sheet, nullptr, m_host).fieldChanged) {
            NoteFieldChange();
            ShowEntry(newName);
        } else {
            ShowEntry({});
        }
    }
    HideDuringEdit(kShow);
}

bool CSelectVfDialog::DeleteObject(const std::string& name)
{
    // A refused deletion returns false, and the entry's field stays in the table.
    if (!CommitFieldChange(name, nullptr))
        return false;
    // The validity of the remaining entries is read again after the deletion.
    MarkEntries();
    return true;
}

int RunCalculatedFieldsDialog(QWidget* parent, CObjectListContext context, IFieldChangeHost* host,
                              CFormulaEditorServices services)
{
    // Without a field table the dialog is not shown and the result is IDCANCEL.
    if (!context.fields)
        return IDCANCEL;
    CSelectVfDialog dialog(std::move(context), parent, host, std::move(services));
    return dialog.exec();
}

} // namespace tarnwick
