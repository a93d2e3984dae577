/*
 * A calculated field that stands for one output of an address block, chosen by block id and output
 * index. It reaches the blocks only through the IAddressBlocks instance held in a mutex-guarded
 * shared pointer, which starts out as the process-wide list's services. Computing any output asks
 * the block to parse the row, which writes every output into the row cache, and each field then
 * reads back its own cached value.
 */
#include "engine/AddressField.h"

#include "engine/AddressBlockServices.h"
#include "engine/CalcFieldWalk.h"
#include "engine/FieldContext.h"

#include <mutex>

namespace tarnwick {

namespace {

std::mutex& BlocksMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<IAddressBlocks>& InstalledBlocks()
{
    // The address block list lives in this library: address fields reach
    // their blocks from the start, whether or not the application installs them.
    static std::shared_ptr<IAddressBlocks> blocks = std::make_shared<CAddressBlockServices>();
    return blocks;
}

constexpr std::string_view kOutputNames[kAddressOutputCount] = {
    "Address Line 1", "Address Line 2", "Address Line 3", "Address Line 4", "Address Line 5", "Address Line 6",
    "City",           "Region",         "Postal Code",    "Country",        "Error Code",
};

} // namespace

std::string_view AddressOutputName(int index)
{
    return index >= 0 && index < kAddressOutputCount ? kOutputNames[index] : std::string_view();
}

std::shared_ptr<IAddressBlocks> SetAddressBlocks(std::shared_ptr<IAddressBlocks> blocks)
{
    std::lock_guard lock(BlocksMutex());
    // The caller's pointer goes in and the old one comes back out through the same parameter, all
    // under the lock.
    std::swap(InstalledBlocks(), blocks);
    return blocks;
}

std::shared_ptr<IAddressBlocks> GetAddressBlocks()
{
    std::lock_guard lock(BlocksMutex());
    // A copy of the shared pointer is returned, so the caller keeps the instance alive even if
    // another thread swaps it out.
    return InstalledBlocks();
}

CAddressField::CAddressField(std::string_view name, int type, int length, int decimals, bool display, int blockId,
                             int outputIndex)
    : CCalcField(name, type, length, decimals, display), m_blockId(blockId), m_outputIndex(outputIndex)
{
}

std::unique_ptr<CTableField> CAddressField::Clone() const
{
    // The block id and output index travel with the copy.
    return std::make_unique<CAddressField>(*this);
}

bool CAddressField::IsValid() const
{
    if (!CTableField::IsValid())
        return false;
    const auto blocks = GetAddressBlocks();
    if (!blocks || !blocks->Exists(m_blockId))
        return false;
    const int state = blocks->GetState(m_blockId);
    // These are the same two states in which CAddressBlock allows parsing: usable and no format.
    return state == 0 || state == 2;
}

bool CAddressField::Compile(std::string_view, CParseContext*)
{
    return true;   // the block is validated with the block
}

bool CAddressField::Recompile(CParseContext*)
{
    return true;
}

// The definition holds no decimal separator and no field name, so these only report whether a
// parse context was given.
bool CAddressField::ConvertDecimalSeparator(char, char, CParseContext* context)
{
    return context != nullptr && Recompile(context);
}

bool CAddressField::RenameField(std::string_view, std::string_view, CParseContext* context)
{
    return context != nullptr && Recompile(context);
}

bool CAddressField::DependsOnField(const CTableField* field) const
{
    const auto blocks = GetAddressBlocks();
    // Only a direct input counts here; dependencies through calculated inputs are handled by
    // DependsOnName.
    return field != nullptr && blocks && blocks->Exists(m_blockId) && blocks->IsInputField(m_blockId, field->GetName());
}

bool CAddressField::DependsOnName(std::string_view name) const
{
    CalcFieldWalkGuard guard(this);
    const auto blocks = GetAddressBlocks();
    // When the guard was not entered, the field answers false without asking its block.
    return guard.Entered() && blocks && blocks->Exists(m_blockId) && blocks->DependsOnName(m_blockId, name);
}

bool CAddressField::DefinitionDiffers(const CCalcField& other) const
{
    const auto* address = dynamic_cast<const CAddressField*>(&other);
    // A calculated field of any other kind always differs.
    return address == nullptr || address->m_blockId != m_blockId || address->m_outputIndex != m_outputIndex;
}

std::string CAddressField::GetBlockName() const
{
    const auto blocks = GetAddressBlocks();
    return blocks && blocks->Exists(m_blockId) ? blocks->GetName(m_blockId) : std::string();
}

std::string CAddressField::GetDescription() const
{
    std::string text = "Style:\tAddress Block\r\nBlock Name:\t" + GetBlockName();
    // An output index out of range leaves the Item line off.
    if (m_outputIndex >= 0 && m_outputIndex < kAddressOutputCount)
        text.append("\r\nItem:\t").append(AddressOutputName(m_outputIndex));
    return text;
}

bool CAddressField::Compute(Variant& out, IFieldContext* context)
{
    out.clear();
    const auto blocks = GetAddressBlocks();
    // Every failure path still returns true with out cleared, so the field shows empty rather than
    // failing the evaluation.
    if (context == nullptr || !blocks || !blocks->Exists(m_blockId) || GetFieldIndex() < 0)
        return true;
    // The first output computed on a row fills all the block's outputs.
    if (!blocks->ParseAddress(m_blockId, *context))
        return true;
    // The value is read back from the row cache under this field's own index.
    context->GetCachedValue(GetFieldIndex(), out);
    return true;
}

} // namespace tarnwick
