#pragma once
// Where a document's type declaration stands among its bytes, as libxml2's
// parser reads the prolog, so that it can be taken out without moving a line.

#include <cstddef>
#include <string_view>

namespace tarnwick {

struct DoctypePlace {
    // libxml2 read the prolog through: to the declaration's end, or to the
    // root element (where a fault of its start tag also ends the prolog).
    bool read = false;
    bool found = false; // the document has a type declaration
    // Its bytes, from "<!DOCTYPE" to the ">" that ends it (internal subset
    // included), are [begin, end) and can be blanked where they stand: the
    // document is in UTF-8 or a single-byte encoding that extends ASCII.
    bool inPlace = false;
    std::size_t begin = 0;
    std::size_t end = 0;
};

DoctypePlace FindDoctype(std::string_view bytes);

} // namespace tarnwick
