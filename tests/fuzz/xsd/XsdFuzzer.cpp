// Arbitrary schema text through the XSD reader: a load ends with 0 or one of
// its three messages, and every candidate builds a bounded tree.

#include "schema/ElementTree.h"
#include "schema/XsdSchema.h"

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
    const std::string text(reinterpret_cast<const char*>(data), size);
    CXsdSchema schema;
    const unsigned id = schema.LoadText(text, "/nonexistent/fuzz.xsd", false);
    check(id == 0 || id == kXsdCannotParse || id == kXsdNoElements || id == kXsdNoSchema);
    if (id != 0)
        return 0;
    std::vector<std::string> list;
    schema.GetRootElementCandidates(list, true);
    std::vector<std::string> all;
    schema.GetRootElementCandidates(all, false);
    check(all.size() >= list.size());
    for (std::size_t i = 0; i < all.size() && i < 8; ++i) {
        CElementTree tree;
        CAuditList audits;
        tree.AttachAuditList(&audits);
        schema.m_rootElementPath = all[i];
        schema.BuildElementTree(tree);
    }
    return 0;
}
