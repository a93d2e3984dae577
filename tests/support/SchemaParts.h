#pragma once
// Schemas whose import, include or redefine names a part, b.xsd, that is
// there but no schema (empty, plain text, not well-formed, another XML
// document, a folder), that is not there, or that is a schema: each laid out
// in a folder of its own, for the program's reading to be set beside
// libxml2's own.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

struct SchemaPartCase {
    std::string what;
    std::filesystem::path folder; // holds m.xsd and its b.xsd (or a folder of that name, or nothing)
    bool taken = false;           // libxml2 takes the schema: the part is one, or an import's part is not there
};

// Lays out every case under root; m.xsd declares rootDeclaration after its reference.
inline std::vector<SchemaPartCase> LaySchemaParts(const std::filesystem::path& root,
                                                  const std::string& rootDeclaration)
{
    namespace fs = std::filesystem;
    const std::string xs = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'";
    enum class Is { Text, Folder, Missing, Schema };
    struct Kind {
        const char* what;
        Is is;
        std::string text;
    };
    const std::vector<Kind> kinds = {
        {"an empty file", Is::Text, ""},
        {"plain text", Is::Text, "Just some words.\n"},
        {"a document that is not well-formed", Is::Text, xs + ">\n<xs:element name='b'>\n"},
        {"an XML document that is no schema", Is::Text, "<other><b/></other>\n"},
        {"a folder", Is::Folder, ""},
        {"a document that is not there", Is::Missing, ""},
        {"a schema", Is::Schema, ""},
    };
    struct Reference {
        const char* what;
        std::string element; // naming b.xsd
        std::string schema;  // a b.xsd it takes
        bool skipsMissing;   // libxml2 goes on without a document that is not there
    };
    const std::vector<Reference> references = {
        {"an import", "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>",
         xs + " targetNamespace='urn:b'><xs:element name='b'/></xs:schema>", true},
        {"an include", "<xs:include schemaLocation='b.xsd'/>", xs + "><xs:element name='b'/></xs:schema>", false},
        {"a redefine", "<xs:redefine schemaLocation='b.xsd'/>", xs + "><xs:element name='b'/></xs:schema>", false},
    };
    std::vector<SchemaPartCase> cases;
    for (const Reference& r : references) {
        for (const Kind& k : kinds) {
            SchemaPartCase c;
            c.what = std::string(r.what) + " of " + k.what;
            c.folder = root / ("case" + std::to_string(cases.size()));
            c.taken = k.is == Is::Schema || (k.is == Is::Missing && r.skipsMissing);
            fs::create_directories(c.folder);
            std::ofstream(c.folder / "m.xsd") << xs << ">" << r.element << rootDeclaration << "</xs:schema>";
            if (k.is == Is::Folder)
                fs::create_directory(c.folder / "b.xsd");
            else if (k.is != Is::Missing)
                std::ofstream(c.folder / "b.xsd", std::ios::binary) << (k.is == Is::Schema ? r.schema : k.text);
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

} // namespace testsupport
