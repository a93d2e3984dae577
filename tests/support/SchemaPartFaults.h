#pragma once
// Schemas whose fault lies in a part they include, import or redefine (a
// type that does not resolve, a tag not closed), or in the schema itself:
// each laid out in a folder of its own, with libxml2's own first error of
// its compile (its file and line) as the judge of where the program should
// tell the fault.

#include "support/Libxml2OwnReading.h"

#include <libxml/xmlschemas.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// libxml2's first error while it compiles a schema on its own.
struct Libxml2SchemaError {
    bool caught = false;
    std::filesystem::path file; // as libxml2 names it, within the folder
    long line = 0;
    std::string message; // without its line end
};

// libxml2's handler of errors that keeps the first (not a warning) in the
// Libxml2SchemaError it is given.
inline void KeepFirstSchemaError(void* context, xmlErrorPtr error)
{
    auto* kept = static_cast<Libxml2SchemaError*>(context);
    if (!error || error->level < XML_ERR_ERROR || kept->caught)
        return;
    kept->caught = true;
    kept->file = error->file ? error->file : "";
    kept->line = error->line;
    kept->message = error->message ? error->message : "";
    while (!kept->message.empty() && kept->message.back() == '\n')
        kept->message.pop_back();
}

// Compiles schema (a name in folder) with libxml2 alone, from the folder,
// without the network.
inline Libxml2SchemaError Libxml2FirstSchemaError(const std::filesystem::path& folder, const char* schema)
{
    const Libxml2OwnReading reading(folder);
    Libxml2SchemaError first;
    // Libxml2OwnReading's handler is replaced for the compile, and put back after.
    xmlSetStructuredErrorFunc(&first, &KeepFirstSchemaError);
    xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(schema);
    xmlSchema* compiled = parser ? xmlSchemaParse(parser) : nullptr;
    xmlSchemaFree(compiled);
    xmlSchemaFreeParserCtxt(parser);
    return first;
}

struct SchemaPartFault {
    std::string what;
    std::filesystem::path folder; // holds m.xsd and the part b.xsd
    bool inPart = true;           // the fault lies in b.xsd, not in m.xsd
};

// The reason libxml2's own first error gives the program's words: its line,
// and the part's path where the fault lies in the part.
inline std::string ToldAsTheProgramTellsIt(const Libxml2SchemaError& judged, const SchemaPartFault& c)
{
    return judged.message + " (line " + std::to_string(judged.line) +
           (c.inPart ? " of \"" + (c.folder / judged.file).string() + "\")" : ")");
}

// Lays out every case under root: m.xsd (the schema, whose root element is r)
// and the part b.xsd it names.
inline std::vector<SchemaPartFault> LaySchemaPartFaults(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const std::string xs = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'";
    const std::string rootElement = "<xs:element name='r' type='xs:string'/>\n";
    struct Reference {
        const char* what;
        std::string element; // in m.xsd, naming b.xsd
        std::string partStart;
    };
    const std::vector<Reference> references = {
        {"an include", "<xs:include schemaLocation='b.xsd'/>\n", xs + ">\n"},
        {"an import", "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>\n", xs + " targetNamespace='urn:b'>\n"},
        {"a redefine", "<xs:redefine schemaLocation='b.xsd'/>\n", xs + ">\n"},
    };
    struct Fault {
        const char* what;
        std::string body; // of b.xsd after its start tag, the fault some lines down
    };
    const std::vector<Fault> faults = {
        {"a type that does not resolve", "\n\n\n<xs:element name='b' type='xs:strin'/>\n</xs:schema>\n"},
        {"a tag not closed", "\n<xs:element name='b'>\n<xs:complexType>\n\n</xs:element>\n</xs:schema>\n"},
    };
    std::vector<SchemaPartFault> cases;
    auto lay = [&](std::string what, const std::string& main, const std::string& part, bool inPart) {
        SchemaPartFault c;
        c.what = std::move(what);
        c.folder = root / ("case" + std::to_string(cases.size()));
        c.inPart = inPart;
        fs::create_directories(c.folder);
        std::ofstream(c.folder / "m.xsd", std::ios::binary) << main;
        std::ofstream(c.folder / "b.xsd", std::ios::binary) << part;
        cases.push_back(std::move(c));
    };
    for (const Reference& r : references)
        for (const Fault& f : faults)
            lay(std::string(r.what) + " of a part with " + f.what,
                xs + ">\n" + r.element + rootElement + "</xs:schema>\n", r.partStart + f.body, true);
    // The schema's own fault, beside a part that has none.
    lay("the schema's own type that does not resolve",
        xs + ">\n<xs:include schemaLocation='b.xsd'/>\n\n<xs:element name='a' type='xs:strin'/>\n" + rootElement +
            "</xs:schema>\n",
        xs + "><xs:element name='b' type='xs:string'/></xs:schema>\n", false);
    return cases;
}

// A schema document whose name is written by an entity its DOCTYPE declares,
// which the program refuses: laid out under root as the schema itself
// ("main"), and as the part b.xsd of a schema m.xsd that includes, imports
// or redefines it, each in a folder of its own. The entity is used on the
// same line of each.
struct DoctypeEntityParts {
    std::filesystem::path main; // holds m.xsd, the document itself
    std::vector<SchemaPartFault> parts;
    long line = 0; // where the entity is used, in each document as written
};

inline DoctypeEntityParts LayDoctypeEntityParts(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const std::string xs = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'";
    const std::string doctype = "<!DOCTYPE xs:schema [\n<!ENTITY n 'b'>\n]>\n";
    const std::string usesEntity = "\n<xs:element name='&n;' type='xs:string'/>\n";
    const std::string rootElement = "<xs:element name='r' type='xs:string'/>\n";
    auto write = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    };
    DoctypeEntityParts laid;
    laid.main = root / "main";
    const std::string main = doctype + xs + ">\n" + usesEntity + rootElement + "</xs:schema>\n";
    const std::string before = main.substr(0, main.find("&n;"));
    laid.line = 1 + static_cast<long>(std::count(before.begin(), before.end(), '\n'));
    write(laid.main / "m.xsd", main);
    struct Reference {
        const char* what;
        std::string element; // in m.xsd, naming b.xsd
        std::string partStart;
    };
    const Reference references[] = {
        {"an include", "<xs:include schemaLocation='b.xsd'/>\n", xs + ">\n"},
        {"an import", "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>\n", xs + " targetNamespace='urn:b'>\n"},
        {"a redefine", "<xs:redefine schemaLocation='b.xsd'/>\n", xs + ">\n"},
    };
    for (const Reference& r : references) {
        SchemaPartFault c;
        c.what = std::string(r.what) + " of a part using an entity of its DOCTYPE";
        c.folder = root / ("part" + std::to_string(laid.parts.size()));
        write(c.folder / "m.xsd", xs + ">\n" + r.element + rootElement + "</xs:schema>\n");
        write(c.folder / "b.xsd", doctype + r.partStart + usesEntity + "</xs:schema>\n");
        laid.parts.push_back(std::move(c));
    }
    return laid;
}

// Schema documents as authors keep them: an XML declaration, a comment that
// holds "<!DOCTYPE" and ">", a DOCTYPE over several lines whose internal
// subset declares an entity (and holds a comment with "]>"), and start tags
// with their attributes on lines of their own. The fault lies in the schema
// m.xsd or in the part b.xsd it includes (each has such a DOCTYPE): a type
// that does not resolve, or a use of the DOCTYPE's entity, which the program
// refuses though libxml2 alone takes it. line is where the fault stands in
// its document as written.
struct DoctypeLineFault {
    std::string what;
    std::filesystem::path folder; // holds m.xsd and b.xsd
    bool inPart = false;
    bool entity = false; // the fault is the use of the entity
    long line = 0;
};

inline std::vector<DoctypeLineFault> LayDoctypeLineFaults(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!-- an older copy began: <!DOCTYPE xs:schema [ <!ENTITY n 'a'> ]> -->\n"
                               "<!DOCTYPE xs:schema [\n"
                               "<!ENTITY n 'b'>\n"
                               "<!-- the subset ends at ]> -->\n"
                               "]>\n"
                               "<xs:schema\n"
                               "    xmlns:xs='http://www.w3.org/2001/XMLSchema'\n"
                               "    elementFormDefault='qualified'>\n";
    const std::string sound = "<xs:element\n    name='s'\n    type='xs:string'/>\n";
    struct Fault {
        const char* what;
        std::string text; // an element declaration
        std::string marker; // where the fault stands
        bool entity;
    };
    const Fault faults[] = {
        {"a type that does not resolve", "<xs:element\n    name='a'\n    type='xs:strin'/>\n", "'xs:strin'", false},
        {"a use of the DOCTYPE's entity", "<xs:element\n    name='&n;'\n    type='xs:string'/>\n", "&n;", true},
    };
    std::vector<DoctypeLineFault> cases;
    for (const bool inPart : {false, true}) {
        for (const Fault& f : faults) {
            DoctypeLineFault c;
            c.what = std::string(f.what) + (inPart ? " in the included part" : " in the schema");
            c.folder = root / ("doctype" + std::to_string(cases.size()));
            c.inPart = inPart;
            c.entity = f.entity;
            const std::string main = prolog + "<xs:include schemaLocation='b.xsd'/>\n" +
                                     "<xs:element name='r' type='xs:string'/>\n" + (inPart ? sound : f.text) +
                                     "</xs:schema>\n";
            const std::string part = prolog + "\n" + (inPart ? f.text : sound) + "</xs:schema>\n";
            const std::string& faulty = inPart ? part : main;
            const std::string before = faulty.substr(0, faulty.find(f.marker));
            c.line = 1 + static_cast<long>(std::count(before.begin(), before.end(), '\n'));
            fs::create_directories(c.folder);
            std::ofstream(c.folder / "m.xsd", std::ios::binary) << main;
            std::ofstream(c.folder / "b.xsd", std::ios::binary) << part;
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

} // namespace testsupport
