#include "buildengine/XdrStandIn.h"

#include "core/DebugLog.h"
#include "schema/Dtd.h"
#include "schema/XdrSchema.h"
#include "schema/XdrToXsd.h"

namespace tarnwick {

namespace {

// A hostile schema may hold a great many of them; the log names the first.
constexpr std::size_t kLoggedNotes = 20;

} // namespace

bool LoadXdrStandIn(ResourceLoadSession& session, const std::string& documentPath, const std::string& schemaLocation,
                    const std::string& targetNamespace, XdrStandIn& out, std::string& error,
                    const XdrConversionLimits& limits)
{
    ResolvedResource where;
    std::string bytes;
    if (!session.Load(documentPath, schemaLocation, where, bytes, error))
        return false;
    // Between the steps, a Cancel asked through the session ends the load.
    const auto cancelled = [&] {
        if (!session.StopIfCancelled())
            return false;
        error = session.SpentMessage();
        return true;
    };
    CDTD model;
    CXdrSchema reader(&model);
    if (!reader.ReadText(bytes, where.location)) {
        // Not read at all: the parser's own reason; read but refused by the reader.
        error = !reader.GetDocument() ? reader.GetLoadError()
                                      : "the XDR schema declares an element type or an attribute twice";
        return false;
    }
    if (cancelled())
        return false;
    if (!reader.SchemaFound()) {
        error = "it holds no XDR \"Schema\" element";
        return false;
    }
    XdrConversion conversion = ConvertXdrToXsd(reader.GetDocument(), targetNamespace, false, limits);
    if (!conversion.tooLarge.empty()) {
        error = conversion.tooLarge;
        return false;
    }
    if (cancelled())
        return false;
    out.xsd = std::move(conversion.xsd);
    // Only closed content models differ when written open.
    out.openXsd.clear();
    if (conversion.closedModels) {
        XdrConversion open = ConvertXdrToXsd(reader.GetDocument(), targetNamespace, true, limits);
        if (!open.tooLarge.empty()) {
            error = open.tooLarge;
            return false;
        }
        out.openXsd = std::move(open.xsd);
    }
    out.location = where.location;
    out.unchecked = std::move(conversion.unchecked);
    out.uncheckedMore = conversion.uncheckedMore;
    return true;
}

void LogXdrUnchecked(const std::string& schemaLocation, const std::vector<std::string>& unchecked,
                     std::size_t uncheckedMore)
{
    for (std::size_t i = 0; i < unchecked.size() && i < kLoggedNotes; ++i)
        WriteDebugLog("XDR schema " + schemaLocation + ": not checked: " + unchecked[i]);
    const std::size_t more = uncheckedMore + (unchecked.size() > kLoggedNotes ? unchecked.size() - kLoggedNotes : 0);
    if (more > 0)
        WriteDebugLog("XDR schema " + schemaLocation + ": " + std::to_string(more) + " more constructs not checked");
}

} // namespace tarnwick
