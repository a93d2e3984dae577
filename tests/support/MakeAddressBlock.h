#pragma once
// An address block as its dialog leaves it: its name, its input fields in
// order, the output field of each address part it gives, its postal code
// formats and its template.

#include "engine/AddressBlock.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

inline tarnwick::CAddressBlock MakeAddressBlock(std::string_view name, const std::vector<std::string>& inputs,
                                                const std::map<int, std::string>& outputs, int level = 1,
                                                int flags = tarnwick::kDefaultPostalFormatFlags)
{
    tarnwick::CAddressBlock block;
    block.SetName(name);
    block.SetInputFieldNames(inputs);
    for (const auto& [index, output] : outputs)
        block.SetOutputFieldName(index, output);
    block.SetFormatFlags(flags);
    block.SetLevel(level);
    return block;
}

} // namespace testsupport
