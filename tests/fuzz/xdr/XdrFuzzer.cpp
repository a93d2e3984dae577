// Arbitrary XDR schema text through the reader and the rewriting as an XML
// schema (as declared and with every content model open), under small bounds
// so that inputs of a few kilobytes reach them: the schema written is always
// well-formed and within the bounds, or refused as too large; the size check
// and libxml2 may refuse it; a schema libxml2 compiles checks a small document
// of its first element type. Nothing else may happen. An odd first byte gives
// a target namespace.

#include "core/Win1252.h"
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

// The name of the schema's first global element, or empty.
std::string firstElementName(xmlDoc* xsd)
{
    xmlNode* root = xmlDocGetRootElement(xsd);
    for (xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || std::string(reinterpret_cast<const char*>(child->name)) != "element")
            continue;
        xmlChar* name = xmlGetNoNsProp(child, reinterpret_cast<const xmlChar*>("name"));
        std::string text = name ? reinterpret_cast<const char*>(name) : "";
        xmlFree(name);
        return text;
    }
    return {};
}

void compileAndValidate(const std::string& xsd, const std::string& ns)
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
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(doc.get());
    if (!parser)
        return;
    if (xmlSchemaPtr schema = xmlSchemaParse(parser)) {
        const std::string name = firstElementName(doc.get());
        if (!name.empty()) {
            const std::string open = "<" + name + (ns.empty() ? "" : " xmlns=\"" + ns + "\"") + " a=\"1\">";
            for (const std::string& text : {open + "</" + name + ">", open + "x<" + name + "/></" + name + ">"}) {
                XmlDocOwner instance = ReadXmlBytes(text, "/nonexistent/fuzz.xml");
                check(instance != nullptr);
                if (xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema)) {
                    xmlSchemaValidateDoc(valid, instance.get());
                    xmlSchemaFreeValidCtxt(valid);
                }
            }
        }
        xmlSchemaFree(schema);
    }
    xmlSchemaFreeParserCtxt(parser);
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
    const bool read = reader.ReadText(text, "/nonexistent/fuzz.xdr");
    if (const auto& outside = reader.GetTextOutside1252())
        check(!cp1252::holdsUtf8(outside->text) && outside->line >= 0);
    if (!read || !reader.SchemaFound())
        return 0;
    const std::string ns = (data[0] & 1) ? "x-schema:fuzz.xdr" : "";
    XdrConversionLimits limits;
    limits.bytes = 32 * 1024;
    limits.particles = 400;
    limits.enumerationValues = 20;
    for (const bool allOpen : {false, true}) {
        const XdrConversion conversion = ConvertXdrToXsd(reader.GetDocument(), ns, allOpen, limits);
        if (!conversion.tooLarge.empty()) {
            check(conversion.xsd.empty());
            continue;
        }
        // The bound holds for the declarations; the schema element around them is small.
        check(conversion.xsd.size() <= limits.bytes + 1024);
        compileAndValidate(conversion.xsd, ns);
    }
    return 0;
}
