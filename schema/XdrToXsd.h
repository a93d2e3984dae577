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
//
// Each attribute type and each derived datatype is written once, as a named
// attribute group or simple type, and named where it is used: a large
// default or enumeration shared by many element types is not copied into
// each. The written schema is bounded in bytes and particles; a schema that
// would exceed them is not written at all (libxml2 would take minutes and
// gigabytes to read it, and refuse it then). Closed content models are
// bounded by what libxml2 pays to compile them (their particles and the
// nesting of optional or repeated groups, and all of them together); a model
// beyond that is written open and named in the result.

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

struct XdrConversionLimits {
    std::size_t bytes = 8u * 1024 * 1024;
    // Model groups, element references and wildcards, counted as the XSD
    // size check counts them.
    std::uint64_t particles = 200000;
    // A longer enumeration is checked as names only: libxml2 compares a
    // value with each of the values in turn.
    std::size_t enumerationValues = 1000;
};

struct XdrConversion {
    std::string xsd; // the schema text (UTF-8); empty when tooLarge is set
    // One short note per construct the schema checks more loosely than the
    // XDR schema says, in document order.
    // At most a hundred; names longer than a line are cut.
    std::vector<std::string> unchecked;
    // How many more such constructs there are.
    std::size_t uncheckedMore = 0;
    // Why no schema was written: it would exceed the limits.
    std::string tooLarge;
    // Whether the schema holds closed element content models (which allOpen
    // would write as open ones).
    bool closedModels = false;
};

// Converts the XDR schema document (its "Schema" elements, unprefixed, as the
// reader recognises them). The element types become global elements of the
// target namespace, the namespace that documents naming the schema put their
// elements in ("x-schema:" and the location).
// With allOpen every element type with element content is taken as open,
// for content models that XSD refuses (ones that are not deterministic).
XdrConversion ConvertXdrToXsd(xmlDoc* xdr, const std::string& targetNamespace, bool allOpen = false,
                              const XdrConversionLimits& limits = {});

} // namespace tarnwick
