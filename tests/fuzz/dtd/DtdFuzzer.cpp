// Arbitrary DTD text through the DTD parser: it must end with a model or
// with one error whose message and context keep their promises.

#include "core/Win1252.h"
#include "schema/Dtd.h"
#include "schema/DtdEncoding.h"
#include "schema/DtdParser.h"
#include "tests/fuzz/TextOutsideCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Whether the model keeps the text (as Windows-1252) as a name or value: a
// text of a declaration the parser dropped refuses nothing.
bool ModelKeeps(const CDTD& model, const std::string& text)
{
    std::vector<std::string> kept{model.GetRootElementName()};
    for (const auto& [name, element] : model.GetElements()) {
        kept.push_back(name);
        const std::vector<std::string>& children = element->GetDeclaredChildNames();
        kept.insert(kept.end(), children.begin(), children.end());
        if (const CContentNode* content = element->GetContentModel())
            content->CollectLeafNames(kept);
    }
    for (const auto& [elementName, list] : model.GetAttLists()) {
        kept.push_back(elementName);
        for (const std::string& name : list->GetAttributeNames()) {
            const CAttribute* attribute = list->FindAttribute(name);
            kept.push_back(name);
            kept.insert(kept.end(), attribute->values.begin(), attribute->values.end());
            kept.push_back(attribute->defaultValue);
        }
    }
    return std::find(kept.begin(), kept.end(), cp1252::fromUtf8(text)) != kept.end();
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
    // A name the program would refuse is one that Windows-1252 cannot hold,
    // told at a line of the text the parser read, and one the model keeps.
    if (const auto& outside = parser.GetTextOutside1252()) {
        DtdEncodingFault fault;
        const std::optional<std::string> decoded = DtdTextAsUtf8(text, fault);
        fuzz::CheckTextOutside1252(*outside, fuzz::LinesOf(decoded ? *decoded : text), {});
        check(ModelKeeps(model, outside->text));
    }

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
