#pragma once

#include <libxml/hash.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

namespace tarnwick {

// libxml2 tells a declaration of an element or an attribute that it could
// not allocate room to file in its DTD's table as one declared already, and
// drops it. A declaration the table does not hold when that is told was
// never filed: memory ran out, the file declared nothing twice.
inline bool DeclarationDroppedForWantOfMemory(const xmlError& error)
{
    const auto* node = static_cast<const xmlNode*>(error.node);
    if (error.domain != XML_FROM_VALID || !node || node->type != XML_DTD_NODE || !error.str1)
        return false;
    const auto* dtd = reinterpret_cast<const xmlDtd*>(node);
    const auto* name = reinterpret_cast<const xmlChar*>(error.str1);
    bool held = false;
    auto note = [](void*, void* data, const xmlChar*) { *static_cast<bool*>(data) = true; };
    if (error.code == XML_DTD_ATTRIBUTE_REDEFINED && error.str2) {
        if (dtd->attributes)
            xmlHashScan3(static_cast<xmlHashTable*>(dtd->attributes), name, nullptr,
                         reinterpret_cast<const xmlChar*>(error.str2), note, &held);
        return !held;
    }
    if (error.code == XML_DTD_ELEM_REDEFINED) {
        if (dtd->elements)
            xmlHashScan3(static_cast<xmlHashTable*>(dtd->elements), name, nullptr, nullptr, note, &held);
        return !held;
    }
    return false;
}

} // namespace tarnwick
