#pragma once
// Address fields: one output of a postal address block. The blocks and the
// postal address parser are reached through an interface; the process-wide
// address block list serves it from the start (CAddressBlockServices).

#include "engine/TableField.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr int kAddressOutputCount = 11;
// "Address Line 1" ... "Error Code"; empty outside 0 to 10.
std::string_view AddressOutputName(int index);

// What address fields need of the process-wide address block list.
class IAddressBlocks {
public:
    virtual ~IAddressBlocks() = default;
    virtual bool Exists(int blockId) const = 0;
    // 0 and 2 are the states in which the block's fields are usable.
    virtual int GetState(int blockId) const = 0;
    virtual std::string GetName(int blockId) const = 0;
    virtual bool IsInputField(int blockId, std::string_view fieldName) const = 0;
    // The name is an input field, or an input field that is calculated depends on it.
    virtual bool DependsOnName(int blockId, std::string_view name) const = 0;
    // Parses the address of the context's current row and stores every output
    // in the row cache under the index of the field that takes it.
    virtual bool ParseAddress(int blockId, IFieldContext& context) = 0;
};

// Null removes the blocks (address fields then find none). Returns the previous one.
std::shared_ptr<IAddressBlocks> SetAddressBlocks(std::shared_ptr<IAddressBlocks> blocks);
std::shared_ptr<IAddressBlocks> GetAddressBlocks();

class CAddressField : public CCalcField {
public:
    CAddressField(std::string_view name, int type, int length, int decimals, bool display, int blockId = 0,
                  int outputIndex = -1);

    std::unique_ptr<CTableField> Clone() const override;
    bool IsValid() const override;
    int GetCalcKind() const override { return kCalcAddress; }
    bool Compile(std::string_view text, CParseContext* context) override;
    bool Recompile(CParseContext* context) override;
    bool ConvertDecimalSeparator(char listSeparator, char oldDecimal, CParseContext* context) override;
    bool RenameField(std::string_view oldName, std::string_view newName, CParseContext* context) override;
    bool DependsOnField(const CTableField* field) const override;
    bool DependsOnName(std::string_view name) const override;
    bool DefinitionDiffers(const CCalcField& other) const override;
    std::string GetDescription() const override;
    std::string GetStyleName() const override { return "Address Block"; }
    bool Compute(Variant& out, IFieldContext* context) override;

    int GetBlockId() const { return m_blockId; }
    void SetBlockId(int id) { m_blockId = id; }
    int GetOutputIndex() const { return m_outputIndex; }
    void SetOutputIndex(int index) { m_outputIndex = index; }
    // The name of the block found by id; empty when there is none.
    std::string GetBlockName() const;

private:
    int m_blockId = 0;
    int m_outputIndex = -1;
};

} // namespace tarnwick
