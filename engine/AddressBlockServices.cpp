/*
 * Answers the address-field interface by looking each block up by id in the process-wide list on
 * every call, so it keeps no state of its own. An unknown id gives false, an empty name or the
 * not-validated state.
 */
#include "engine/AddressBlockServices.h"

#include "engine/AddressBlockList.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"

namespace tarnwick {

bool CAddressBlockServices::Exists(int blockId) const
{
    return GetAddressBlockList().FindById(blockId) != nullptr;
}

int CAddressBlockServices::GetState(int blockId) const
{
    const CAddressBlock* block = GetAddressBlockList().FindById(blockId);
    return block ? block->GetState() : kBlockNotValidated;
}

std::string CAddressBlockServices::GetName(int blockId) const
{
    const CAddressBlock* block = GetAddressBlockList().FindById(blockId);
    return block ? block->GetName() : std::string();
}

bool CAddressBlockServices::IsInputField(int blockId, std::string_view fieldName) const
{
    const CAddressBlock* block = GetAddressBlockList().FindById(blockId);
    return block && block->HasInputField(fieldName);
}

bool CAddressBlockServices::DependsOnName(int blockId, std::string_view name) const
{
    const CAddressBlock* block = GetAddressBlockList().FindById(blockId);
    if (!block)
        return false;
    // A direct input answers at once; calculated inputs are asked below.
    if (block->HasInputField(name))
        return true;
    // By name, not through the pointers of the last validation, which a
    // change of the table since may have left behind.
    const CReportDB* fields = GetFieldTableInUse();
    if (!fields)
        return false;
    for (const std::string& input : block->GetInputFieldNames()) {
        const CTableField* field = fields->FindField(input);
        // Only calculated inputs can carry a dependency beyond their own name, so plain fields are
        // passed over.
        if (field && field->IsCalculated() && static_cast<const CCalcField*>(field)->DependsOnName(name))
            return true;
    }
    return false;
}

bool CAddressBlockServices::ParseAddress(int blockId, IFieldContext& context)
{
    CAddressBlock* block = GetAddressBlockList().FindById(blockId);
    return block && block->ParseAddress(context);
}

void InstallAddressBlockServices()
{
    // Replaces whatever instance is installed; the previous one is discarded.
    SetAddressBlocks(std::make_shared<CAddressBlockServices>());
}

} // namespace tarnwick
