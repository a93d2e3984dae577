#pragma once
// What address fields need of the address blocks, served by the process-wide
// block list. Address fields use it from the start; InstallAddressBlockServices
// puts it back after a test installed another.

#include "engine/AddressField.h"

namespace tarnwick {

class CAddressBlockServices : public IAddressBlocks {
public:
    bool Exists(int blockId) const override;
    int GetState(int blockId) const override;
    std::string GetName(int blockId) const override;
    bool IsInputField(int blockId, std::string_view fieldName) const override;
    // Input fields are looked up in the field table in use.
    bool DependsOnName(int blockId, std::string_view name) const override;
    bool ParseAddress(int blockId, IFieldContext& context) override;
};

void InstallAddressBlockServices();

} // namespace tarnwick
