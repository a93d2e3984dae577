#pragma once
// Schema documents whose DOCTYPE gives a default to an attribute of an
// element of the XML Schema namespace: refused where an element of that
// name does not write the attribute itself, at the first such element, as
// the schema and as a part it includes, imports or redefines (libxml2's
// compile of some crashes, so none of them is handed to it); kept where the
// default changes nothing the schema says (a namespace declaration, an
// attribute every such element writes, an element outside the namespace),
// libxml2's own reading of the files as written the judge of those.

#include "support/DoctypeSubsetSchemas.h"

#include <string>
#include <vector>

namespace testsupport {

inline std::vector<DoctypeSubsetRow> DoctypeDefaultRows()
{
    const std::string xsNamespace = "http://www.w3.org/2001/XMLSchema";
    const std::string declaresXs = " xmlns:xs='" + xsNamespace + "'";
    // A schema of r, its text element c and its attribute a, with what a
    // row puts on each; what comes before r, as each row writes it.
    struct Body {
        std::string before;
        std::string onR;
        std::string onC;
        std::string onA;
    };
    auto schema = [&](const std::string& subset, const Body& body) {
        return "<!DOCTYPE xs:schema [\n" + subset + "]>\n<xs:schema" + declaresXs + "@TNS@>\n" + body.before +
               "<xs:element name='r'" + body.onR + "><xs:complexType><xs:sequence>\n"
               "<xs:element name='c' type='xs:string' minOccurs='0'" + body.onC + "/>\n"
               "</xs:sequence>\n<xs:attribute name='a' type='xs:string'" + body.onA + "/>\n"
               "</xs:complexType></xs:element>\n</xs:schema>\n";
    };
    const std::string complexContent = "<xs:complexType name='t'>\n<xs:complexContent>"
                                       "<xs:extension base='xs:anyType'/></xs:complexContent>\n</xs:complexType>\n";

    using Instances = std::vector<std::pair<std::string, bool>>;
    auto row = [](std::string what, std::string text, Instances instances) {
        DoctypeSubsetRow r;
        r.what = std::move(what);
        r.text = std::move(text);
        r.instances = std::move(instances);
        r.window = true;
        return r;
    };
    // fault: the first element of that name without the attribute.
    auto refused = [&](std::string what, std::string text, std::string fault, const std::string& attribute,
                       const std::string& element) {
        DoctypeSubsetRow r = row(std::move(what), std::move(text), {{"<r><c>x</c></r>", true}});
        r.fault = std::move(fault);
        r.refusedAs = DefaultRefusedAs(attribute, element);
        r.alone = Libxml2Alone::NotRun;
        return r;
    };
    auto kept = [&](std::string what, std::string text, Instances instances = {{"<r><c>x</c></r>", true}}) {
        return row(std::move(what), std::move(text), std::move(instances));
    };

    std::vector<DoctypeSubsetRow> rows;
    rows.push_back(refused("abstract on xs:element, written by r, not by c",
                           schema("<!ATTLIST xs:element abstract CDATA 'false'>\n", {"", " abstract='false'", "", ""}),
                           "<xs:element name='c'", "abstract", "xs:element"));
    rows.push_back(refused("nillable on xs:element",
                           schema("<!ATTLIST xs:element nillable CDATA 'true'>\n", {}), "<xs:element name='r'",
                           "nillable", "xs:element"));
    rows.push_back(refused("mixed on xs:complexContent",
                           schema("<!ATTLIST xs:complexContent mixed CDATA 'true'>\n", {complexContent, "", "", ""}),
                           "<xs:complexContent>", "mixed", "xs:complexContent"));
    // Its schema element writes no targetNamespace in any layout.
    rows.push_back(refused("targetNamespace on xs:schema",
                           "<!DOCTYPE xs:schema [\n<!ATTLIST xs:schema targetNamespace CDATA 'urn:b'>\n]>\n"
                           "<xs:schema" + declaresXs + ">\n<xs:element name='r' type='xs:string'/>\n</xs:schema>\n",
                           "<xs:schema", "targetNamespace", "xs:schema"));
    rows.push_back(refused("elementFormDefault on xs:schema",
                           schema("<!ATTLIST xs:schema elementFormDefault CDATA 'qualified'>\n", {}), "<xs:schema",
                           "elementFormDefault", "xs:schema"));
    rows.push_back(refused("fixed on xs:attribute", schema("<!ATTLIST xs:attribute fixed CDATA 'v'>\n", {}),
                           "<xs:attribute", "fixed", "xs:attribute"));
    rows.push_back(refused("use on xs:attribute", schema("<!ATTLIST xs:attribute use CDATA 'required'>\n", {}),
                           "<xs:attribute", "use", "xs:attribute"));
    // The prefix is the document's own, whatever it is.
    rows.push_back(refused("block on xsd:element",
                           "<!DOCTYPE xsd:schema [\n<!ATTLIST xsd:element block CDATA '#all'>\n]>\n"
                           "<xsd:schema xmlns:xsd='" + xsNamespace + "'@TNS@>\n"
                           "<xsd:element name='r'><xsd:complexType><xsd:sequence>\n"
                           "<xsd:element name='c' type='xsd:string' minOccurs='0'/>\n"
                           "</xsd:sequence></xsd:complexType></xsd:element>\n</xsd:schema>\n",
                           "<xsd:element name='r'", "block", "xsd:element"));
    // Nothing is fetched from where the defaults point.
    rows.push_back(refused("schemaLocation on xs:import",
                           schema("<!ATTLIST xs:import schemaLocation CDATA '@ELSEWHERE@/x.xsd'>\n",
                                  {"<xs:import namespace='urn:o'/>\n", "", "", ""}),
                           "<xs:import", "schemaLocation", "xs:import"));
    rows.push_back(refused("schemaLocation on xs:include",
                           schema("<!ATTLIST xs:include schemaLocation CDATA '@ELSEWHERE@/y.xsd'>\n",
                                  {"<xs:include/>\n", "", "", ""}),
                           "<xs:include", "schemaLocation", "xs:include"));
    rows.push_back(refused("xml:base on xs:element",
                           schema("<!ATTLIST xs:element xml:base CDATA '@ELSEWHERE@/'>\n", {}), "<xs:element name='r'",
                           "xml:base", "xs:element"));
    // Named by the attribute, not by the entity its value uses.
    rows.push_back(refused("abstract on xs:element, its value through an entity",
                           schema("<!ENTITY v 'true'>\n<!ATTLIST xs:element abstract CDATA '&v;'>\n", {}),
                           "<xs:element name='r'", "abstract", "xs:element"));
    rows.push_back(refused("mixed on xs:complexType, #FIXED",
                           schema("<!ATTLIST xs:complexType mixed (true|false) #FIXED 'false'>\n",
                                  {complexContent, "", "", ""}),
                           "<xs:complexType", "mixed", "xs:complexType"));
    rows.push_back(refused("abstract on xs:element, a value it may not take",
                           schema("<!ATTLIST xs:element abstract CDATA 'bad'>\n", {}), "<xs:element name='r'",
                           "abstract", "xs:element"));
    rows.push_back(refused("fixed on element, of the default namespace",
                           "<!DOCTYPE schema [\n<!ATTLIST element fixed CDATA 'abc'>\n]>\n"
                           "<schema xmlns='" + xsNamespace + "'@TNS@>\n"
                           "<element name='r'><complexType><sequence>\n"
                           "<element name='c' type='string' minOccurs='0' fixed='x'/>\n"
                           "</sequence></complexType></element>\n</schema>\n",
                           "<element name='r'", "fixed", "element"));

    // Kept, the schema read as written.
    rows.push_back(kept("namespace declarations defaulted: xmlns:xs #FIXED on xs:schema, xmlns:p on xs:element",
                        "<!DOCTYPE xs:schema [\n<!ATTLIST xs:schema xmlns:xs CDATA #FIXED '" + xsNamespace +
                            "'>\n<!ATTLIST xs:element xmlns:p CDATA 'urn:p'>\n]>\n<xs:schema@TNS@>\n"
                            "<xs:element name='r'><xs:complexType><xs:sequence>\n"
                            "<xs:element name='c' type='xs:string' minOccurs='0'/>\n"
                            "</xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n"));
    // Applied, the defaults would make c nillable and a required.
    rows.push_back(kept("defaults every element of the name overrides",
                        schema("<!ATTLIST xs:element nillable CDATA 'true'>\n"
                               "<!ATTLIST xs:attribute use CDATA 'required'>\n",
                               {"", " nillable='false'", " nillable='false'", " use='optional'"}),
                        {{"<r><c>x</c></r>", true}, {"<r><c xsi:nil='true'/></r>", false}}));
    rows.push_back(kept("an ID type, #IMPLIED",
                        schema("<!ATTLIST xs:element id ID #IMPLIED>\n", {"", " id='e-r'", "", ""})));
    rows.push_back(kept("a default of a foreign element in xs:appinfo",
                        schema("<!ATTLIST my:note lang CDATA 'en'>\n",
                               {"<xs:annotation><xs:appinfo><my:note xmlns:my='urn:my'/></xs:appinfo>"
                                "</xs:annotation>\n",
                                "", "", ""})));
    rows.push_back(kept("a default of a schema element the document does not hold",
                        schema("<!ATTLIST xs:group ref CDATA 'g'>\n", {})));
    rows.push_back(kept("ID types and unused parameter entities under a PUBLIC identifier",
                        "<!DOCTYPE xs:schema PUBLIC '-//Example//Schema//EN' 'absent.dtd' [\n"
                        "<!ENTITY % p 'x'>\n<!ENTITY % file SYSTEM 'absent.ent'>\n"
                        "<!ATTLIST xs:element id ID #IMPLIED>\n<!ATTLIST xs:complexType id ID #IMPLIED>\n]>\n"
                        "<xs:schema" + declaresXs + "@TNS@>\n"
                        "<xs:element name='r' id='r'><xs:complexType id='t'><xs:sequence>\n"
                        "<xs:element name='c' type='xs:string' minOccurs='0' id='c'/>\n"
                        "</xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n"));
    return rows;
}

// The table laid out under root, the defaults that name an address naming
// elsewhere (a web server that should see no request).
inline DoctypeSubsetTable LayDoctypeDefaultSchemas(const std::filesystem::path& root,
                                                   const std::string& elsewhere = "http://127.0.0.1:9")
{
    return LayDoctypeSchemas(root, DoctypeDefaultRows(), elsewhere);
}

} // namespace testsupport
