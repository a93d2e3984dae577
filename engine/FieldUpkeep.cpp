/*
 * Carries one change of the application's field table through everything that names the field.
 * ApplyFieldChange compares the old and new field, normalizes the new one and applies it. It then
 * aligns postal widths, rebuilds the template field lists and forwards renames to address blocks,
 * the element tree and template filters before notifying the host. The other functions serve the
 * same editors: DisplayFieldsDiffer decides whether there is a change at all,
 * FieldChangeLimitMessage explains a refusal by record limits, and the template functions move or
 * remove what belongs to one template number.
 */
#include "engine/FieldUpkeep.h"

#include "engine/AddressBlockList.h"
#include "engine/DisplayField.h"
#include "engine/ElementTreeRenames.h"
#include "engine/FieldChangeHost.h"
#include "engine/FieldReferences.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TemplateFieldLists.h"

#include <string>
#include <vector>

namespace tarnwick {

namespace {

std::string NameOf(const CDisplayField* display)
{
    return display && display->GetField() ? display->GetField()->GetName() : std::string();
}

// Memo, filter and marked fields count against the internal record's field and byte limits in
// FieldChangeLimitMessage.
bool IsInternalRecordField(const CTableField& field)
{
    return field.GetType() == kFieldMemo || field.IsFilter() || field.IsMarked();
}

// The table the view shows (the trap bar's combined table while a template
// is edited), else the application's.
const CReportDB& ActiveTable(const CReportDB& app)
{
    const CReportDB* inUse = GetFieldTableInUse();
    return inUse ? *inUse : app;
}

} // namespace

// Layout and calculation properties are compared for every field. Ditto, position, width and
// variable rules are compared only for real fields, and definitions only for calculated ones. A
// null on just one side, or a display field without a table field, counts as different.
int DisplayFieldsDiffer(const CDisplayField* a, const CDisplayField* b)
{
    if (!a && !b)
        return 0;
    if (!a || !b || !a->GetField() || !b->GetField())
        return 1;
    const CTableField& fa = *a->GetField();
    const CTableField& fb = *b->GetField();
    const bool same = fa.GetName() == fb.GetName() && a->IsFloating() == b->IsFloating() &&
                      a->GetFloatAnchor() == b->GetFloatAnchor() && a->GetFloatOffset() == b->GetFloatOffset() &&
                      a->GetFloatEndAnchor() == b->GetFloatEndAnchor() && fa.GetType() == fb.GetType() &&
                      a->GetFormatType() == b->GetFormatType() && a->GetAlignment() == b->GetAlignment() &&
                      fa.GetLength() == fb.GetLength() && fa.GetDecimals() == fb.GetDecimals() &&
                      a->GetColumn() == b->GetColumn() && a->GetDisplayWidth() == b->GetDisplayWidth() &&
                      a->IsHidden() == b->IsHidden() && !a->CalculationDiffers(b) && fa.IsReal() == fb.IsReal() &&
                      fa.IsCalculated() == fb.IsCalculated();
    if (!same)
        return 1;
    if (fa.IsReal()) {
        if (a->GetDitto() != b->GetDitto() || fa.GetLevel() != fb.GetLevel() || a->GetLine() != b->GetLine() ||
            a->GetOffset() != b->GetOffset() || a->GetWidth() != b->GetWidth() || a->IsTree() != b->IsTree() ||
            a->VariableInfoDiffers(b))
            return 1;
    }
    if (fa.IsCalculated() &&
        static_cast<const CCalcField&>(fa).DefinitionDiffers(static_cast<const CCalcField&>(fb)))
        return 1;
    return 0;
}

bool ApplyFieldChange(CReportDB& app, CLevelArray& levels, const CDisplayField* oldField,
                      const CDisplayField* newField, IFieldChangeHost* host)
{
    if (DisplayFieldsDiffer(oldField, newField) == 0)
        return false;
    // The new field is normalized before it is applied, so the table stores the default type and
    // length; the const_cast means the caller's object is changed in place.
    SetDefaultDisplayWidth(const_cast<CDisplayField*>(newField));
    const std::string oldName = NameOf(oldField);
    const std::string newName = NameOf(newField);
    // Also true when either side is null, so an added field on a postal template aligns its
    // neighbours too.
    const bool widthChanged = !(oldField && newField && oldField->GetWidth() == newField->GetWidth());
    const bool oldCalculated = oldField && oldField->GetField() && oldField->GetField()->IsCalculated();

    const bool done = app.ApplyFieldChange(oldField, newField, true);
    // The field is looked up again by name after the change, so alignment starts from the display
    // field the table holds now.
    if (done && newField && widthChanged && newField->IsOnZipTemplate()) {
        if (CDisplayField* applied = app.FindDisplayField(newName))
            AlignPostalFieldWidths(app, *applied);
    }
    // Rebuilt before the refusal check, so this happens on every call that got past the
    // comparison, against the table the view shows.
    RebuildTemplateFieldLists(levels, &ActiveTable(app));
    // A refused change leaves the field under its old name: nothing that
    // refers to it may follow a rename that did not happen.
    if (!done)
        return false;
    if (host)
        host->NotifyFieldRename(oldName, newName);
    // The comparison is case-sensitive: renaming 'total' to 'Total' also reaches address blocks,
    // element tree and filters.
    if (!oldName.empty() && !newName.empty() && oldName != newName) {
        RenameFieldInAddressBlocks(oldName, newName, &app);
        ForwardFieldRenameToElementTree(oldName, newName);
        RenameFieldInTemplateFilters(levels, oldName, newName, &app);
    } else if (!oldName.empty() && !newField) {
        // A deleted field leaves the address blocks: a slot that kept its
        // name would resolve to nothing and make the whole block invalid.
        // A block left without inputs (or outputs) cannot parse: validated
        // again there, it says so and the lists mark it.
        RenameFieldInAddressBlocks(oldName, {}, &app);
    }
    if (host) {
        if (oldCalculated)
            host->MarkXmlPreviewOutOfDate();
        host->SetProfileModified();
    }
    return true;
}

unsigned FieldChangeLimitMessage(CReportDB& table, const CTableField& before, const CTableField& after)
{
    // Limits are recomputed first so CheckLimits measures the deltas against the table as it is
    // now.
    table.ComputeLimits();
    // Every delta is after minus before. For example, a field whose output grows from 20 to 30
    // bytes gives userBytes 10; internalFields is always -1, 0 or +1.
    const int userBytes = after.GetOutputSize(false) - before.GetOutputSize(false);
    const int internalFields = static_cast<int>(IsInternalRecordField(after)) - IsInternalRecordField(before);
    const int internalBytes = (IsInternalRecordField(after) ? after.GetStorageSize(true) : 0)
                              - (IsInternalRecordField(before) ? before.GetStorageSize(true) : 0);
    const int bits = table.CheckLimits(0, userBytes, internalFields, internalBytes);
    // A limit is blamed only when the change grows that quantity, so a limit already exceeded is
    // not reported for a change that shrinks it. The first matching check in this order wins.
    if ((bits & kLimitUserBytes) && userBytes > 0)
        return kMsgRecordLengthExceeded;
    if ((bits & kLimitInternalFields) && internalFields > 0)
        return kMsgInternalFieldCount;
    if ((bits & kLimitInternalBytes) && internalBytes > 0)
        return kMsgInternalRecordLength;
    return 0;
}

void AlignPostalFieldWidths(CReportDB& app, const CDisplayField& field)
{
    const CTableField* source = field.GetField();
    if (!source || !source->IsReal())
        return;
    const int level = source->GetLevel();
    // Candidates are real fields of the same template starting at the same offset on another line
    // with a different width. Names are collected first so the table is not changed while its
    // display fields are walked.
    std::vector<std::string> names;
    for (int i = 0; i < app.GetDisplayFieldCount(); ++i) {
        const CDisplayField* other = app.GetDisplayFieldAt(i);
        const CTableField* f = other ? other->GetField() : nullptr;
        if (f && f != source && f->IsReal() && f->GetLevel() == level && other->GetOffset() == field.GetOffset() &&
            other->GetLine() != field.GetLine() && other->GetWidth() != field.GetWidth())
            names.push_back(f->GetName());
    }
    for (const std::string& name : names) {
        CDisplayField* other = app.FindDisplayField(name);
        if (!other)
            continue;
        // The copy keeps the other field's column and display width, takes only this field's
        // width, and then gets the defaults ApplyFieldChange would give it.
        CDisplayField copy(*other, true);
        copy.SetColumn(other->GetColumn());
        copy.SetDisplayWidth(other->GetDisplayWidth());
        copy.SetWidth(field.GetWidth());
        SetDefaultDisplayWidth(&copy);
        // Applied on the table directly, so aligned fields cause no renames, notifications or
        // further alignment.
        app.ApplyFieldChange(other, &copy, true);
    }
}

void RenumberTemplate(CLevelArray& levels, int oldLevel, int newLevel, IFieldChangeHost* host)
{
    // Equal numbers return early, so the host is never told of a move that changes nothing.
    if (oldLevel == newLevel)
        return;
    if (host)
        host->RenumberTemplateInElementTree(oldLevel, newLevel);
    levels.ReplaceParent(oldLevel, newLevel);
}

void RemoveTemplateFields(CReportDB& app, int level)
{
    std::vector<std::string> names;
    for (int i = 0; i < app.GetFieldCount(); ++i) {
        const CTableField* field = app.GetField(i);
        if (field && field->GetLevel() == level)
            names.push_back(field->GetName());
    }
    // Nothing is removed when the template has no fields or StopProcessing(true) returns false.
    if (names.empty() || !app.StopProcessing(true))
        return;
    for (const std::string& name : names) {
        // Displayed fields leave through the table's change with a null new field; fields without
        // a display entry are removed by name.
        if (CDisplayField* display = app.FindDisplayField(name))
            app.ApplyFieldChange(display, nullptr, false);
        else
            app.RemoveField(name);
    }
}

void RemoveTemplateAddressBlocks(int level)
{
    CAddressBlockList& list = GetAddressBlockList();
    // Walked backward so removing a block does not shift the indices still to be visited.
    for (int i = list.GetCount() - 1; i >= 0; --i) {
        CAddressBlock* block = list.GetAt(i);
        if (block && block->GetLevel() == level)
            list.Remove(block);
    }
}

} // namespace tarnwick
