#include "engine/ApplyAddressBlock.h"

#include "core/FieldNames.h"
#include "core/Win1252.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "engine/AddressField.h"
#include "engine/DisplayField.h"
#include "engine/ElementTreeRenames.h"
#include "engine/FieldReferences.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

std::string TempName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "_TEMP%03d", index);
    return name;
}

// Everything else that names fields follows a rename; an empty new name
// clears the address blocks' slots and leaves the rest as it is.
void RenameReferences(const std::string& oldName, const std::string& newName, CReportDB& fields)
{
    RenameFieldInAddressBlocks(oldName, newName, &fields);
    ForwardFieldRenameToElementTree(oldName, newName);
    RenameFieldInTemplateFilters(GetLevelArray(), oldName, newName, &fields);
}

bool AddOutputField(CReportDB& fields, const CAddressBlock& block, int blockId, int index)
{
    const std::string& name = block.GetOutputFieldName(index);
    auto field = std::make_unique<CAddressField>(name, GetAddressOutputType(index),
                                                 block.GetOutputFieldWidth(index, &fields), 0, true, blockId, index);
    field->SetLevel(block.GetLevel() >= 0 ? block.GetLevel() : kNoLevel);
    const CDisplayField display(std::move(field));   // column 0: the next free column
    return fields.ApplyFieldChange(nullptr, &display, true);
}

// Without references only the table changes (a trial on a copy of it).
bool RemoveOutputField(CReportDB& fields, const std::string& name, bool references = true)
{
    if (const CDisplayField* current = fields.FindDisplayField(name)) {
        const CDisplayField old(*current, true);
        if (!fields.ApplyFieldChange(&old, nullptr, true))
            return false;
    }
    if (references)
        RenameReferences(name, std::string(), fields);
    return true;
}

bool RenameOutputField(CReportDB& fields, const std::string& oldName, const std::string& newName,
                       bool references = true)
{
    const CDisplayField* current = fields.FindDisplayField(oldName);
    if (!current)
        return false;
    const CDisplayField old(*current, true);
    CDisplayField renamed(*current, true);
    if (!renamed.GetField()->SetName(newName) || !fields.ApplyFieldChange(&old, &renamed, true))
        return false;
    if (references)
        RenameReferences(oldName, newName, fields);
    return true;
}

bool IsOutputOf(const CAddressBlock* block, std::string_view name)
{
    if (!block)
        return false;
    for (int i = 0; i < kAddressOutputCount; ++i) {
        if (cp1252::equalsNoCase(block->GetOutputFieldName(i), name))
            return true;
    }
    return false;
}

// Every new output name is a valid name used by one output only, and not the
// name of a field other than the old block's outputs; a temporary name that
// a rename may need is free.
bool CheckNewNames(const CAddressBlock* oldBlock, const CAddressBlock& newBlock, const CReportDB& fields)
{
    for (int i = 0; i < kAddressOutputCount; ++i) {
        const std::string& name = newBlock.GetOutputFieldName(i);
        if (name.empty())
            continue;
        if (!IsValidTableName(name) || IsReservedColumnName(name))
            return false;
        for (int j = 0; j < i; ++j) {
            if (cp1252::equalsNoCase(newBlock.GetOutputFieldName(j), name))
                return false;
        }
        if (!fields.FindField(name))
            continue;
        if (!IsOutputOf(oldBlock, name))
            return false;
        const std::string& oldName = oldBlock->GetOutputFieldName(i);
        if (!oldName.empty() && oldName != name && fields.FindField(TempName(i)))
            return false;
    }
    return true;
}

bool AddBlock(const CAddressBlock& newBlock, CReportDB& fields)
{
    if (!CheckNewNames(nullptr, newBlock, fields))
        return false;
    CAddressBlock* added = GetAddressBlockList().Add(std::make_unique<CAddressBlock>(newBlock));
    bool ok = true;
    for (int i = 0; i < kAddressOutputCount && ok; ++i) {
        if (!added->GetOutputFieldName(i).empty())
            ok = AddOutputField(fields, *added, added->GetId(), i);
    }
    added->Validate(&fields);
    return ok;
}

bool DeleteBlock(CAddressBlock* oldBlock, CReportDB& fields)
{
    std::unique_ptr<CAddressBlock> removed = GetAddressBlockList().Remove(oldBlock);
    if (!removed)
        return false;
    bool ok = true;
    for (int i = 0; i < kAddressOutputCount && ok; ++i) {
        const std::string& name = removed->GetOutputFieldName(i);
        if (!name.empty())
            ok = RemoveOutputField(fields, name);
    }
    return ok;
}

// Steps 1 to 4 of an edit: the old outputs' fields removed, renamed and the
// new ones added, each step stopping at the table's first refusal.
bool ChangeOutputFields(int blockId, const std::array<std::string, kAddressOutputCount>& oldNames,
                        const CAddressBlock& newBlock, CReportDB& fields, bool references)
{
    auto oldName = [&](int i) -> const std::string& { return oldNames[static_cast<size_t>(i)]; };
    auto newName = [&](int i) -> const std::string& { return newBlock.GetOutputFieldName(i); };

    bool ok = true;
    for (int i = 0; i < kAddressOutputCount && ok; ++i) {
        if (!oldName(i).empty() && newName(i).empty())
            ok = RemoveOutputField(fields, oldName(i), references);
    }

    std::vector<int> additions;
    std::vector<std::pair<int, std::string>> temporaries;
    for (int i = 0; i < kAddressOutputCount && ok; ++i) {
        if (oldName(i).empty() || newName(i).empty() || oldName(i) == newName(i))
            continue;
        if (!fields.FindDisplayField(oldName(i))) {
            // The output's field is gone: it is made anew under the new name.
            additions.push_back(i);
            continue;
        }
        if (fields.FindField(newName(i))) {
            ok = RenameOutputField(fields, oldName(i), TempName(i), references);
            if (ok)
                temporaries.emplace_back(i, TempName(i));
        } else {
            ok = RenameOutputField(fields, oldName(i), newName(i), references);
        }
    }
    // Even after a refusal no field keeps a temporary name it can leave.
    for (const auto& [index, temporary] : temporaries) {
        if (!RenameOutputField(fields, temporary, newName(index), references))
            ok = false;
    }

    for (int i = 0; i < kAddressOutputCount; ++i) {
        if (oldName(i).empty() && !newName(i).empty())
            additions.push_back(i);
    }
    for (size_t k = 0; k < additions.size() && ok; ++k)
        ok = AddOutputField(fields, newBlock, blockId, additions[k]);
    return ok;
}

bool EditBlock(CAddressBlock& oldBlock, const CAddressBlock& newBlock, CReportDB& fields)
{
    if (!GetAddressBlockList().Contains(&oldBlock) || !CheckNewNames(&oldBlock, newBlock, fields))
        return false;
    // The old names, as renames of references change the block's own slots.
    std::array<std::string, kAddressOutputCount> oldNames;
    for (int i = 0; i < kAddressOutputCount; ++i)
        oldNames[static_cast<size_t>(i)] = oldBlock.GetOutputFieldName(i);

    // The field steps are tried on a copy of the table first: when the table
    // refuses one of them (its limits), nothing has changed, and the block
    // keeps its definition, its fields and their names.
    {
        CReportDB trial(fields);
        if (!ChangeOutputFields(oldBlock.GetId(), oldNames, newBlock, trial, false))
            return false;
    }
    const CAddressBlock before(oldBlock);
    const bool ok = ChangeOutputFields(oldBlock.GetId(), oldNames, newBlock, fields, true);
    const int id = oldBlock.GetId();
    oldBlock = ok ? newBlock : before;
    oldBlock.SetId(id);
    oldBlock.Validate(&fields);
    return ok;
}

} // namespace

bool ApplyAddressBlock(CAddressBlock* oldBlock, const CAddressBlock* newBlock, CReportDB* fields)
{
    if (!oldBlock && !newBlock)
        return true;
    if (!fields)
        return false;
    bool ok = false;
    if (!oldBlock)
        ok = AddBlock(*newBlock, *fields);
    else if (!newBlock)
        ok = DeleteBlock(oldBlock, *fields);
    else
        ok = EditBlock(*oldBlock, *newBlock, *fields);
    // Fields came and went: a block that names one of them, as an input or
    // an output, is usable or not as its definition now gives.
    RelinkAddressBlocks(fields);
    return ok;
}

} // namespace tarnwick
