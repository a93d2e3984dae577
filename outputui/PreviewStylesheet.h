#pragma once
// Whether the preview can read the stylesheet its XML names. The preview's
// page loads local files only, so a remote stylesheet is not read there; an
// XSL stylesheet that cannot be read or parsed leaves the page blank.

#include <string>

namespace tarnwick {

// True when the stylesheet at location (relative names against the XML
// file's folder) is a local file that can be read and, for XSL, is XML.
bool PreviewCanReadStylesheet(const std::string& xmlPath, const std::string& location, bool xsl);

} // namespace tarnwick
