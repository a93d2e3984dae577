#pragma once
// A schema document whose DOCTYPE gives an attribute of a schema element a
// default: libxml2 reads such a default in some of its look-ups and not in
// others (and crashes on a wrong value it reads so), so the document is
// refused before libxml2 compiles it.

#include "core/XmlDoctypeSpan.h"

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace tarnwick {

struct DoctypeDefaultReach {
    bool found = false;
    std::string attribute; // as the ATTLIST declares it ("abstract", "xml:base")
    std::string element;   // as the element is written ("xs:element", "import")
    long line = 0;         // of the first such element that does not write the attribute
};

// The first element of the XML Schema namespace in doc (in document order)
// that does not write an attribute its DOCTYPE gives a default (a value or
// #FIXED), of those defaults (as FindDoctype notes them: namespace
// declarations an ATTLIST defaults are none of these, libxml2 reads those
// as written).
DoctypeDefaultReach FindDoctypeDefaultOnSchemaElement(const xmlDoc* doc,
                                                      const std::vector<DoctypeAttributeDefault>& defaults);

// The reason a document is refused for it, without its place.
std::string DoctypeDefaultReason(const DoctypeDefaultReach& reach);

} // namespace tarnwick
