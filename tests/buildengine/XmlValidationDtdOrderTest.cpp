// The check against a DTD reads the file as a stream, yet its first error
// is the one libxml2's whole-file check (its validating parse that builds
// the whole document) tells first: at the same line, in the same words,
// whatever the file holds and wherever the reads of it fall. That check is
// the judge here: each document of the table, shifted by a comment of every
// length around the parser's input pieces, is checked both ways.

#include "buildengine/XmlValidation.h"
#include "WholeFileDtdCheck.h"

#include "support/TempDir.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tarnwick;
using namespace wholefile;

namespace {

// One table entry: the pieces WithShift joins into a file, plus a label for the traces. Every
// entry gets an XML declaration and a DOCTYPE naming root. The internal subset is bracketed only
// when dtd is non-empty, and a SYSTEM identifier is written only when external is non-empty.
struct Document {
    // root defaults to "root", and external and declared default to empty. Most entries therefore
    // give only a label, an internal subset and a body; the export and standalone entries pass all
    // six arguments.
    Document(const char* what_, std::string dtd_, std::string body_, const char* root_ = "root",
             std::string external_ = {}, const char* declared_ = "")
        : what(what_), dtd(std::move(dtd_)), body(std::move(body_)), root(root_), external(std::move(external_)),
          declared(declared_)
    {
    }
    // Only labels the scoped trace of failures; nothing reads it to build the file.
    const char* what;
    std::string dtd;      // the internal subset
    std::string body;     // from the root element on
    // Written after DOCTYPE as the declared root name. It need not match the body's first element,
    // as the entry whose body opens with other shows.
    const char* root;
    std::string external; // the external subset, when there is one
    const char* declared; // the XML declaration's attributes after its version
};

// Builds count invoice elements numbered from 1 in their no attribute, one per line, each wrapping
// the given content. Invoices(2, "x") gives <invoice no="1">x</invoice> and <invoice
// no="2">x</invoice>, each followed by a newline. A count of zero or less gives an empty string.
std::string Invoices(int count, const std::string& line)
{
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += "<invoice no=\"" + std::to_string(i) + "\">" + line + "</invoice>\n";
    return out;
}

// Each invoice must hold customer, date, any number of items and total, in that order. The table's
// invoice faults (a missing total, swapped customer and date, stray text, an undeclared note) each
// break this model at one place.
const std::string kInvoiceDtd = "<!ELEMENT invoices (invoice*)>\n"
                                "<!ELEMENT invoice (customer, date, item*, total)>\n"
                                "<!ATTLIST invoice no CDATA #IMPLIED>\n"
                                "<!ELEMENT customer (#PCDATA)>\n"
                                "<!ELEMENT date (#PCDATA)>\n"
                                "<!ELEMENT item (#PCDATA)>\n"
                                "<!ELEMENT total (#PCDATA)>\n";
// Content that satisfies the invoice model: customer, date, one item, total. Entries pad the
// record under test with invoices built from it, so only that record is invalid.
const std::string kGood = "<customer>C</customer><date>D</date><item>1</item><total>9</total>";

// An export's records, four lines each; the one numbered again, if any,
// takes the first's number.
std::string ExportRecords(int count, int again)
{
    std::string out = "<Invoices>\n";
    for (int i = 1; i <= count; ++i)
        out += "<Invoice no=\"N" + std::to_string(i == again ? 1 : i) +
               "\">\n<Customer>C</Customer>\n<Total>9</Total>\n</Invoice>\n";
    return out + "</Invoices>\n";
}

// no is an ID and required, so every Invoice needs a distinct value. A repeated one is a validity
// error at the record that repeats it.
const std::string kExportDtd = "<!ELEMENT Invoices (Invoice*)>\n"
                               "<!ELEMENT Invoice (Customer, Total)>\n"
                               "<!ATTLIST Invoice no ID #REQUIRED>\n"
                               "<!ELEMENT Customer (#PCDATA)>\n"
                               "<!ELEMENT Total (#PCDATA)>\n";
// An attribute of each kind on one element.
const std::string kIdDtd = "<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n"
                           "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED all IDREFS #IMPLIED>\n";

// One attribute name of two kinds: IDREF on a, IDREFS on d.
const std::string kIdrefAndIdrefs = "<!ELEMENT root (a|d)*>\n<!ELEMENT a EMPTY>\n<!ELEMENT d EMPTY>\n"
                                    "<!ATTLIST a to IDREF #IMPLIED>\n<!ATTLIST d to IDREFS #IMPLIED>\n";

// w3 expands to nothing through 81 references: more than libxml2 lets a
// value's references expand to, for what they give.
const std::string kEmptyMany = "<!ENTITY n \"\">\n<!ENTITY w0 \"&n;&n;&n;\">\n<!ENTITY w1 \"&w0;&w0;&w0;\">\n"
                               "<!ENTITY w2 \"&w1;&w1;&w1;\">\n<!ENTITY w3 \"&w2;&w2;&w2;\">\n";

// prefix + number + suffix for each number from 1 to count.
std::string Numbered(const std::string& prefix, const std::string& suffix, int count)
{
    // Numbered("<a id=\"n", "\"/>\n", 3000) gives 3000 empty a elements with distinct IDs n1
    // through n3000, which leaves the later n17 as the only repeat. A count of zero gives an empty
    // string.
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += prefix + std::to_string(i) + suffix;
    return out;
}

// Text placed right after version="1.0" in the XML declaration, giving the encoding and declaring
// the file not standalone.
constexpr char kExportLike[] = " encoding=\"UTF-8\" standalone=\"no\"";
// Declares the file standalone. Declarations in the external subset that the document relies on,
// such as attribute defaults or blanks in element content, then make the file invalid under the
// standalone rule.
constexpr char kStandalone[] = " standalone=\"yes\"";

std::vector<Document> Documents()
{
    // Twenty-five valid invoices, used as padding on both sides of most faulty records. The fault
    // then sits well inside the root rather than at its edges.
    const std::string many = Invoices(25, kGood);
    // Entries that omit the root argument take the constructor's default, so their body opens with
    // root unless the entry tests a mismatch.
    std::vector<Document> docs = {
        {"an undeclared element under a large parent", kInvoiceDtd,
         "<invoices>\n" + Invoices(1000, kGood) + "<note><customer>x</customer></note>\n" + Invoices(1000, kGood) +
             "</invoices>\n",
         "invoices"},
        {"an undeclared element of several lines", kInvoiceDtd,
         "<invoices>\n" + many + "<note>\n  <customer>x</customer>\n</note>\n" + many + "</invoices>\n", "invoices"},
        {"a missing last child", kInvoiceDtd,
         "<invoices>\n" + many + "<invoice>\n<customer>C</customer>\n<date>D</date>\n<item>1</item>\n</invoice>\n" +
             many + "</invoices>\n",
         "invoices"},
        {"children out of order", kInvoiceDtd,
         "<invoices>\n" + many + "<invoice><date>D</date><customer>C</customer><total>9</total></invoice>\n" + many +
             "</invoices>\n",
         "invoices"},
        {"text where only elements may be", kInvoiceDtd,
         "<invoices>\n" + many + "<invoice>" + kGood + " late text </invoice>\n" + many + "</invoices>\n",
         "invoices"},
        {"a blank CDATA section where only elements may be", kInvoiceDtd,
         "<invoices>\n" + many + "<invoice>" + kGood + "<![CDATA[ ]]></invoice>\n" + many + "</invoices>\n",
         "invoices"},
        {"an empty invoice, self-closed", kInvoiceDtd, "<invoices>\n" + many + "<invoice/>\n" + many + "</invoices>\n",
         "invoices"},
        {"split tags and a missing child", kInvoiceDtd,
         "<invoices>\n" + many + "<invoice\n no=\"7\"\n><customer\n>C</customer\n><date>D</date\n></invoice\n>\n" +
             many + "</invoices>\n",
         "invoices"},
        {"CR LF line ends", kInvoiceDtd,
         "<invoices>\r\n" + Repeat("<invoice>\r\n" + kGood + "\r\n</invoice>\r\n", 30) +
             "<invoice>\r\n<customer>C</customer>\r\n<total>1</total>\r\n</invoice>\r\n</invoices>\r\n",
         "invoices"},
        {"comments, instructions and CDATA between children", kInvoiceDtd + "<!ELEMENT memo (#PCDATA)>\n",
         "<invoices>\n" + many +
             "<invoice><!-- c --><customer>C</customer><?pi x?><date>D</date>\n<!-- c -->\n<item><![CDATA[x]]></item>"
             "<item>2</item><?pi?></invoice>\n" +
             many + "</invoices>\n",
         "invoices"},
        {"an element declared EMPTY with a comment", "<!ELEMENT root (br*)>\n<!ELEMENT br EMPTY>\n",
         "<root>\n" + Repeat("<br/>\n", 50) + "<br><!-- x --></br>\n" + Repeat("<br/>\n", 50) + "</root>\n"},
        {"an element declared EMPTY with text", "<!ELEMENT root (br*)>\n<!ELEMENT br EMPTY>\n",
         "<root>\n" + Repeat("<br/>\n", 50) + "<br> </br>\n</root>\n"},
        {"text only, holding an element", "<!ELEMENT root (p*)>\n<!ELEMENT p (#PCDATA)>\n<!ELEMENT b (#PCDATA)>\n",
         "<root>\n" + Repeat("<p>x</p>\n", 50) + "<p>x<b>y</b></p>\n" + Repeat("<p>x</p>\n", 50) + "</root>\n"},
        {"mixed content with a child it does not name",
         "<!ELEMENT root (p*)>\n<!ELEMENT p (#PCDATA|b)*>\n<!ELEMENT b (#PCDATA)>\n<!ELEMENT i (#PCDATA)>\n",
         "<root>\n" + Repeat("<p>x<b>y</b></p>\n", 50) + "<p>x<i>y</i><b>z</b></p>\n</root>\n"},
        {"an attribute value", kInvoiceDtd + "<!ATTLIST item code NMTOKEN #IMPLIED>\n",
         "<invoices>\n" + many +
             "<invoice><date>D</date><customer>C</customer><item code=\"a b\">1</item><total>9</total></invoice>\n" +
             many + "</invoices>\n",
         "invoices"},
        {"an undeclared attribute after a misplaced child", kInvoiceDtd,
         "<invoices>\n" + many +
             "<invoice><date>D</date><customer>C</customer><item\n rush=\"yes\">1</item><total>9</total></invoice>\n" +
             many + "</invoices>\n",
         "invoices"},
        {"a missing required attribute", kInvoiceDtd + "<!ATTLIST item code CDATA #REQUIRED>\n",
         "<invoices>\n" + Invoices(30, "<customer>C</customer><date>D</date><item code=\"1\">1</item><total>9</total>") +
             "<invoice><customer>C</customer><date>D</date>\n<item>1</item><total>9</total></invoice>\n</invoices>\n",
         "invoices"},
        {"a fixed attribute", kInvoiceDtd + "<!ATTLIST total currency CDATA #FIXED \"EUR\">\n",
         "<invoices>\n" + many + "<invoice><customer>C</customer><date>D</date><total currency=\"USD\">9</total>" +
             "</invoice>\n" + many + "</invoices>\n",
         "invoices"},
        {"an ID given twice", "<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n<!ATTLIST a id ID #IMPLIED>\n",
         "<root>\n" + Repeat("<a/>\n", 40) + "<a id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"x\"/>\n</root>\n"},
        {"an IDREF naming no ID",
         "<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n",
         "<root>\n" + Repeat("<a/>\n", 8) + "<a id=\"a\" to=\"a\"/>\n<a\n to=\"b\"/>\n" + Repeat("<a/>\n", 40) +
             "<a to=\"b\"/>\n</root>\n"},
        {"an IDREFS naming no ID",
         "<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n<!ATTLIST a id ID #IMPLIED to IDREFS #IMPLIED>\n",
         "<root>\n" + Repeat("<a/>\n", 8) + "<a id=\"a\" to=\"a\"/>\n<a to=\"a c\"/>\n" + Repeat("<a/>\n", 40) +
             "</root>\n"},
        // IDs and references kept by the check itself, looked up across the file.
        {"an ID taken again where a later attribute of its tag is undeclared", kIdDtd,
         "<root>\n<a id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"x\" rush=\"1\"/>\n</root>\n"},
        {"an undeclared attribute before an ID taken again in its tag", kIdDtd,
         "<root>\n<a id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "<a rush=\"1\" id=\"x\"/>\n</root>\n"},
        {"an ID taken again with blanks about it", kIdDtd,
         "<root>\n<a id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"  x \"/>\n</root>\n"},
        {"an ID written with a reference taken again", kIdDtd + "<!ENTITY e \"x\">\n",
         "<root>\n<a id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"&e;\"/>\n</root>\n"},
        {"an ID written with a reference taken again before a later attribute's fault",
         kIdDtd + "<!ATTLIST a kind (y|z) #IMPLIED>\n<!ENTITY e \"x\">\n",
         "<root>\n<a id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"&e;\" kind=\"q\"/>\n</root>\n"},
        {"an ID taken again by an entity's text", kIdDtd + "<!ENTITY e \"<a id='x'/>\">\n",
         "<root>\n<a id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n" + Repeat("<a/>\n", 40) + "</root>\n"},
        {"an ID of an entity's text taken again within it", kIdDtd + "<!ENTITY e \"<a id='x'/><a id='x'/>\">\n",
         "<root>\n" + Repeat("<a/>\n", 40) + "&e;\n</root>\n"},
        {"an entity's text with an ID read twice, then an ID taken again", kIdDtd + "<!ENTITY e \"<a id='x'/>\">\n",
         "<root>\n&e;\n" + Repeat("<a/>\n", 40) + "&e;\n" + Repeat("<a/>\n", 40) + "<a id=\"y\"/><a id=\"y\"/>\n</root>\n"},
        {"an ID taken again far from the first", kIdDtd,
         "<root>\n" + Numbered("<a id=\"n", "\"/>\n", 3000) + "<a id=\"n17\"/>\n</root>\n"},
        {"references to IDs that come later", kIdDtd,
         "<root>\n<a to=\"z\" all=\"y  z\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"y\"/><a id=\"z\" to=\"y\"/>\n"
         "</root>\n"},
        {"an IDREFS naming no ID after references to IDs that come later", kIdDtd,
         "<root>\n<a to=\"z\" all=\"y z\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"y\"/><a all=\"y q\"/>\n" +
             Repeat("<a/>\n", 40) + "<a id=\"z\"/>\n</root>\n"},
        {"an ID of an entity's text taken again", kIdDtd + "<!ENTITY e \"<a id='x'/>\">\n",
         "<root>\n&e;\n" + Repeat("<a/>\n", 40) + "<a id=\"x\"/>\n</root>\n"},
        {"an IDREF of an entity's text naming an ID, last in the file", kIdDtd + "<!ENTITY e \"<a to='x'/>\">\n",
         "<root>\n<a id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n&e;\n</root>\n"},
        {"an ID of an entity's text, last in the file, taken again", kIdDtd + "<!ENTITY e \"<a id='x'/>\">\n",
         "<root>\n" + Repeat("<a/>\n", 40) + "&e;\n&e;\n</root>\n"},
        {"an IDREF of an entity's text naming no ID", kIdDtd + "<!ENTITY e \"<a to='none'/>\">\n",
         "<root>\n<a id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n</root>\n"},
        {"an xml:id taken again far from the first",
         "<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n<!ATTLIST a xml:id ID #IMPLIED>\n",
         "<root>\n<a xml:id=\"x\"/>\n" + Repeat("<a/>\n", 40) + "<a xml:id=\"x\"/>\n</root>\n"},
        // Elements of entities' texts: libxml2 keeps their IDs and references
        // on its own terms, and reads their values as written.
        {"an IDREF of an entity's text naming no ID, read before the file's end", kIdDtd + "<!ENTITY e \"<a to='z'/>\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n" + Repeat("<a/>\n", 40) + "<a id=\"m\"/>\n</root>\n"},
        {"an IDREFS of an entity's text naming no ID, read before the file's end",
         kIdDtd + "<!ENTITY e \"<a all='k z'/>\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n" + Repeat("<a/>\n", 40) + "<a id=\"m\"/>\n</root>\n"},
        {"an ID taken again between two entities' texts",
         kIdDtd + "<!ENTITY e \"<a id='k'/>\">\n<!ENTITY f \"<a id='k'/>\">\n",
         "<root>\n" + Repeat("<a/>\n", 40) + "&e;\n&f;\n" + Repeat("<a/>\n", 40) + "</root>\n"},
        {"an IDREFS of an entity's text read last naming a known ID and an unknown one",
         kIdDtd + "<!ENTITY e \"<a all='k z'/>\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n</root>\n"},
        {"an IDREF of an entity's element written with a reference of many references",
         kIdDtd + "<!ENTITY u \"k\">\n<!ENTITY v \"" + Repeat("&u;", 30) + "\">\n<!ENTITY e \"<a to='&v;'/>\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n" + Repeat("<a/>\n", 4) + "</root>\n"},
        // Values the check expands itself before libxml2 reads the tag: a
        // character reference of any number of digits, a value of any length.
        {"an ID taken again, written with a hexadecimal reference of ten digits, before a later fault of its tag",
         kIdDtd + "<!ENTITY e \"&#38;#x0000000041;\">\n",
         "<root>\n<a id=\"kA\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"k&e;\" bad=\"1\"/>\n</root>\n"},
        {"an ID taken again, written with a decimal reference of twelve digits, before a later fault of its tag",
         kIdDtd + "<!ENTITY e \"&#38;#000000000065;\">\n",
         "<root>\n<a id=\"kA\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"k&e;\" bad=\"1\"/>\n</root>\n"},
        {"an ID over 64 KB taken again before a later fault of its tag",
         kIdDtd + "<!ENTITY big \"" + std::string(70000, 'k') + "\">\n",
         "<root>\n<a id=\"&big;\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"&big;\" bad=\"1\"/>\n</root>\n"},
        {"an ID over 64 KB written with many references taken again before a later fault of its tag",
         kIdDtd + "<!ENTITY k \"" + std::string(1000, 'k') + "\">\n<!ENTITY big \"" + Repeat("&k;", 70) + "\">\n",
         "<root>\n<a id=\"&big;\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"&big;\" bad=\"1\"/>\n</root>\n"},
        {"an ID written with 20,000 references taken again before a later fault of its tag",
         kIdDtd + "<!ENTITY u \"k\">\n<!ENTITY big \"" + Repeat("&u;", 20000) + "\">\n",
         "<root>\n<a id=\"&big;\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"&big;\" bad=\"1\"/>\n</root>\n"},
        {"an ID written with entities of blanks taken again before a later fault of its tag",
         kIdDtd + "<!ENTITY s \"  \">\n<!ENTITY v \" k \">\n",
         "<root>\n<a id=\"&s;&v;&s;\" all=\"&v;&s;&v; \"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"k\" bad=\"1\"/>\n</root>\n"},
        {"an ID taken again in a tag whose other value expands past the check's own work",
         kIdDtd + "<!ENTITY s0 \"  k  \">\n<!ENTITY s1 \"&s0;&s0;&s0;&s0;&s0;\">\n<!ENTITY s2 \"&s1;&s1;&s1;&s1;&s1;\">\n"
                  "<!ENTITY s3 \"&s2;&s2;&s2;&s2;&s2;\">\n<!ENTITY s4 \"&s3;&s3;&s3;&s3;&s3;\">\n"
                  "<!ENTITY s5 \"&s4;&s4;&s4;&s4;&s4;\">\n<!ENTITY s6 \"&s5;&s5;&s5;&s5;&s5;\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "<a id=\"k\" all=\"&s6;&s6;\"/>\n</root>\n"},
        {"an ID taken again from an entity's text before a value that expands to nothing too often",
         kIdDtd + kEmptyMany + "<!ENTITY e \"<a id='k'/>\">\n",
         "<root>\n&e;\n" + Repeat("<a/>\n", 40) + "<a id=\"k\" to=\"k&w3;\"/>\n</root>\n"},
        {"an undeclared attribute before a value that expands to nothing too often", kIdDtd + kEmptyMany,
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "<a rush=\"1\" to=\"k&w3;\"/>\n</root>\n"},
        {"an enumeration fault before a value that expands to nothing too often",
         kIdDtd + "<!ATTLIST a kind (y|z) #IMPLIED>\n" + kEmptyMany,
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "<a kind=\"q\" to=\"k&w3;\"/>\n</root>\n"},
        {"an ID taken again between two entities' texts, the second with a later fault",
         "<!ELEMENT root (a|b)*>\n<!ELEMENT a EMPTY>\n<!ELEMENT b EMPTY>\n<!ATTLIST a id ID #IMPLIED>\n"
         "<!ATTLIST b id ID #IMPLIED to IDREF #IMPLIED>\n<!ENTITY e1 \"<a id='k'/>\">\n"
         "<!ENTITY e0 \"<b id='k' to=''></b>\">\n",
         "<root>\n" + Repeat("<a/>\n", 8) + "&e1;\n&e0;\n" + Repeat("<a/>\n", 8) + "</root>\n"},
        {"nested entities' texts with references in their values",
         kIdDtd + "<!ENTITY u \"k\">\n<!ENTITY vm \"" + Repeat("&u; ", 30) +
             "\">\n<!ENTITY e0 \"<a all='&vm;'/><a/>\">\n<!ENTITY e1 \"&e0;\">\n"
             "<!ENTITY e2 \"<a to='z'/>&e1;\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "&e2;\n" + Repeat("<a/>\n", 4) + "</root>\n"},
        {"an IDREFS of an entity's text naming no ID", kIdDtd + "<!ENTITY e \"<a all='q'/>\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n" + Repeat("<a/>\n", 4) + "</root>\n"},
        {"an IDREFS of an entity's text naming no ID, read last", kIdDtd + "<!ENTITY e \"<a all='q'/>\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n</root>\n"},
        {"an IDREFS of an entity's text naming no ID, with a default declared",
         kIdDtd + "<!ATTLIST a more IDREFS 'k'>\n<!ENTITY e \"<a more='q'/>\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n" + Repeat("<a/>\n", 4) + "</root>\n"},
        {"an IDREFS of an entity's text naming no ID, written with a character reference",
         kIdDtd + "<!ENTITY e \"<a all='&#38;#113;'/>\">\n",
         "<root>\n<a id=\"k\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n" + Repeat("<a/>\n", 4) + "</root>\n"},
        // One name no ID has, given by elements of an entity's text and by
        // the document's own tags: libxml2 keeps one list for it, in the
        // order read, and tells its first.
        {"an IDREF of an entity's text naming no ID, then the document's own tag naming it",
         kIdDtd + "<!ENTITY e \"<a to='z'/>\">\n",
         "<root>&e;\n" + Repeat("<a/>\n", 6) + "<a to=\"z\"/>\n" + Repeat("<a/>\n", 40) + "</root>\n"},
        {"an IDREFS of an entity's text naming two names no ID has, then the document's own tag naming them",
         kIdDtd + "<!ENTITY e \"<a all='z q'/>\">\n",
         "<root>\n<a id=\"k\"/>\n&e;\n" + Repeat("<a/>\n", 40) + "<a all=\"z q\"/>\n</root>\n"},
        {"an entity's text and the document's own tag naming no ID on one line, the text first",
         kIdDtd + "<!ENTITY e \"<a to='z'/>\">\n",
         "<root>\n" + Repeat("<a/>\n", 40) + "&e;<a to=\"z\"/>\n" + Repeat("<a/>\n", 4) + "</root>\n"},
        {"an entity's text and the document's own tag naming no ID on one line, the tag first",
         kIdDtd + "<!ENTITY e \"<a to='z'/>\">\n",
         "<root>\n" + Repeat("<a/>\n", 40) + "<a to=\"z\"/>&e;\n" + Repeat("<a/>\n", 4) + "</root>\n"},
        {"the document's own tag naming no ID, then an entity's text naming it",
         kIdDtd + "<!ENTITY e \"<a to='z'/>\">\n",
         "<root>\n<a to=\"z\"/>\n" + Repeat("<a/>\n", 40) + "&e;\n" + Repeat("<a/>\n", 4) + "</root>\n"},
        {"an entity's text within the document's own element naming no ID, as that element does",
         "<!ELEMENT root (a|b)*>\n<!ELEMENT a EMPTY>\n<!ELEMENT b ANY>\n<!ATTLIST a to IDREF #IMPLIED>\n"
         "<!ATTLIST b to IDREF #IMPLIED>\n<!ENTITY e \"<a to='z'/>\">\n",
         "<root>\n" + Repeat("<a/>\n", 40) + "<b to=\"z\">&e;</b>\n" + Repeat("<a/>\n", 4) + "</root>\n"},
        // One attribute name declared IDREF on one element and IDREFS on
        // another, both in one entity's text with one value no ID has.
        {"an IDREF, then an IDREFS of one name and value in an entity's text, naming no ID", kIdrefAndIdrefs +
         "<!ENTITY e \"<a to='z'/><d to='z'/>\">\n",
         "<root>\n<a/>\n&e;\n" + Repeat("<a/>\n", 40) + "</root>\n"},
        {"an IDREFS, then an IDREF of one name and value in an entity's text, naming no ID", kIdrefAndIdrefs +
         "<!ENTITY e \"<d to='z'/><a to='z'/>\">\n",
         "<root>\n<a/>\n&e;\n" + Repeat("<a/>\n", 40) + "</root>\n"},
        {"an IDREFS, then an IDREF of one name and value in an entity's text read last, naming no ID",
         kIdrefAndIdrefs + "<!ENTITY e \"<d to='z'/><a to='z'/>\">\n",
         "<root>\n" + Repeat("<a/>\n", 40) + "&e;\n</root>\n"},
        {"an IDREF naming no ID and a content error", 
         "<!ELEMENT root (a*, b)>\n<!ELEMENT a EMPTY>\n<!ELEMENT b EMPTY>\n<!ATTLIST a to IDREF #IMPLIED>\n",
         "<root>\n<a to=\"q\"/>\n" + Repeat("<a/>\n", 40) + "</root>\n"},
        {"an entity's elements before a fault", kInvoiceDtd + "<!ENTITY two \"<item>1</item><item>2</item>\">\n",
         "<invoices>\n" + Invoices(20, "<customer>C</customer><date>D</date>&two;<total>9</total>") +
             "<invoice><customer>C</customer><date>D</date>&two;</invoice>\n" + many + "</invoices>\n",
         "invoices"},
        {"an entity's elements out of place", kInvoiceDtd + "<!ENTITY two \"<item>1</item><item>2</item>\">\n",
         "<invoices>\n" + Invoices(20, "<customer>C</customer><date>D</date>&two;<total>9</total>") +
             "<invoice><customer>C</customer>&two;<date>D</date><total>9</total></invoice>\n" + many +
             "</invoices>\n",
         "invoices"},
        {"a fault within an entity's text", kInvoiceDtd + "<!ENTITY two \"<item>1<item>2</item></item>\">\n",
         "<invoices>\n" + many + "<invoice><customer>C</customer><date>D</date>&two;<total>9</total></invoice>\n" +
             "<invoice><customer>C</customer><date>D</date>&two;<total>9</total></invoice>\n</invoices>\n",
         "invoices"},
        {"a content model that is not deterministic",
         "<!ELEMENT invoices (invoice*)>\n<!ELEMENT invoice (customer, date, item, item, item?, item?)>\n"
         "<!ELEMENT customer (#PCDATA)>\n<!ELEMENT date (#PCDATA)>\n<!ELEMENT item (#PCDATA)>\n",
         "<invoices>\n<invoice>\n<customer>C</customer>\n<date>D</date>\n<item>1</item>\n<item>2</item>\n"
         "</invoice>\n</invoices>\n",
         "invoices"},
        {"namespaces",
         "<!ELEMENT x:root (x:item+)>\n<!ATTLIST x:root xmlns:x CDATA #FIXED \"urn:x\">\n"
         "<!ELEMENT x:item (x:name, x:price)>\n<!ELEMENT x:name (#PCDATA)>\n<!ELEMENT x:price (#PCDATA)>\n",
         "<x:root xmlns:x=\"urn:x\">\n" + Repeat("<x:item><x:name>n</x:name><x:price>1</x:price></x:item>\n", 40) +
             "<x:item><x:price>1</x:price></x:item>\n</x:root>\n",
         "x:root"},
        {"deep nesting", "<!ELEMENT root (d)>\n<!ELEMENT d (d | e)>\n<!ELEMENT e EMPTY>\n",
         "<root>\n" + Repeat("<d>\n", 60) + "<e/><e/>\n" + Repeat("</d>\n", 60) + "</root>\n"},
        {"a root of many children", "<!ELEMENT root (a*, b)>\n<!ELEMENT a (#PCDATA)>\n<!ELEMENT b EMPTY>\n",
         "<root>\n" + Repeat("<a>x</a>\n", 3000) + "</root>\n"},
        {"a root the DOCTYPE does not name", "<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n<!ELEMENT other (a*)>\n",
         "<other>\n<a/>\n<b/>\n</other>\n"},
        {"a content error, then a file cut short", kInvoiceDtd,
         "<invoices>\n" + many + "<invoice><customer>C</customer></invoice>\n<invoice><customer>C</customer>\n"},
        {"a file cut short inside a faulty element", kInvoiceDtd,
         "<invoices>\n" + many + "<invoice><date>D</date><customer>C</customer>\n"},
        {"an element named in an attribute list only",
         "<!ELEMENT root (a*)>\n<!ELEMENT a ANY>\n<!ATTLIST thing code CDATA #REQUIRED>\n",
         "<root>\n" + Repeat("<a/>\n", 30) + "<a><thing code=\"1\"><a/></thing></a>\n</root>\n"},
        {"a root lacking its last child and a required attribute",
         "<!ELEMENT root (a+, b)>\n<!ATTLIST root v CDATA #REQUIRED>\n<!ELEMENT a EMPTY>\n<!ELEMENT b EMPTY>\n",
         "<root>\n" + Repeat("<a/>\n", 30) + "</root>\n"},
        {"a valid root that must hold children",
         "<!ELEMENT root (a+, b)>\n<!ELEMENT a (c, d)>\n<!ELEMENT b EMPTY>\n<!ELEMENT c EMPTY>\n<!ELEMENT d EMPTY>\n",
         "<root>\n" + Repeat("<a><c/><d/></a>\n", 30) + "<b/>\n</root>\n"},
        {"a self-closed root lacking its children, then more", "<!ELEMENT root (a, b)>\n<!ELEMENT a EMPTY>\n"
         "<!ELEMENT b EMPTY>\n",
         "<root/>\n<a/>\n</root>\n"},
        {"a content error, then a broken tag close by", kInvoiceDtd,
         "<invoices>\n<invoice><customer>C</customer></invoice>\n<invoice <customer>\n</invoices>\n", "invoices"},
        {"a valid file", kInvoiceDtd, "<invoices>\n" + many + "</invoices>\n", "invoices"},
        {"a valid file with an external subset", "", "<invoices>\n" + many + "</invoices>\n", "invoices",
         kInvoiceDtd},
        {"blanks in a standalone file, declared outside", "<!ATTLIST invoice no CDATA #IMPLIED>\n",
         "<invoices>" + Invoices(20, kGood) + "<invoice>" + kGood + "</invoice><invoice>\n" + kGood +
             "</invoice>\n</invoices>\n",
         "invoices", kInvoiceDtd, kStandalone},
    };
    // Faults of the first records, which the read of the file's start (up
    // to the root's start tag) parses ahead into: each is the document's,
    // told where the whole-file check tells it, never as the DTD's nor
    // before an earlier fault.
    const std::string idDtd = "<!ELEMENT root (p*)>\n<!ELEMENT p (b)>\n<!ELEMENT b EMPTY>\n"
                              "<!ATTLIST p id ID #IMPLIED>\n";
    // Two p elements with the same ID value, each otherwise valid; the second is the duplicate.
    const std::string twice = "<p id=\"i\"><b/></p>\n<p id=\"i\"><b/></p>\n";
    // The second p is empty though p must hold b. Its fault comes before the repeated ID, so the
    // missing child is the first error to tell.
    const std::string lacking = "<root>\n<p><b/></p>\n<p></p>\n" + twice + "</root>\n";
    // The third p carries rush, which no ATTLIST declares, one record before the repeated ID; its
    // own id value j is unique.
    const std::string undeclared = "<root>\n<p><b/></p>\n<p><b/></p>\n<p id=\"j\" rush=\"1\"><b/></p>\n" + twice +
                                   "</root>\n";
    // v is optional with default "d", so an a that omits v takes its value from this declaration.
    const std::string defaultDtd = "<!ELEMENT root (a*)>\n<!ELEMENT a (#PCDATA)>\n<!ATTLIST a v CDATA \"d\">\n";
    // The last two a elements omit v and so take the default. With that declaration in the
    // external subset of a standalone file, the first such a is where the fault lies.
    const std::string defaulted = "<root><a v=\"1\">x</a><a v=\"2\">x</a><a>x</a><a>x</a></root>\n";
    // The second a holds a b element though a allows only text. This fault comes before the third
    // a takes the outside default.
    const std::string defaultedAfterFault = "<root><a v=\"1\">x</a><a v=\"2\">x<b/></a><a>x</a></root>\n";
    // Declares b inside, so in defaultedAfterFault b's only fault is its place inside a.
    const std::string bDtd = "<!ELEMENT b EMPTY>\n";
    // Short bodies whose faults fall within the first few lines after the root's start tag.
    // Several cases give the same body twice: once with the declarations inside and once outside,
    // or in both.
    const std::vector<Document> firstRecords = {
        {"an ID taken again in the first records of an export", "", ExportRecords(4, 3), "Invoices",
         kExportDtd, kExportLike},
        {"an ID taken again in the first records, declared inside", kExportDtd, ExportRecords(4, 3), "Invoices", {},
         kExportLike},
        {"an ID taken again in the first records, declared in both", "<!ATTLIST Total cur CDATA #IMPLIED>\n",
         ExportRecords(4, 2), "Invoices", kExportDtd, kExportLike},
        {"a missing child before an ID taken again, declared inside", idDtd, lacking},
        {"a missing child before an ID taken again, declared outside", "", lacking, "root", idDtd},
        {"an undeclared attribute before an ID taken again, declared inside", idDtd, undeclared},
        {"an undeclared attribute before an ID taken again, declared outside", "", undeclared, "root", idDtd},
        {"a default from outside in the first records of a standalone file", "", defaulted, "root", defaultDtd,
         kStandalone},
        {"a default from outside after a misplaced child in a standalone file", bDtd, defaultedAfterFault, "root",
         defaultDtd, kStandalone},
        {"an xml:id taken again and one that is no name in the first records",
         "<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n<!ATTLIST a xml:id ID #IMPLIED>\n",
         "<root>\n<a/>\n<a xml:id=\"x\"/>\n<a xml:id=\"x\"/>\n<a xml:id=\"1\"/>\n</root>\n"},
        {"an xml:id that is no name in the first records",
         "<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n<!ATTLIST a xml:id ID #IMPLIED>\n",
         "<root>\n<a/>\n<a xml:id=\"1\"/>\n<a xml:id=\"x\"/>\n</root>\n"},
        {"a default from outside on the root of a standalone file", "", "<root>\n<a v=\"1\">x</a>\n</root>\n", "root",
         "<!ELEMENT root (a*)>\n<!ELEMENT a (#PCDATA)>\n<!ATTLIST root v CDATA \"d\">\n", kStandalone},
    };
    // Appended last, so these entries run after the main table in the same loop.
    docs.insert(docs.end(), firstRecords.begin(), firstRecords.end());
    return docs;
}

// Builds the whole file: declaration, DOCTYPE, an optional comment of a chosen length, then the
// body. Between shifts, only the byte offset of the body changes.
std::string WithShift(const Document& doc, std::size_t shift)
{
    // ext.dtd is a relative system identifier, resolved against the document's location, which is
    // the directory where the test writes the external subset.
    std::string text = std::string("<?xml version=\"1.0\"") + doc.declared + "?>\n<!DOCTYPE " + doc.root + (doc.external.empty() ? "" : " SYSTEM \"ext.dtd\"");
    // Without an internal subset the DOCTYPE closes at once; brackets surround only a non-empty
    // dtd.
    text += doc.dtd.empty() ? ">\n" : " [\n" + doc.dtd + "]>\n";
    // Once shift reaches 8, the comment and its newline are exactly shift bytes long: shift 20
    // gives 12 x's, and 4 + 12 + 3 + 1 = 20. Shifts 1 to 8 all add the same 8 bytes, and 0 adds
    // nothing. Any shift above 0 also moves every body line down by one.
    if (shift > 0)
        text += "<!--" + std::string(shift > 8 ? shift - 8 : 0, 'x') + "-->\n";
    return text + doc.body;
}

} // namespace

// For each document and shift, it writes the file and asks both the whole-file check and the
// streamed validator for a verdict. They must agree on validity and, when the file is invalid, on
// the line and reason.
TEST(XmlValidationDtdOrder, TheFirstErrorIsTheWholeFileChecksWhereverTheReadsFall)
{
    // One directory serves the whole test; doc.xml and ext.dtd are overwritten in place on each
    // pass.
    testsupport::TempDir dir;
    // Taken once and shared by every document.
    const std::vector<std::size_t> shifts = Shifts();
    // Counts comparisons across all documents for the final check on their number.
    int compared = 0;
    for (const Document& doc : Documents()) {
        // Labels any failure below with the entry's description.
        SCOPED_TRACE(doc.what);

        // Large documents at fewer shifts: those around the pieces.
        const bool large = doc.body.size() > 64 * 1024;
        // Counts failures for this document only. After three, the shift loop ends, so one broken
        // case gives at most three reports rather than one per shift.
        int failures = 0;
        for (std::size_t index = 0; index < shifts.size() && failures < 3; ++index) {
            const std::size_t shift = shifts[index];
            // A large body keeps every shift up to 1400, but past that only every third index
            // runs: index 3 with shift 2000 runs, and index 4 with shift 2000 is skipped. The
            // first table entry, over 180,000 bytes of invoices, is such a body.
            if (large && index % 3 != 0 && shift > 1400)
                continue;
            // Adds the shift to the trace, so a failure names both the document and the offset.
            SCOPED_TRACE("shifted by " + std::to_string(shift));
            // Rewritten on each pass. A document without an external subset leaves any earlier
            // ext.dtd in place, but its DOCTYPE names no system identifier, so nothing reads that
            // file.
            if (!doc.external.empty())
                dir.write("ext.dtd", doc.external);
            // Both checks use the returned path, so they read the same bytes.
            const std::string path = dir.write("doc.xml", WithShift(doc, shift)).string();
            // The reference verdict: its failed, line and reason are what the streamed check must
            // reproduce.
            const Told whole = WholeFileCheck::Of(path);
            // A fresh validator per file, so no IDs, references or error from an earlier pass
            // carry over.
            CXmlValidator validator;
            // A true result counts as valid and is compared with the negation of whole.failed.
            const bool valid = validator.ValidateFile(path);
            // Its line and reason are compared only when valid is false.
            const XmlParseError& error = validator.GetParseError();
            ++compared;
            // Validity must agree first. Two valid results then match outright, while two failures
            // must share both the line number and the exact wording of the first error.
            const bool same = valid == !whole.failed &&
                              (valid || (error.line == whole.line && error.reason == whole.reason));
            // The message prints both verdicts side by side, each as valid or as its line and
            // quoted reason; the scoped traces add the entry and the shift.
            EXPECT_TRUE(same) << "whole-file: " << (whole.failed ? "line " + std::to_string(whole.line) + " \"" +
                                                                       whole.reason + "\""
                                                                 : "valid")
                              << "\nstreamed:   "
                              << (valid ? "valid" : "line " + std::to_string(error.line) + " \"" + error.reason + "\"");
            if (!same)
                ++failures;
        }
    }
    // Fails when the shift list and skipping rule leave too few passes, in which case every
    // expectation above could hold without testing much.
    EXPECT_GT(compared, 1000);
}

// Past line 65,535, where libxml2 keeps no line for an element, an entity
// whose text holds elements, referenced before the fault, still leaves the
// fault at its own element's end tag.
TEST(XmlValidationDtdOrder, AFaultPastLine65535AfterAnEntitysElementsIsToldAtItsOwnEndTag)
{
    testsupport::TempDir dir;
    // two expands to two item elements. An invoice that references it in place of items still fits
    // the model when total follows.
    const std::string dtd = kInvoiceDtd + "<!ENTITY two \"<item>1</item><item>2</item>\">\n";
    std::string body = "<invoices>\n";
    for (int i = 0; i < 16000; ++i)
        body += "<invoice>\n<customer>C</customer>\n<date>D</date>\n&two;\n<total>9</total>\n</invoice>\n";
    // This invoice lacks total, so its content fails at its end tag, with two's items just before
    // it.
    body += "<invoice>\n<customer>C</customer>\n<date>D</date>\n&two;\n</invoice>\n";
    // A hundred valid invoices follow, so the fault is not at the file's end.
    body += Invoices(100, kGood) + "</invoices>\n";
    // Shift 0 adds no comment, and the entry's root matches the body's invoices element.
    const std::string path = dir.write("doc.xml", WithShift({"past 65535", dtd, body, "invoices"}, 0)).string();
    const Told whole = WholeFileCheck::Of(path);
    ASSERT_TRUE(whole.failed);
    ASSERT_GT(whole.line, 65535);
    CXmlValidator validator;
    EXPECT_FALSE(validator.ValidateFile(path));
    EXPECT_EQ(validator.GetParseError().line, whole.line);
    EXPECT_EQ(validator.GetParseError().reason, whole.reason);
    // The streamed error also carries the source text at the fault, which must be the faulty
    // invoice's end tag rather than a tag from the entity's items.
    EXPECT_EQ(validator.GetParseError().srcText, "</invoice>");
}
