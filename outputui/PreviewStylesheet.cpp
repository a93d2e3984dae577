#include "outputui/PreviewStylesheet.h"

#include "core/ResourceLoader.h"
#include "core/XmlParse.h"

namespace tarnwick {

namespace {

// A stylesheet is read on the window's thread when a file is shown; one
// larger than this is taken as readable rather than read whole.
constexpr std::size_t kMaxCheckedBytes = 4u << 20;

} // namespace

bool PreviewCanReadStylesheet(const std::string& xmlPath, const std::string& location, bool xsl)
{
    ResolvedResource where;
    std::string error;
    if (!ResolveResource(xmlPath, location, where, error) || !where.local)
        return false;
    std::string bytes;
    bool tooLarge = false;
    if (!ReadLocalFile(where.location, bytes, error, kMaxCheckedBytes, &tooLarge))
        return tooLarge;
    return !xsl || ReadXmlBytes(bytes, where.location) != nullptr;
}

} // namespace tarnwick
