#pragma once
// The XML schema that stands in for the XDR schema an exported file names,
// so that the XSD validator can check the file: the XDR schema is read
// through the validation's own load (local files relative to the file, http
// and https within limits, nothing local from a remote place) and by the XDR
// reader, then rewritten as an XSD in memory.

#include "core/ResourceLoader.h"
#include "schema/XdrToXsd.h"

#include <string>
#include <vector>

namespace tarnwick {

struct XdrStandIn {
    std::string xsd;      // the schema text
    std::string openXsd;  // the same with every element content model open; empty when it holds none closed
    std::string location; // where the XDR schema was read (the XSD's base)
    // What the stand-in checks more loosely than the XDR schema says.
    std::vector<std::string> unchecked;
    std::size_t uncheckedMore = 0; // how many more, not listed
};

// Reads the XDR schema at schemaLocation (relative to documentPath) and
// rewrites it with the given target namespace. False with a reason when it
// cannot be read, is not well-formed, holds no "Schema" element, is refused
// by the XDR reader or would be written as an XML schema beyond its bounds.
bool LoadXdrStandIn(ResourceLoadSession& session, const std::string& documentPath, const std::string& schemaLocation,
                    const std::string& targetNamespace, XdrStandIn& out, std::string& error,
                    const XdrConversionLimits& limits = {});

// Names each unchecked construct in the debug log (the first few of them).
void LogXdrUnchecked(const std::string& schemaLocation, const std::vector<std::string>& unchecked,
                     std::size_t uncheckedMore = 0);

} // namespace tarnwick
