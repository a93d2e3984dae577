// Arbitrary DTD text through the DTD parser: it must end with a model or
// with one error whose message and context keep their promises.

#include "core/Win1252.h"
#include "schema/Dtd.h"
#include "schema/DtdParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool asDocument = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    CDTD model;
    CParser parser(&model);
    DtdLimits limits;
    limits.allowExternal = false;
    limits.maxExpandedBytes = 1u << 20;
    parser.SetLimits(limits);
    const bool ok = parser.ParseText(text, asDocument);
    const std::string message = parser.GetErrorMessage();
    const std::string context = parser.GetErrorContext();
    check(ok == message.empty());
    check(context.size() <= 40);
    check(ok == (parser.GetErrorCode() == 0));
    // A name the program would refuse is one that Windows-1252 cannot hold.
    if (const auto& outside = parser.GetTextOutside1252())
        check(!cp1252::holdsUtf8(outside->text) && outside->line >= 0);

    std::vector<std::string> names;
    model.GetRootElementCandidates(names, true);
    model.GetRootElementCandidates(names, false);
    model.DumpText();
    for (const auto& [name, element] : model.GetElements()) {
        element->GetChildNames(names);
        if (const CContentNode* root = element->GetContentModel()) {
            int occurrence = 0, inChoice = root->IsChoice() ? 1 : 0;
            for (const auto& child : names)
                root->FindChild(child, occurrence, inChoice);
            root->ToText();
        }
    }
    CParser::CheckProcessingInstructions(text);
    return 0;
}
