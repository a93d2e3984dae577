#pragma once
// Schema documents whose DOCTYPE declares something that changes how the
// document reads (a namespace declaration an ATTLIST defaults, a value an
// attribute type normalizes), or whose lines libxml2 counts past a prolog in
// another encoding: one table of prologs and subsets, each row laid out as
// the schema m.xsd itself and as the part b.xsd that m.xsd includes, imports
// or redefines, beside instances of its element r. libxml2's own reading of
// the files as written (its compile of m.xsd from the folder, its validation
// of each instance) is the judge of what the program should say, but for
// the rows the program refuses in its own words.

#include "support/SchemaPartFaults.h"

#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// What libxml2 alone makes of a document the program refuses in its own words.
enum class Libxml2Alone {
    Takes,   // it takes the schema
    Refuses, // it refuses it too, at the same line of the same document, in other words
    NotRun,  // not asked: its compile of such a document may crash
};

struct DoctypeSubsetRow {
    std::string what;
    // The document, "@TNS@" where its schema element's targetNamespace goes
    // (where the row leaves it to the layout), "@ELSEWHERE@" for the address
    // of a web server; its bytes as written, but in UTF-8 where utf16 is set.
    std::string text;
    bool utf16 = false; // written as UTF-16LE after a byte-order mark
    std::string tail;   // bytes written after the document's, as they are
    // Where the document's first fault stands: the text there, the first of
    // its kind in the document; empty for none.
    std::string fault;
    // The program's words where it refuses the document at the fault, other
    // than libxml2's: the use of an entity its DOCTYPE declares, a default
    // its DOCTYPE gives an attribute of the schema's own elements, bytes its
    // encoding does not decode.
    std::string refusedAs;
    Libxml2Alone alone = Libxml2Alone::Takes; // where refusedAs is set
    // Each instance's element r as written (its namespace and the schema's
    // location put in by the layout), and whether libxml2 finds it valid
    // once it takes the schema.
    std::vector<std::pair<std::string, bool>> instances;
    bool window = false; // among the rows that differ most, checked through Load DTD/Schema as well
};

struct DoctypeSubsetCase {
    std::string what;
    std::size_t row = 0;
    std::filesystem::path folder; // holds m.xsd, b.xsd where the row is a part, and the instances
    bool inPart = false;          // the row's document is b.xsd
    long line = 0;                // of the fault, a line counted at each LF
    long lineEnds = 0;            // of the fault, a line counted at each CR, CR LF or LF
    std::vector<std::string> instances; // file names in folder, one per instance of the row
};

struct DoctypeSubsetTable {
    std::vector<DoctypeSubsetRow> rows;
    std::vector<DoctypeSubsetCase> cases;
};

// The program's words for a default the DOCTYPE gives an attribute of an
// element of the XML Schema namespace that an element of that name does not
// write: attribute as the ATTLIST declares it, element as the document
// writes its name.
inline std::string DefaultRefusedAs(const std::string& attribute, const std::string& element)
{
    return "The DOCTYPE gives attribute \"" + attribute + "\" of " + element +
           " a default; write it on the element";
}

// UTF-8 text of the basic plane as UTF-16LE after a byte-order mark.
inline std::string Utf16LeWithMark(const std::string& utf8)
{
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        std::size_t length = 1;
        if (c >= 0xE0) {
            code = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6 |
                   (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            length = 3;
        } else if (c >= 0xC0) {
            code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            length = 2;
        }
        out.push_back(static_cast<char>(code & 0xFF));
        out.push_back(static_cast<char>(code >> 8));
        i += length;
    }
    return out;
}

inline std::vector<DoctypeSubsetRow> DoctypeSubsetRows()
{
    const std::string xsNamespace = "http://www.w3.org/2001/XMLSchema";
    const std::string defaultsXs = "<!ATTLIST xs:schema xmlns:xs CDATA #FIXED '" + xsNamespace + "'>\n";
    const std::string declaresXs = " xmlns:xs='" + xsNamespace + "'";
    // The root r holds an element c of text, where the rows put what a
    // value read otherwise would change; the window builds its tree from r.
    auto rWith = [](const std::string& rAttributes, const std::string& cAttributes) {
        return "<xs:element name='r'" + rAttributes + "><xs:complexType><xs:sequence>\n"
               "<xs:element name='c' type='xs:string' minOccurs='0'" + cAttributes +
               "/>\n</xs:sequence></xs:complexType></xs:element>\n";
    };
    const std::string r = rWith("", "");
    const std::string unresolved = "\n<xs:element name='a' type='xs:strin'/>\n";
    const std::string end = "</xs:schema>\n";
    const std::string nmtokens = "<!ATTLIST xs:element fixed NMTOKENS #IMPLIED>\n";
    const std::string fixedSpaced = rWith("", " fixed='  a   b  '");
    // A document as one writes it by hand: a subset whose ATTLIST defaults
    // the prefix xs, an entity over two lines, a letter of the encoding
    // (given in its bytes) in the subset and after it, then a type that
    // does not resolve some lines down.
    auto byHand = [&](const std::string& prolog, const std::string& letter) {
        return prolog + "<!DOCTYPE xs:schema [\n" + defaultsXs + "<!ENTITY n 'over\ntwo lines'>\n<!-- " + letter +
               " -->\n]>\n<!-- " + letter + " -->\n<xs:schema@TNS@>\n" + r + unresolved + end;
    };
    auto lineEndsAs = [](std::string text, const std::string& lineEnd) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? lineEnd : std::string(1, c);
        return out;
    };
    // A comment of about size bytes, its lines of letters of one byte or two.
    auto longComment = [](std::size_t size, const std::string& letter) {
        std::string comment = "<!--";
        while (comment.size() < size) {
            for (int i = 0; i < 60; ++i)
                comment += letter;
            comment += "\n";
        }
        return comment + "-->\n";
    };
    const std::string latin1E = "\xE9";
    const std::string utf8E = "\xC3\xA9";
    const std::string kana = "\x83\x4A" "\x83\x69"; // two katakana in Shift_JIS

    // Rows of three kinds: taken by libxml2 (each instance valid or not),
    // refused at a fault, and taken by libxml2 alone.
    using Instances = std::vector<std::pair<std::string, bool>>;
    auto taken = [](std::string what, std::string text, Instances instances = {{"<r><c>x</c></r>", true}}) {
        DoctypeSubsetRow row;
        row.what = std::move(what);
        row.text = std::move(text);
        row.instances = std::move(instances);
        return row;
    };
    auto faulty = [&](std::string what, std::string text, std::string fault) {
        DoctypeSubsetRow row = taken(std::move(what), std::move(text));
        row.fault = std::move(fault);
        return row;
    };
    auto refused = [&](std::string what, std::string text, std::string fault, std::string refusedAs,
                       Instances instances) {
        DoctypeSubsetRow row = taken(std::move(what), std::move(text), std::move(instances));
        row.fault = std::move(fault);
        row.refusedAs = std::move(refusedAs);
        return row;
    };
    // Refused by both, the program in its own words, libxml2 in its own.
    auto refusedByBoth = [&](std::string what, std::string text, std::string fault, std::string refusedAs) {
        DoctypeSubsetRow row = refused(std::move(what), std::move(text), std::move(fault), std::move(refusedAs),
                                       {{"<r><c>x</c></r>", true}});
        row.alone = Libxml2Alone::Refuses;
        return row;
    };
    // A default of an attribute of a schema element, at the first element
    // of that name without it (fault), refused before libxml2 compiles it.
    auto defaulted = [&](std::string what, std::string text, std::string fault, const std::string& attribute,
                         const std::string& element) {
        DoctypeSubsetRow row = refused(std::move(what), std::move(text), std::move(fault),
                                       DefaultRefusedAs(attribute, element), {{"<r><c>x</c></r>", true}});
        row.alone = Libxml2Alone::NotRun;
        return row;
    };
    auto inUtf16 = [](DoctypeSubsetRow row) {
        row.utf16 = true;
        return row;
    };
    auto withTail = [](DoctypeSubsetRow row, std::string tail) {
        row.tail = std::move(tail);
        return row;
    };
    auto inWindow = [](DoctypeSubsetRow row) {
        row.window = true;
        return row;
    };
    const Instances normalizedAB = {{"<r><c>a b</c></r>", true}, {"<r><c>  a   b  </c></r>", false}};

    std::vector<DoctypeSubsetRow> rows;
    rows.push_back(inWindow(taken("an ATTLIST defaulting xmlns:xs (#FIXED) over xs:schema with none of its own",
                                  "<!DOCTYPE xs:schema [\n" + defaultsXs + "]>\n<xs:schema@TNS@>\n" + r + end)));
    rows.push_back(faulty("the default namespace defaulted, a type that does not resolve",
                          "<!DOCTYPE schema [<!ATTLIST schema xmlns CDATA '" + xsNamespace +
                              "'>]>\n<schema@TNS@>\n<element name='r'><complexType><sequence>\n"
                              "<element name='c' type='string' minOccurs='0'/>\n"
                              "</sequence></complexType></element>\n\n<element name='a' type='strin'/>\n</schema>\n",
                          "'strin'"));
    rows.push_back(inWindow(taken("a fixed value of NMTOKENS, normalized",
                                  "<!DOCTYPE xs:schema [\n" + nmtokens + "]>\n<xs:schema" + declaresXs + "@TNS@>\n" +
                                      fixedSpaced + end,
                                  normalizedAB)));
    rows.push_back(taken("a fixed value declared an ID, normalized",
                         "<!DOCTYPE xs:schema [\n<!ATTLIST xs:element fixed ID #IMPLIED>\n]>\n<xs:schema" +
                             declaresXs + "@TNS@>\n" + rWith("", " fixed=' k '") + end,
                         {{"<r><c>k</c></r>", true}, {"<r><c> k </c></r>", false}}));
    rows.push_back(inWindow(faulty("an id declared an ID, one value twice",
                                   "<!DOCTYPE xs:schema [\n<!ATTLIST xs:element id ID #IMPLIED>\n]>\n<xs:schema" +
                                       declaresXs + "@TNS@>\n" + rWith(" id=' e1 '", "") +
                                       "\n<xs:element name='s' type='xs:string' id='e1'/>\n" + end,
                                   "id='e1'")));
    rows.push_back(taken("an enumeration's values of an enumerated type, normalized",
                         "<!DOCTYPE xs:schema [\n<!ATTLIST xs:enumeration value (a|b) #REQUIRED>\n]>\n<xs:schema" +
                             declaresXs + "@TNS@>\n<xs:element name='r'><xs:complexType><xs:sequence>\n"
                             "<xs:element name='c'><xs:simpleType><xs:restriction base='xs:string'>\n"
                             "<xs:enumeration value=' a '/><xs:enumeration value='  b'/>\n"
                             "</xs:restriction></xs:simpleType></xs:element>\n"
                             "</xs:sequence></xs:complexType></xs:element>\n" + end,
                         {{"<r><c>a</c></r>", true}, {"<r><c> a </c></r>", false}, {"<r><c>b</c></r>", true}}));
    // Defaults libxml2 would apply to one attribute and not to another:
    // refused, whichever it is.
    rows.push_back(inWindow(defaulted("a CDATA default of xs:element's fixed",
                                      "<!DOCTYPE xs:schema [\n<!ATTLIST xs:element fixed CDATA 'z'>\n]>\n<xs:schema" +
                                          declaresXs + "@TNS@>\n" + r + end,
                                      "<xs:element name='r'", "fixed", "xs:element")));
    // Its schema element writes no targetNamespace in any layout.
    rows.push_back(defaulted("a CDATA default of xs:schema's targetNamespace",
                             "<!DOCTYPE xs:schema [\n<!ATTLIST xs:schema targetNamespace CDATA 'urn:z'>\n"
                             "]>\n<xs:schema" + declaresXs + ">\n" + r + end,
                             "<xs:schema", "targetNamespace", "xs:schema"));
    rows.push_back(faulty("a subset with comments, PIs and ']>' inside literals",
                          "<!DOCTYPE xs:schema [\n<!-- the subset does not end at ]> in a comment -->\n"
                          "<?note nor at ]> in a PI?>\n<!ATTLIST xs:schema\n    xmlns:xs CDATA #FIXED '" +
                              xsNamespace + "'\n    note (a|b) #IMPLIED>\n<!ATTLIST my:note text CDATA \"nor at ]> in a literal\">\n"
                              "<!ENTITY e \"]> and\n    a line end\">\n<!ELEMENT xs:schema ANY>\n"
                              "<!NOTATION gif SYSTEM 'image/gif]>'>\n]>\n<xs:schema@TNS@>\n" + r + unresolved + end,
                          "'xs:strin'"));
    rows.push_back(faulty("a DOCTYPE inside a comment before the real one",
                          "<?xml version='1.0'?>\n<!-- an older copy: <!DOCTYPE xs:schema [ <!ENTITY n 'a'> ]> -->\n"
                          "<!DOCTYPE xs:schema [\n" + defaultsXs + "<!ENTITY n 'b'>\n]>\n<xs:schema@TNS@>\n" + r +
                              unresolved + end,
                          "'xs:strin'"));
    rows.push_back(faulty("CR line ends", lineEndsAs(byHand("<?xml version='1.0'?>\n", "x"), "\r"), "'xs:strin'"));
    rows.push_back(faulty("CR LF line ends", lineEndsAs(byHand("<?xml version='1.0'?>\n", "x"), "\r\n"), "'xs:strin'"));
    rows.push_back(faulty("a UTF-8 byte-order mark",
                          byHand("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\n", "caf" + utf8E), "'xs:strin'"));
    rows.push_back(faulty("ISO-8859-1, a 4000-byte comment before the DOCTYPE",
                          byHand("<?xml version='1.0' encoding='ISO-8859-1'?>\n" + longComment(4000, latin1E),
                                 "caf" + latin1E),
                          "'xs:strin'"));
    rows.push_back(inWindow(faulty("ISO-8859-1, a 40000-byte comment before the DOCTYPE",
                                   byHand("<?xml version='1.0' encoding='ISO-8859-1'?>\n" +
                                              longComment(40000, latin1E),
                                          "caf" + latin1E),
                                   "'xs:strin'")));
    rows.push_back(faulty("UTF-8, a 1000-byte comment before the DOCTYPE, an accented letter after",
                          byHand("<?xml version='1.0' encoding='UTF-8'?>\n" + longComment(1000, "x"), "caf" + utf8E),
                          "'xs:strin'"));
    rows.push_back(inUtf16(faulty(
        "UTF-16LE with a byte-order mark",
        byHand("<?xml version='1.0' encoding='UTF-16'?>\n<!-- caf" + utf8E + " -->\n", "caf" + utf8E), "'xs:strin'")));
    rows.push_back(inUtf16(taken("UTF-16LE with a byte-order mark, a fixed value of NMTOKENS",
                                 "<?xml version='1.0' encoding='UTF-16'?>\n<!DOCTYPE xs:schema [\n" + nmtokens +
                                     defaultsXs + "]>\n<xs:schema@TNS@>\n" + fixedSpaced + end,
                                 normalizedAB)));
    rows.push_back(faulty("Shift_JIS, a kana in a comment",
                          byHand("<?xml version='1.0' encoding='Shift_JIS'?>\n<!-- " + kana + " -->\n", kana),
                          "'xs:strin'"));
    rows.push_back(taken("entities and an external identifier declared but unused, an ATTLIST kept",
                         "<!DOCTYPE xs:schema PUBLIC '-//Example//Schema//EN'\n    'absent.dtd' [\n"
                         "<!ENTITY n 'b'>\n<!ENTITY % p 'x'>\n<!ENTITY file SYSTEM 'absent.txt'>\n" + defaultsXs +
                             "]>\n<xs:schema@TNS@>\n" + r + end));
    rows.push_back(taken("entities declared but unused, no ATTLIST",
                         "<!DOCTYPE xs:schema [\n<!ENTITY n 'b'>\n<!ENTITY % p 'x'>\n]>\n<xs:schema" + declaresXs +
                             "@TNS@>\n" + r + end));
    rows.push_back(refused("a general entity used",
                           "<!DOCTYPE xs:schema [\n" + defaultsXs +
                               "<!ENTITY n 'c'>\n]>\n<xs:schema@TNS@>\n<xs:element name='r'><xs:complexType><xs:sequence>\n"
                               "<xs:element name='&n;' type='xs:string' minOccurs='0'/>\n"
                               "</xs:sequence></xs:complexType></xs:element>\n" + end,
                           "&n;", "Entity 'n' not defined", {{"<r><c>x</c></r>", true}}));
    rows.push_back(inWindow(refused("a parameter entity used in the subset",
                                    "<!DOCTYPE xs:schema [\n<!ENTITY % p '" + nmtokens.substr(0, nmtokens.size() - 1) +
                                        "'>\n\n%p;\n]>\n<xs:schema" + declaresXs + "@TNS@>\n" + fixedSpaced + end,
                                    "%p;", "PEReference: %p; not found", normalizedAB)));
    // The entity stands in a default of the subset itself, where the
    // program hands libxml2 no declaration of it.
    rows.push_back(inWindow(refused("an entity used in a default of xmlns:xs",
                                    "<!DOCTYPE xs:schema [\n<!-- the prefix through an entity -->\n"
                                    "<!ENTITY t '" + xsNamespace + "'>\n<!ATTLIST xs:schema xmlns:xs CDATA '&t;'>\n"
                                    "]>\n<xs:schema@TNS@>\n" + r + end,
                                    "'&t;'", "Entity 't' not defined", {{"<r><c>x</c></r>", true}})));
    // Bytes the encoding does not decode after the root element: libxml2
    // takes the document as read up to them and tells the fault some lines
    // down.
    const std::string typedAndUnresolved = "<!DOCTYPE xs:schema [\n" + nmtokens + "]>\n<xs:schema" + declaresXs +
                                           "@TNS@>\n" + fixedSpaced + unresolved + end;
    rows.push_back(inWindow(faulty("windows-1252, a byte that does not decode after the root",
                                   "<?xml version='1.0' encoding='windows-1252'?>\n<!-- caf" + latin1E + " \x80 -->\n" +
                                       typedAndUnresolved + "\x81\n",
                                   "'xs:strin'")));
    rows.push_back(inWindow(withTail(
        inUtf16(faulty("UTF-16LE with a byte-order mark, one odd byte at the end",
                       "<?xml version='1.0' encoding='UTF-16'?>\n<!-- caf" + utf8E + " -->\n" + typedAndUnresolved,
                       "'xs:strin'")),
        "A")));
    rows.push_back(faulty("Shift_JIS, bytes that do not decode after the root",
                          "<?xml version='1.0' encoding='Shift_JIS'?>\n<!-- " + kana + " -->\n" + typedAndUnresolved +
                              "\x81\x20\n",
                          "'xs:strin'"));
    // A byte that does not decode within the document: libxml2 tells the
    // comment it cut short, the program the byte.
    rows.push_back(inWindow(refusedByBoth("windows-1252, a byte that does not decode in a comment",
                                          "<?xml version='1.0' encoding='windows-1252'?>\n<!-- \x81 -->\n<xs:schema" +
                                              declaresXs + "@TNS@>\n" + r + end,
                                          "<!-- \x81",
                                          "input conversion failed due to input error, bytes 0x81 0x20 0x2D 0x2D")));
    return rows;
}

// Lays every row out under root, as the schema and as a part, each in a
// folder of its own with an instance file per instance of the row, each
// naming m.xsd; "@ELSEWHERE@" in a row as elsewhere.
inline DoctypeSubsetTable LayDoctypeSchemas(const std::filesystem::path& root, std::vector<DoctypeSubsetRow> rows,
                                            const std::string& elsewhere = "http://127.0.0.1:9")
{
    namespace fs = std::filesystem;
    const std::string xs = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n";
    struct Layout {
        const char* what;
        std::string reference; // in m.xsd, naming b.xsd; empty: the row is m.xsd
        std::string targetNamespace;
    };
    const Layout layouts[] = {
        {"as the schema", "", ""},
        {"as an included part", "<xs:include schemaLocation='b.xsd'/>\n", ""},
        {"as an imported part", "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>\n", " targetNamespace='urn:b'"},
        {"as a redefined part", "<xs:redefine schemaLocation='b.xsd'/>\n", ""},
    };
    auto write = [](const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    };
    DoctypeSubsetTable table;
    table.rows = std::move(rows);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const DoctypeSubsetRow& row = table.rows[i];
        for (const Layout& layout : layouts) {
            DoctypeSubsetCase c;
            c.what = row.what + ", " + layout.what;
            c.row = i;
            c.folder = root / ("row" + std::to_string(i) + "-" + std::to_string(&layout - layouts));
            c.inPart = !layout.reference.empty();
            std::string text = row.text;
            if (const std::size_t at = text.find("@TNS@"); at != std::string::npos)
                text.replace(at, 5, layout.targetNamespace);
            for (std::size_t at; (at = text.find("@ELSEWHERE@")) != std::string::npos;)
                text.replace(at, 11, elsewhere);
            if (!row.fault.empty()) {
                const std::string before = text.substr(0, text.find(row.fault));
                c.line = 1 + static_cast<long>(std::count(before.begin(), before.end(), '\n'));
                c.lineEnds = 1;
                for (std::size_t k = 0; k < before.size(); ++k)
                    c.lineEnds += before[k] == '\n' ? (k > 0 && before[k - 1] == '\r' ? 0 : 1) : before[k] == '\r';
            }
            const std::string bytes = (row.utf16 ? Utf16LeWithMark(text) : text) + row.tail;
            if (c.inPart) {
                write(c.folder / "m.xsd", xs + layout.reference + "</xs:schema>\n");
                write(c.folder / "b.xsd", bytes);
            } else {
                write(c.folder / "m.xsd", bytes);
            }
            // r of an imported part is in its namespace, c in none.
            const std::string root = layout.targetNamespace.empty() ? "r" : "b:r";
            const std::string declared =
                root + (layout.targetNamespace.empty() ? "" : " xmlns:b='urn:b'") +
                " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='m.xsd'";
            for (const auto& [element, valid] : row.instances) {
                std::string instance = element;
                instance.replace(1, 1, declared);
                if (const std::size_t close = instance.rfind("</r>"); close != std::string::npos)
                    instance.replace(close, 4, "</" + root + ">");
                c.instances.push_back("f" + std::to_string(c.instances.size()) + ".xml");
                write(c.folder / c.instances.back(), instance + "\n");
            }
            table.cases.push_back(std::move(c));
        }
    }
    return table;
}

inline DoctypeSubsetTable LayDoctypeSubsetSchemas(const std::filesystem::path& root)
{
    return LayDoctypeSchemas(root, DoctypeSubsetRows());
}

// libxml2's first error of a compile that tells where it stands: the
// reports of bytes its encoding does not decode, told at no place before
// what the document's reading makes of them, are passed over.
inline void KeepFirstPlacedSchemaError(void* context, xmlErrorPtr error)
{
    if (error && (error->domain == XML_FROM_I18N || (error->domain == XML_FROM_IO && error->code == XML_IO_ENCODER)))
        return;
    KeepFirstSchemaError(context, error);
}

// libxml2's own reading of a case's files as written.
struct Libxml2AsWritten {
    bool taken = false;           // it compiled m.xsd
    Libxml2SchemaError first;     // the first error of that compile
    std::vector<bool> valid;      // each instance, once the schema is taken
};

// Compiles m.xsd (xmlSchemaNewParserCtxt of its name) and validates each
// instance file against it, with libxml2 alone, from the case's folder,
// without the network.
inline Libxml2AsWritten Libxml2ReadsAsWritten(const DoctypeSubsetCase& c)
{
    const Libxml2OwnReading reading(c.folder);
    Libxml2AsWritten judged;
    xmlSetStructuredErrorFunc(&judged.first, &KeepFirstPlacedSchemaError);
    xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt("m.xsd");
    xmlSchema* compiled = parser ? xmlSchemaParse(parser) : nullptr;
    // What the validation tells is its verdict alone.
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    judged.taken = compiled != nullptr;
    for (const std::string& instance : c.instances) {
        xmlSchemaValidCtxt* check = compiled ? xmlSchemaNewValidCtxt(compiled) : nullptr;
        judged.valid.push_back(check && xmlSchemaValidateFile(check, instance.c_str(), 0) == 0);
        xmlSchemaFreeValidCtxt(check);
    }
    xmlSchemaFree(compiled);
    xmlSchemaFreeParserCtxt(parser);
    return judged;
}

// A fault as the program tells it: libxml2's message, at its line, in the
// part (file, not m.xsd) named by its path where it lies in the part.
inline std::string ToldAsTheProgramTellsIt(const std::string& message, long line, const std::string& file,
                                           const DoctypeSubsetCase& c)
{
    return message + " (line " + std::to_string(line) +
           (file == "m.xsd" ? ")" : " of \"" + (c.folder / file).string() + "\")");
}

} // namespace testsupport
