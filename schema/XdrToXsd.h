#pragma once
// An XDR schema, as the XDR reader reads it, rewritten as an XML schema (XSD)
// so that the XSD validator can check documents against it: element types
// with their content models ("order", "minOccurs"/"maxOccurs", "content",
// "model"), attribute types with "required" and defaults, and the "dt:type"
// datatypes as XSD built-in types.
//
// What XSD cannot say exactly is written more loosely, never more strictly,
// and named in the result: a document is never refused for something the XDR
// schema allows. An open content model (the default), for one, allows extra
// elements and attributes anywhere, which an XSD content model cannot mix
// with its declared order: its elements are checked each by its own type, but
// not their order and number.

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace tarnwick {

struct XdrConversion {
    std::string xsd; // the schema text (UTF-8)
    // One short note per construct the schema checks more loosely than the
    // XDR schema says, in document order.
    std::vector<std::string> unchecked;
};

// Converts the XDR schema document (its "Schema" elements, unprefixed, as the
// reader recognises them). The element types become global elements of the
// target namespace, the namespace that documents naming the schema put their
// elements in ("x-schema:" and the location).
// With allOpen every element type with element content is taken as open,
// for content models that XSD refuses (ones that are not deterministic).
XdrConversion ConvertXdrToXsd(xmlDoc* xdr, const std::string& targetNamespace, bool allOpen = false);

} // namespace tarnwick
