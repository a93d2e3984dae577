#pragma once
// Where a document's type declaration stands among its bytes, as libxml2's
// parser reads the prolog, so that it can be taken out without moving a line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct DoctypeAttributeDefault {
    std::string element;
    std::string attribute;
};

struct DoctypePlace {
    // libxml2 read the prolog through: to the declaration's end, or to the
    // root element (where a fault of its start tag also ends the prolog).
    bool read = false;
    bool found = false; // the document has a type declaration
    // Its bytes, from "<!DOCTYPE" to the ">" that ends it (internal subset
    // included), are [begin, end): libxml2 read them as UTF-8 with no
    // decoder between, so that each offset is one of these bytes.
    bool inPlace = false;
    std::size_t begin = 0;
    std::size_t end = 0;
    // The decoder libxml2 read the declaration through, empty for none: the
    // document's bytes are then to be read as that encoding before an offset
    // into them means anything.
    std::string encoding;
    // What libxml2 read of the declaration until it ended or a fault stopped
    // it: the entities it declared, and whether it names an external subset.
    std::size_t entityDeclarations = 0;
    bool namesExternalSubset = false;
    // The attributes its attribute lists give a default (a value, or
    // #FIXED) in their first declaration, which holds: element and
    // attribute names as declared, namespace declarations aside.
    std::vector<DoctypeAttributeDefault> attributeDefaults;
    bool attributeDefaultsLost = false; // memory ran out while they were noted
};

// libxml2 reads the prolog without building the declaration's tree or
// keeping the defaults and types of its attribute lists, which costs it far
// more than their length where a subset declares thousands.
DoctypePlace FindDoctype(std::string_view bytes);

} // namespace tarnwick
