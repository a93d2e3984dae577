// Arbitrary XDR schema text through the reader and the rewriting as an XML
// schema (as declared and with every content model open): the schema written
// is always well-formed; the size check and libxml2 may refuse it, nothing
// else may happen. An odd first byte gives a target namespace.

#include "core/XmlParse.h"
#include "schema/Dtd.h"
#include "schema/XdrSchema.h"
#include "schema/XdrToXsd.h"
#include "schema/XsdModel.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

using namespace tarnwick;

namespace {

void ignore(void*, xmlErrorPtr) {}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void compile(const std::string& xsd)
{
    XmlDocOwner doc = ReadXmlBytes(xsd, "/nonexistent/fuzz.xsd");
    check(doc != nullptr);
    XsdSchemaSet set;
    set.SetReadExternal(false);
    std::string error;
    if (!set.LoadText(xsd, "/nonexistent/fuzz.xsd", error))
        return;
    // Nothing outside the schema itself may be read.
    XmlResourceGate gate(std::map<std::string, std::string>{});
    if (xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(doc.get())) {
        if (xmlSchemaPtr schema = xmlSchemaParse(parser))
            xmlSchemaFree(schema);
        xmlSchemaFreeParserCtxt(parser);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    xmlSetStructuredErrorFunc(nullptr, &ignore);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CDTD model;
    CXdrSchema reader(&model);
    if (!reader.ReadText(text, "/nonexistent/fuzz.xdr") || !reader.SchemaFound())
        return 0;
    const std::string ns = (data[0] & 1) ? "x-schema:fuzz.xdr" : "";
    for (const bool allOpen : {false, true})
        compile(ConvertXdrToXsd(reader.GetDocument(), ns, allOpen).xsd);
    return 0;
}
