/*
 * Keeps a loaded profile's values apart from the program's live objects. The constructor seeds the
 * settings from the current process-wide values, and the output options only when the targets
 * carry them, so anything a profile omits keeps its present value. Commit writes the settings back
 * and replaces the targets' levels, fields, address blocks and, when a section was read, element
 * tree. It then calls RunProfileFixUps on the live objects.
 */
#include "schema/ProfileMapping.h"

#include "core/ReportServices.h"
#include "engine/FieldReferences.h"
#include "engine/SpecialFields.h"
#include "engine/TemplateFieldLists.h"

namespace tarnwick {

ProfileMapping::ProfileMapping(const ProfileTargets& targets)
    : numbers(GetNumberDateSettings()),
      input(GetInputSettings()),
      suppressZeroes(GetInputDoc().suppressZeroes),
      nullValueText(GetInputDoc().nullValueText),
      readsElementTree(targets.elementTree != nullptr)
{
    // Without an output target the default output options stay unused, and Commit skips them
    // because hasOutput stays false.
    if (targets.output) {
        output = *targets.output;
        hasOutput = true;
    }
    // A new table: nothing runs on it that would need stopping.
    AddSpecialFields(fields);
}

void RunProfileFixUps(CLevelArray& levels, CReportDB& fields, CAddressBlockList& blocks)
{
    for (int i = 0; i < blocks.GetCount(); ++i)
        blocks.GetAt(i)->Validate(&fields);
    ReparseAllFormulas(fields);
    RebuildTemplateFieldLists(levels, &fields);
    levels.UpdateFloatingFields(&fields);
}

void ProfileMapping::Commit(const ProfileTargets& targets)
{
    // Settings first: the template masks are compiled again below under the
    // profile's case rule.
    SetNumberDateSettings(numbers);
    GetInputSettings() = input;
    GetInputDoc().suppressZeroes = suppressZeroes;
    GetInputDoc().nullValueText = nullValueText;
    if (targets.output && hasOutput)
        *targets.output = output;

    // Targets that name no levels or address blocks fall back to the process-wide ones; the fields
    // target must always be given, since it is dereferenced directly.
    CLevelArray& liveLevels = targets.levels ? *targets.levels : GetLevelArray();
    CAddressBlockList& liveBlocks = targets.addressBlocks ? *targets.addressBlocks : GetAddressBlockList();
    CReportDB& liveFields = *targets.fields;

    RecreateSpecialFields(liveFields);
    liveLevels.ClearAll();
    for (int level = 0; level < kLevelCount; ++level)
        liveLevels[level] = levels[level];
    liveLevels.ResetRelationCache();
    // The live table's main-table flag is saved before the whole-table assignment and restored
    // after it, so the loaded copy does not change it.
    const bool mainTable = liveFields.IsMainTable();
    liveFields = fields;
    liveFields.SetMainTable(mainTable);
    liveFields.SetTablesOutOfDate(true);
    liveBlocks = blocks;

    if (targets.elementTree && hasElementTree) {
        targets.elementTree->Clear();
        for (const auto& root : tree.GetRootItems())
            CopySubtree(*targets.elementTree, *root, nullptr);
    }
    RunProfileFixUps(liveLevels, liveFields, liveBlocks);
}

} // namespace tarnwick
