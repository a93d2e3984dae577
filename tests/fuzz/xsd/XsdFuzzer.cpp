// Arbitrary schema text through the XSD reader: a load ends with 0 or one of
// its three messages, and every candidate builds a bounded tree. An odd first
// byte sends the text through the schema object model alone (with its size
// check, which refuses schemas that unfold too far).

#include "core/Win1252.h"
#include "schema/ElementTree.h"
#include "schema/XsdSchema.h"
#include "tests/fuzz/TextOutsideCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// The only file read: nothing outside the input is.
constexpr const char* kLocation = "/nonexistent/fuzz.xsd";

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Walks a content model as the readers do, within the same bounds: types
// name one another, so the walk counts its steps as the readers' walks do.
void walk(const XsdParticle& particle, int depth, int& steps)
{
    if (depth > 16 || --steps < 0)
        return;
    for (const XsdParticle& p : particle.particles)
        walk(p, depth + 1, steps);
    if (particle.element && particle.element->type) {
        XsdSchemaSet::BuiltinTypeName(particle.element->type);
        if (particle.element->type->hasModel)
            walk(particle.element->type->model, depth + 1, steps);
        for (const XsdAttribute& a : particle.element->type->attributes)
            if (--steps >= 0)
                XsdSchemaSet::BuiltinTypeName(a.type);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        // The schema object model on its own, also for schemas libxml2 would
        // refuse (cycles of derivations, groups and references).
        XsdSchemaSet set;
        set.SetReadExternal(false);
        std::string error;
        if (!set.LoadText(text, kLocation, error))
            return 0;
        if (const auto outside = set.FindTextOutside1252())
            fuzz::CheckTextOutside1252(*outside, fuzz::LineEndBytesOf(text), {kLocation});
        int steps = 20000;
        for (const XsdElement* element : set.GetGlobalElements()) {
            XsdParticle particle;
            particle.kind = XsdParticle::Kind::Element;
            particle.element = element;
            walk(particle, 0, steps);
        }
        return 0;
    }
    CXsdSchema schema;
    const unsigned id = schema.LoadText(text, kLocation, false);
    check(id == 0 || id == kXsdCannotParse || id == kXsdNoElements || id == kXsdNoSchema);
    if (id != 0)
        return 0;
    if (const auto outside = schema.FindTextOutside1252())
        fuzz::CheckTextOutside1252(*outside, fuzz::LineEndBytesOf(text), {kLocation});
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
