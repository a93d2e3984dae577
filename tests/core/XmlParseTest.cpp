#include "core/XmlParse.h"
#include "core/XmlDoctypeSpan.h"
#include "fuzz/doctype/DocumentTree.h"
#include "support/Blanked.h"
#include "support/ForkedRun.h"
#include "support/HostileXsd.h"

#include <gtest/gtest.h>

#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace tarnwick;

// A document that is not well-formed is told at its first fault with its
// line: after it libxml2 reports what the fault left behind (end tags that no
// longer match, the end of the data inside open elements), and keeps the last.
TEST(ReadXmlBytes, TellsTheFirstFaultNotTheLast)
{
    struct Case {
        const char* what;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"an element left open", "<Schema>\n  <ElementType name=\"a\">\n    <group>\n  </ElementType>\n</Schema>\n",
         "Opening and ending tag mismatch: group line 3 and ElementType (line 4)"},
        {"an attribute without its quote", "<a>\n<b x=1/>\n<c>\n", "AttValue: \" or ' expected (line 2)"},
        {"a namespace error libxml2 recovers from, before the fault", "<a xmlns:p=\"not a uri\">\n<p:b>\n</a>\n",
         "Opening and ending tag mismatch: b line 2 and a (line 3)"},
        {"one fault only", "<a>\n</b>\n", "Opening and ending tag mismatch: a line 1 and b (line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(ReadXmlBytes(c.text, "/schemas/s.xml", &error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_TRUE(ReadXmlBytes("<a/>", "/schemas/s.xml", &error));
    EXPECT_EQ(error, "");
}

// A handler the thread set for libxml2's reports still hears every one of
// them while the parse keeps its first.
TEST(ReadXmlBytes, TheThreadsOwnHandlerStillHearsEveryReport)
{
    std::vector<std::string> heard;
    xmlSetStructuredErrorFunc(&heard, [](void* context, xmlErrorPtr error) {
        static_cast<std::vector<std::string>*>(context)->push_back(error && error->message ? error->message : "");
    });
    std::string error;
    const bool read = ReadXmlBytes("<a>\n  <b>\n</a>\n", "/s.xml", &error) != nullptr;
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    EXPECT_FALSE(read);
    EXPECT_EQ(error, "Opening and ending tag mismatch: b line 2 and a (line 3)");
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front().rfind("Opening and ending tag mismatch: b line 2 and a", 0), 0u) << heard.front();
}

// An attribute's value in UTF-8 as libxml2 reads it: references expanded, a
// default the document's DTD declares, nothing for an attribute in a
// namespace when asked for one without.
TEST(XmlAttrValueUtf8, ReadsTheValueAsLibxml2Does)
{
    const char* text = "<!DOCTYPE s [<!ENTITY w 'Wert'><!ATTLIST e kind CDATA 'plain'>]>\n"
                       "<s xmlns:p=\"urn:p\"><e name=\"Gr&#xF6;&#223;e &amp; &w;\" p:form=\"q\"/></s>";
    const XmlDocOwner doc = ReadXmlBytes(text, "/s.xml");
    ASSERT_TRUE(doc);
    const xmlNode* e = xmlDocGetRootElement(doc.get())->children;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(XmlAttrValueUtf8(e, "name"), "Größe & Wert");
    EXPECT_EQ(XmlAttrValueUtf8(e->properties), "Größe & Wert");
    EXPECT_EQ(XmlAttrValueUtf8(e, "kind"), "plain");
    EXPECT_EQ(XmlAttrValueUtf8(e, "form"), "");
    EXPECT_EQ(XmlAttrValueUtf8(e, "missing"), "");
    EXPECT_EQ(XmlAttrValueUtf8(static_cast<const xmlAttr*>(nullptr)), "");
    EXPECT_EQ(XmlAttrValueUtf8(static_cast<const xmlNode*>(nullptr), "name"), "");
}

namespace {

using testsupport::Blanked;

} // namespace

// A DOCTYPE that declares no attribute list is handed on as blanks in its
// place: every other byte, and each line end within the declaration, stays
// where it was, so a later fault is told at its line as written; libxml2 reads
// no DOCTYPE in it. The
// declaration is found as libxml2 reads it: a comment, a PI or a literal
// holding "<!DOCTYPE", ">" or "]>" ends or begins nothing.
TEST(XmlBytesWithoutDtd, BlanksTheDeclarationWhereItStands)
{
    struct Case {
        const char* what;
        std::string before, doctype, after;
    };
    const std::string root = "<r\n  a='1'\n  b='2'>\n<c/>\n</r>\n";
    const Case cases[] = {
        {"an internal subset over several lines", "", "<!DOCTYPE r [\n<!ENTITY n 'v'>\n]>", "\n" + root},
        {"after a comment and a PI holding its text",
         "<?xml version='1.0'?>\n<!-- <!DOCTYPE r [ ]> -->\n<?note <!DOCTYPE x > ?>\n",
         "<!DOCTYPE r SYSTEM 'a>b]>.dtd' [\n<!ENTITY n \"x]>y\">\n<!-- ]> -->\n<?p ]> ?>\n"
         "<!ENTITY % p '<!ENTITY q \"z\">'>\n<!ELEMENT c EMPTY>\n]  >",
         "\n<!-- after -->\n" + root},
        {"CR LF line ends", "<?xml version='1.0'?>\r\n", "<!DOCTYPE r [\r\n<!ENTITY n 'v'>\r\n]>",
         "\r\n<r\r\n a='1'/>\r\n"},
        {"a byte-order mark, the root on the declaration's last line", "\xEF\xBB\xBF",
         "<!DOCTYPE r [\n<!ENTITY n 'caf\xC3\xA9'>\n]>", root},
        {"an external subset alone", "", "<!DOCTYPE r PUBLIC '-//x//y' \"x.dtd\">", "\n" + root},
        {"a long comment before it", "<!--" + std::string(200000, 'x') + "-->\n", "<!DOCTYPE r [\n]>", root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.before + c.doctype + c.after;
        const XmlDocOwner doc = ReadXmlBytes(text, "/s.xml");
        ASSERT_TRUE(doc);
        const std::string out = XmlBytesWithoutDtd(doc.get(), text);
        EXPECT_EQ(out.size(), text.size());
        EXPECT_TRUE(out == c.before + Blanked(c.doctype) + c.after) << out.substr(0, 400);
        const XmlDocOwner read = ReadXmlBytes(out, "/s.xml");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->intSubset, nullptr);
        EXPECT_EQ(read->extSubset, nullptr);
    }

    // The root's start tag uses the declaration's entity: the bytes read no
    // further than that tag are still blanked in place, and the entity is
    // then told where it stands.
    const std::string doctype = "<!DOCTYPE r [\n<!ENTITY n 'v'>\n]>";
    const std::string after = "\n<r\n  a='&n;'/>\n";
    const XmlDocOwner doc = ReadXmlBytes(doctype + after, "/s.xml");
    ASSERT_TRUE(doc);
    const std::string out = XmlBytesWithoutDtd(doc.get(), doctype + after);
    EXPECT_TRUE(out == Blanked(doctype) + after) << out;
    std::string error;
    EXPECT_FALSE(ReadXmlBytes(out, "/s.xml", &error));
    EXPECT_EQ(error, "Entity 'n' not defined (line 5)");
}

namespace {

// UTF-8 text (no letter beyond the BMP) as UTF-16 code units.
std::string utf16(std::string_view utf8, bool bigEndian)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
        unsigned unit = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
        for (std::size_t k = 1; k < length; ++k)
            unit = (unit << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// What libxml2 reads of a document with its DOCTYPE, and of what it is handed
// on without it.
struct HandedOn {
    XmlDocOwner original;
    std::string out;
    XmlDocOwner read;
    std::string error;        // why the original, or what is handed on, is not read
    bool leftInTree = false;  // the declaration is still in the tree it was taken from
    DoctypePlace left;        // what libxml2 reads of the prolog handed on

    // Nothing is left that libxml2 could substitute or fetch.
    std::string Declares() const
    {
        std::string what;
        if (leftInTree)
            what += " the declaration left in the tree;";
        if (left.entityDeclarations != 0)
            what += " " + std::to_string(left.entityDeclarations) + " entities declared;";
        if (left.namesExternalSubset)
            what += " an external subset named;";
        return what;
    }
};

HandedOn handOn(const std::string& text)
{
    HandedOn handed;
    handed.original = ReadXmlBytes(text, "/s.xml", &handed.error);
    XmlDocOwner doc = ReadXmlBytes(text, "/s.xml");
    if (!handed.original || !doc)
        return handed;
    handed.out = XmlBytesWithoutDtd(doc.get(), text);
    handed.leftInTree = doc->intSubset || doc->extSubset;
    handed.read = ReadXmlBytes(handed.out, "/s.xml", &handed.error);
    handed.left = FindDoctype(handed.out);
    return handed;
}

// The first line where two texts differ, each cut short.
std::string firstDifference(const std::string& got, const std::string& expected)
{
    std::size_t at = 0;
    int line = 1;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        if (got[at++] == '\n')
            ++line;
    const auto lineAt = [&](const std::string& text) {
        const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
        return text.substr(from, std::min<std::size_t>(text.find('\n', from) - from, 160));
    };
    return "at line " + std::to_string(line) + " of the tree: " + lineAt(got) + "\n    where the original reads: " +
           lineAt(expected);
}

} // namespace

// A document read through a decoder is handed on in UTF-8 as that decoder
// reads it, its encoding declaration blanked, its byte-order mark kept as
// UTF-8's, every line end where it stood, the DOCTYPE as in any other.
TEST(XmlBytesWithoutDtd, HandsADecodedDocumentOnInUtf8)
{
    struct Case {
        const char* what;
        std::string text, handed;
    };
    const Case cases[] = {
        {"ISO-8859-1",
         "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!-- caf\xE9 -->\n<!DOCTYPE r [\n<!ENTITY n 'caf\xE9'>\n]>\n"
         "<r>\xE9</r>\n",
         "<?xml version='1.0' " + Blanked("encoding='ISO-8859-1'") + "?>\n<!-- caf\xC3\xA9 -->\n" +
             Blanked("<!DOCTYPE r [\n<!ENTITY n 'caf\xC3\xA9'>\n]>") + "\n<r>\xC3\xA9</r>\n"},
        {"windows-1252 declared standalone, an attribute list kept",
         "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>\r\n<!DOCTYPE r [\r\n"
         "<!ENTITY n '\x80\x9C'>\r\n<!ATTLIST r a CDATA '\x80'>\r\n]>\r\n<r>\x80</r>\r\n",
         "<?xml version=\"1.0\" " + Blanked("encoding=\"windows-1252\"") +
             " standalone=\"yes\"?>\r\n<!DOCTYPE r [\r\n" + Blanked("<!ENTITY n '\xE2\x82\xAC\xC5\x93'>") +
             "\r\n<!ATTLIST r a CDATA '\xE2\x82\xAC'>\r\n]>\r\n<r>\xE2\x82\xAC</r>\r\n"},
        {"the encoding declared over lines",
         "<?xml version='1.0' encoding\n=\n'ISO-8859-1'\n?>\n<!DOCTYPE r [\n<!ATTLIST r a CDATA '\xE9'>\n]>\n<r\n/>\n",
         "<?xml version='1.0' " + Blanked("encoding\n=\n'ISO-8859-1'") +
             "\n?>\n<!DOCTYPE r [\n<!ATTLIST r a CDATA '\xC3\xA9'>\n]>\n<r\n/>\n"},
        {"UTF-16LE with its byte-order mark",
         "\xFF\xFE" + utf16("<?xml version='1.0' encoding='UTF-16'?>\n<!DOCTYPE r [\n<!ENTITY n 'v'>\n"
                            "<!ATTLIST r a CDATA '\xE6\x97\xA5'>\n]>\n<r>\xC3\xA9</r>\n",
                            false),
         "\xEF\xBB\xBF<?xml version='1.0' " + Blanked("encoding='UTF-16'") + "?>\n<!DOCTYPE r [\n" +
             Blanked("<!ENTITY n 'v'>") + "\n<!ATTLIST r a CDATA '\xE6\x97\xA5'>\n]>\n<r>\xC3\xA9</r>\n"},
        {"UTF-16BE, no byte-order mark",
         utf16("<?xml version='1.0' encoding='UTF-16'?>\n<!DOCTYPE r [\n<!ENTITY n 'v'>\n]>\n<r>\xC3\xA9</r>\n", true),
         "<?xml version='1.0' " + Blanked("encoding='UTF-16'") + "?>\n" +
             Blanked("<!DOCTYPE r [\n<!ENTITY n 'v'>\n]>") + "\n<r>\xC3\xA9</r>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HandedOn handed = handOn(c.text);
        ASSERT_TRUE(handed.original) << handed.error;
        EXPECT_EQ(handed.out, c.handed);
        EXPECT_TRUE(handed.read) << handed.error;
        EXPECT_EQ(handed.Declares(), "");
    }
}

// What the DOCTYPE gives the tree stays when it is handed on: libxml2 reads
// the same elements, namespaces (those an ATTLIST defaults), attribute values
// (normalized as their declared types say, no default of CDATA applied), text,
// and each element at the line where it was read from the original, whatever
// the encoding, the line ends, the prolog before the declaration and the
// literals, comments and external identifier within it. The identifier is
// never fetched: what is handed on names none.
TEST(XmlBytesWithoutDtd, WhatTheDeclarationGivesTheTreeStays)
{
    enum class Form { Bytes, Utf16Le, Utf16Be };
    struct Encoding {
        const char* what;
        const char* declared; // the encoding the XML declaration names; null: no XML declaration
        const char* mark;     // bytes before it
        const char* letters;  // beyond ASCII, as the document holds them (UTF-8 for UTF-16)
        Form form;
    };
    const Encoding encodings[] = {
        {"UTF-8, no XML declaration", nullptr, "", "caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5", Form::Bytes},
        {"UTF-8 with a byte-order mark", "UTF-8", "\xEF\xBB\xBF", "\xC3\xBC\xC3\x9F", Form::Bytes},
        {"ISO-8859-1", "ISO-8859-1", "", "caf\xE9 \xDF\xFC", Form::Bytes},
        {"windows-1252", "windows-1252", "", "\x80 \x9C\x8A \xE9", Form::Bytes},
        // Trail bytes that are "\" and "]" in ASCII.
        {"Shift_JIS", "Shift_JIS", "", "\x93\xFA\x96\x7B \x83\x5C \x81\x5D", Form::Bytes},
        {"UTF-16LE with a byte-order mark", "UTF-16", "\xFF\xFE", "caf\xC3\xA9 \xE6\x97\xA5", Form::Utf16Le},
        {"UTF-16BE", "UTF-16", "", "caf\xC3\xA9 \xE6\x97\xA5", Form::Utf16Be},
    };
    const std::string attributeLists =
        "<!ATTLIST xs:schema xmlns:xs CDATA #FIXED 'http://www.w3.org/2001/XMLSchema'\n"
        "                    xmlns:p CDATA 'urn:p'>\n"
        "<!ATTLIST xs:element id ID #IMPLIED kinds NMTOKENS #IMPLIED\n"
        "                     form (qualified|unqualified) #IMPLIED note CDATA 'not applied'>\n"
        "<!ATTLIST p:note p:on (yes|no) 'no' p:off NMTOKEN 'off'>\n"
        "<!ATTLIST plain xmlns CDATA 'urn:plain'>\n";
    const auto subsets = [&](const std::string& letters) -> std::vector<std::pair<const char*, std::string>> {
        return {
            {"entities among the attribute lists",
             "<!DOCTYPE xs:schema[\n<!ENTITY letters '" + letters + "'>\n" + attributeLists +
                 "<!ENTITY % lists 'x'>\n<!ENTITY file SYSTEM 'file.txt'>\n]>"},
            {"literals holding ]> and >, a comment and a PI",
             "<!DOCTYPE xs:schema [\n<!-- ]> <!DOCTYPE y [ -->\n<?pi ]> > ?>\n<!ENTITY e \"]> > '\">\n"
             "<!ENTITY % f '\"]>'>\n" +
                 attributeLists + "<!ATTLIST plain q CDATA '>]>'>\n<!NOTATION n SYSTEM 'n]>.txt'>\n"
                 "<!ELEMENT plain EMPTY>\n]>"},
            {"a SYSTEM identifier", "<!DOCTYPE xs:schema SYSTEM 'http://example.invalid/s]>.dtd' [\n" +
                                        attributeLists + "]>"},
            {"a PUBLIC identifier over lines", "<!DOCTYPE xs:schema\n  PUBLIC '-//T//DTD S//EN'\n  \"s.dtd\"\n[\n" +
                                                   attributeLists + "<!ENTITY e '" + letters + "'>]\n>"},
        };
    };
    // Letters and blanks to the length asked for, a line end now and then.
    const auto filler = [](const std::string& letters, std::size_t length) {
        std::string text;
        for (int n = 1; text.size() < length; ++n)
            text += letters + (n % 8 == 0 ? "\n" : " ");
        return text;
    };
    const auto prologs = [&](const std::string& letters) -> std::vector<std::pair<const char*, std::string>> {
        return {
            {"nothing before the declaration", ""},
            {"a comment of 1,000 bytes holding <!DOCTYPE, and a PI",
             "<!-- <!DOCTYPE x [ ]> " + filler(letters, 1000) + " -->\n<?note <!DOCTYPE x > ?>\n"},
            {"a comment of 40,000 bytes", "<!--" + filler(letters, 40000) + "-->\n"},
        };
    };
    const auto body = [](const std::string& letters) {
        return "<xs:schema targetNamespace='urn:t'>\n"
               "  <xs:element\n"
               "      id='  e1 '\n"
               "      kinds=' a\n b  '\n"
               "      form=' qualified '\n"
               "      name='n' fixed='" +
               letters + "'>" + letters +
               "</xs:element>\n"
               "  <p:note\n"
               "      p:on=' yes '>" +
               letters +
               "</p:note>\n"
               "  <plain/>\n"
               "</xs:schema>\n";
    };
    const std::pair<const char*, const char*> lineEnds[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};

    // The tree of one original, in the form the others are compared in: the
    // namespaces the attribute lists default declared, the values they type
    // normalized, their CDATA and NMTOKEN defaults not applied.
    {
        const std::string text = subsets("x")[0].second + "\n" + body("x");
        const XmlDocOwner original = ReadXmlBytes(text, "/s.xml");
        ASSERT_TRUE(original);
        EXPECT_EQ(doctypetest::DocumentTree(original.get()),
                  "<{http://www.w3.org/2001/XMLSchema}xs:schema @12"
                  " xmlns:xs=[http://www.w3.org/2001/XMLSchema] xmlns:p=[urn:p] targetNamespace=[urn:t]\n"
                  "  text[\n  ]\n"
                  "  <{http://www.w3.org/2001/XMLSchema}xs:element @18 id(ID)=[e1] kinds=[a b]"
                  " form=[qualified] name=[n] fixed=[x]\n"
                  "    text[x]\n"
                  "  text[\n  ]\n"
                  "  <{urn:p}p:note @20 {urn:p}p:on=[yes]\n"
                  "    text[x]\n"
                  "  text[\n  ]\n"
                  "  <{urn:plain}plain @21 xmlns=[urn:plain]\n"
                  "  text[\n]\n");
    }

    // Each case that fails is named; the first few are told in full.
    int faults = 0;
    std::string others;
    for (const Encoding& encoding : encodings) {
        for (const auto& [subsetWhat, subset] : subsets(encoding.letters)) {
            for (const auto& [prologWhat, prolog] : prologs(encoding.letters)) {
                for (const auto& [lineEndWhat, lineEnd] : lineEnds) {
                    std::string text = encoding.declared
                                           ? "<?xml version='1.0' encoding='" + std::string(encoding.declared) + "'?>\n"
                                           : std::string();
                    text += prolog + subset + "\n" + body(encoding.letters);
                    for (std::size_t at = text.find('\n'); at != std::string::npos;
                         at = text.find('\n', at + std::strlen(lineEnd)))
                        text.replace(at, 1, lineEnd);
                    if (encoding.form != Form::Bytes)
                        text = utf16(text, encoding.form == Form::Utf16Be);
                    text.insert(0, encoding.mark);

                    const HandedOn handed = handOn(text);
                    std::string fault;
                    if (!handed.original) {
                        fault = " the original is not read: " + handed.error;
                    } else if (!handed.read) {
                        fault = " what is handed on is not read: " + handed.error;
                    } else {
                        fault = handed.Declares();
                        if (!handed.left.encoding.empty())
                            fault += " handed on in " + handed.left.encoding + ", not UTF-8;";
                        const std::string read = doctypetest::DocumentTree(handed.read.get());
                        const std::string original = doctypetest::DocumentTree(handed.original.get());
                        if (read != original)
                            fault += " " + firstDifference(read, original);
                    }
                    if (fault.empty())
                        continue;
                    const std::string where = std::string(encoding.what) + ", " + subsetWhat + ", " + prologWhat +
                                              ", " + lineEndWhat;
                    if (++faults <= 3)
                        ADD_FAILURE() << where << ":" << fault;
                    else
                        others += "\n  " + where;
                }
            }
        }
    }
    EXPECT_LE(faults, 3) << "and likewise:" << others;
}

// A parameter-entity reference of the subset stays where it was while its
// entity is gone: the document is refused at the reference's line, the first
// one's where there are more, whatever the encoding.
TEST(XmlBytesWithoutDtd, AParameterEntityReferenceIsRefusedWhereItStands)
{
    struct Case {
        const char* what;
        std::string text;
        long line; // of the reference to %p;
    };
    std::string longComment = "<!--";
    while (longComment.size() < 40000)
        longComment += "caf\xE9 \xDF\n";
    longComment += "-->\n";
    const std::string inIso = "<?xml version='1.0' encoding='ISO-8859-1'?>\n" + longComment +
                              "<!DOCTYPE r [\n<!ENTITY % p '<!ATTLIST r a CDATA \"\xE9\">'>\n%p;\n]>\n<r/>\n";
    const Case cases[] = {
        {"after the attribute lists",
         "<!DOCTYPE r [\n<!ENTITY % p '<!ATTLIST r b CDATA \"2\">'>\n<!ATTLIST r a CDATA '1'>\n%p;\n]>\n<r/>\n", 4},
        {"the subset's only markup besides its entity", "<!DOCTYPE r [<!ENTITY % p ''>\n\n%p;]><r/>", 3},
        {"after an external identifier", "<!DOCTYPE r SYSTEM 'r.dtd' [\n<!ENTITY % p ''>\n%p;\n]>\n<r/>\n", 3},
        {"the first of two", "<!DOCTYPE r [\n<!ENTITY % q ''>\n<!ENTITY % p ''>\n\n%p;%q;\n]>\n<r/>\n", 5},
        {"after 40,000 bytes of ISO-8859-1", inIso,
         1 + static_cast<long>(std::count(inIso.begin(), inIso.begin() + inIso.find("%p;"), '\n'))},
        {"in UTF-16",
         "\xFF\xFE" + utf16("<?xml version='1.0' encoding='UTF-16'?>\n<!DOCTYPE r [\n"
                            "<!ENTITY % p '<!ATTLIST r a CDATA \"\xE6\x97\xA5\">'>\n"
                            "%p;\n]>\n<r/>\n",
                            false),
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HandedOn handed = handOn(c.text);
        ASSERT_TRUE(handed.original) << handed.error;
        EXPECT_EQ(handed.Declares(), "");
        EXPECT_FALSE(handed.read);
        EXPECT_EQ(handed.error, "PEReference: %p; not found (line " + std::to_string(c.line) + ")");
    }
}

// A byte-order mark of UTF-8 before the declaration of another encoding is
// taken as libxml2 takes it, as the mark: the text after it is decoded, and
// every line stays. One without a DOCTYPE is handed on as it is.
TEST(XmlBytesWithoutDtd, AUtf8MarkBeforeAnotherEncodingIsTakenAsTheMark)
{
    const std::string text = "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?>\n<!DOCTYPE r [\n"
                             "<!ENTITY n 'v'>\n<!ATTLIST r xmlns:p CDATA 'urn:p' k NMTOKENS #IMPLIED>\n]>\n"
                             "<r\n k=' a  b '><p:s>\xE9</p:s></r>\n";
    const HandedOn handed = handOn(text);
    ASSERT_TRUE(handed.original) << handed.error;
    ASSERT_TRUE(handed.read) << handed.error << "\n" << handed.out;
    EXPECT_EQ(handed.Declares(), "");
    EXPECT_EQ(doctypetest::DocumentTree(handed.read.get()), doctypetest::DocumentTree(handed.original.get()));
    EXPECT_EQ(handed.out.substr(0, 5), "<?xml") << handed.out;

    const std::string plain = "<?xml version='1.0'?>\n<!-- <!DOCTYPE r> -->\n<r/>\n";
    const XmlDocOwner doc = ReadXmlBytes(plain, "/s.xml");
    ASSERT_TRUE(doc);
    EXPECT_EQ(XmlBytesWithoutDtd(doc.get(), plain), plain);
}

namespace {

// libxml2's allocations, counted, and while armed failing: the n-th alone,
// or the n-th and every later one (memory that stays short). Each call of
// its malloc, realloc or strdup counts as one. Used in a child process only.
enum class Failing { One, From };
struct Libxml2Allocations {
    bool armed = false;
    Failing failing = Failing::One;
    long failAt = 0;
    long made = 0; // allocations asked for while armed
    long held = 0; // blocks made through these functions and not freed
};
Libxml2Allocations g_libxml2;

bool allocationFails()
{
    if (!g_libxml2.armed)
        return false;
    ++g_libxml2.made;
    return g_libxml2.failing == Failing::One ? g_libxml2.made == g_libxml2.failAt
                                             : g_libxml2.made >= g_libxml2.failAt;
}
void* countedMalloc(std::size_t size)
{
    void* p = allocationFails() ? nullptr : std::malloc(size);
    g_libxml2.held += p != nullptr;
    return p;
}
void* countedRealloc(void* p, std::size_t size)
{
    void* q = allocationFails() ? nullptr : std::realloc(p, size);
    g_libxml2.held += !p && q;
    return q;
}
char* countedStrdup(const char* text)
{
    char* copy = allocationFails() ? nullptr : ::strdup(text);
    g_libxml2.held += copy != nullptr;
    return copy;
}
void countedFree(void* p)
{
    g_libxml2.held -= p != nullptr;
    std::free(p);
}

// A text on one line of a child's report, cut short.
std::string oneLine(std::string text)
{
    text = text.substr(0, 300);
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = '|';
    return text;
}

// The rewrite of text, libxml2's allocations failing as asked while it runs.
struct FailingRewrite {
    std::string out;
    long made = 0;
    long leaked = 0; // libxml2's blocks made within and not freed
    bool leftInTree = false;
};

FailingRewrite rewriteFailing(const std::string& text, Failing failing, long failAt)
{
    FailingRewrite rewrite;
    xmlResetLastError();
    const long before = g_libxml2.held;
    {
        const XmlDocOwner doc = ReadXmlBytes(text, "/s.xml");
        if (!doc)
            return rewrite;
        g_libxml2 = {true, failing, failAt, 0, g_libxml2.held};
        rewrite.out = XmlBytesWithoutDtd(doc.get(), text);
        g_libxml2.armed = false;
        rewrite.made = g_libxml2.made;
        rewrite.leftInTree = doc->intSubset || doc->extSubset;
    }
    xmlResetLastError();
    rewrite.leaked = g_libxml2.held - before;
    return rewrite;
}

} // namespace

// A DOCTYPE whose identifiers name files in folders as users name them (a
// blank, "&", "%", "#", letters beyond ASCII), which libxml2 tells are no
// URIs and reads on, is read to its end: its entities and identifiers are
// taken out where they stand, its attribute lists kept, every line kept.
TEST(XmlBytesWithoutDtd, IdentifiersThatAreNoUrisLeaveTheDeclarationRead)
{
    const std::string folder = "/tmp/Donn\xC3\xA9" "es du caf\xC3\xA9 & 50% #1";
    for (const std::string& identifier :
         {"SYSTEM '" + folder + "/s.dtd'", "PUBLIC '-//x//y' 'file://" + folder + "/s.dtd'"}) {
        SCOPED_TRACE(identifier);
        const std::string text = "<!DOCTYPE r " + identifier + " [\n<!ENTITY % e SYSTEM '" + folder +
                                 "/e.ent'>\n<!ATTLIST r xmlns:p CDATA 'urn:p'>\n]>\n<r\n><p:s/></r>\n";
        const HandedOn handed = handOn(text);
        ASSERT_TRUE(handed.read) << handed.error << "\n" << handed.out;
        EXPECT_EQ(handed.Declares(), "");
        EXPECT_EQ(doctypetest::DocumentTree(handed.read.get()), doctypetest::DocumentTree(handed.original.get()));
    }
}

// With libxml2's allocations failing, each in turn alone and each with every
// later one, the rewrite of a document it reads through a decoder ends
// without a crash and without a block left, in either the document handed on
// as without failures or one written from the tree: the tree of the original
// without its lines, nothing declared. Each count runs in a child process.
TEST(XmlBytesWithoutDtd, Libxml2sAllocationsFailingEndInTheResultOrTheTreeWritten)
{
    const std::string text = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!DOCTYPE r [\n<!ENTITY n 'caf\xE9'>\n"
                             "<!ATTLIST r xmlns:p CDATA 'urn:p' k NMTOKENS #IMPLIED>\n]>\n"
                             "<r\n k=' a  b '><p:s>\xE9</p:s></r>\n";
    const HandedOn plain = handOn(text);
    ASSERT_TRUE(plain.read) << plain.error;
    ASSERT_EQ(doctypetest::DocumentTree(plain.read.get()), doctypetest::DocumentTree(plain.original.get()));
    const std::string tree =
        doctypetest::DocumentTree(plain.original.get(), doctypetest::Compared::WhatATreeWrittenKeeps);

    // What is wrong with one rewrite, "" when nothing.
    const auto faultOf = [&](const FailingRewrite& rewrite) {
        std::string fault;
        if (rewrite.leaked != 0)
            fault += " libxml2 holds " + std::to_string(rewrite.leaked) + " blocks it made;";
        if (rewrite.leftInTree)
            fault += " the declaration is left in the tree;";
        // Nothing is handed on where memory ran out before the tree was written.
        if (rewrite.out == plain.out || rewrite.out.empty())
            return fault;
        std::string error;
        const XmlDocOwner read = ReadXmlBytes(rewrite.out, "/s.xml", &error);
        const DoctypePlace left = FindDoctype(rewrite.out);
        if (!read)
            fault += " handed on what is not read (" + error + "): " + oneLine(rewrite.out);
        else if (read->intSubset || left.entityDeclarations != 0 || left.namesExternalSubset)
            fault += " handed on a DOCTYPE: " + oneLine(rewrite.out);
        else if (doctypetest::DocumentTree(read.get(), doctypetest::Compared::WhatATreeWrittenKeeps) != tree)
            fault += " handed on another tree: " + oneLine(rewrite.out);
        return fault;
    };

    for (const Failing failing : {Failing::One, Failing::From}) {
        const char* how = failing == Failing::One ? "alone" : "and every later one";
        SCOPED_TRACE(how);
        long made = 0;
        long at = 0;
        bool done = false;
        std::vector<std::string> faults;
        const testsupport::ForkedEnd end = testsupport::RunForked([&](const auto& say) {
            xmlFreeFunc freeFunc = nullptr;
            xmlMallocFunc mallocFunc = nullptr, atomicFunc = nullptr;
            xmlReallocFunc reallocFunc = nullptr;
            xmlStrdupFunc strdupFunc = nullptr;
            xmlGcMemGet(&freeFunc, &mallocFunc, &atomicFunc, &reallocFunc, &strdupFunc);
            xmlResetLastError();
            xmlGcMemSetup(&countedFree, &countedMalloc, &countedMalloc, &countedRealloc, &countedStrdup);
            // Once to make what libxml2 makes once, once to count.
            rewriteFailing(text, Failing::One, 0);
            const FailingRewrite counted = rewriteFailing(text, Failing::One, 0);
            say("made " + std::to_string(counted.made));
            if (const std::string fault = faultOf(counted); !fault.empty())
                say("fault 0" + fault);
            for (long n = 1; n <= counted.made; ++n) {
                say("at " + std::to_string(n));
                if (const std::string fault = faultOf(rewriteFailing(text, failing, n)); !fault.empty())
                    say("fault " + std::to_string(n) + fault);
            }
            xmlGcMemSetup(freeFunc, mallocFunc, atomicFunc, reallocFunc, strdupFunc);
            say("done");
            return 0;
        });
        for (const std::string& line : end.lines) {
            if (line.rfind("made ", 0) == 0)
                made = std::stol(line.substr(5));
            else if (line.rfind("at ", 0) == 0)
                at = std::stol(line.substr(3));
            else if (line == "done")
                done = true;
            else
                faults.push_back(line);
        }
        EXPECT_GT(made, 0) << "libxml2 allocated nothing through the functions set for it";
        EXPECT_TRUE(end.Clean() && done) << "at allocation " << at << " of " << made << ": " << end.Describe();
        for (std::size_t i = 0; i < faults.size() && i < 3; ++i)
            ADD_FAILURE() << "allocation " << faults[i] << " (of " << made << ")";
        EXPECT_LE(faults.size(), 3u) << "and at " << faults.size() - 3 << " more counts";
    }
}

// Where the declaration stands is found from the prolog alone: a large
// document is not copied for it, however many times it is looked at.
TEST(FindDoctype, ReadsThePrologWithoutCopyingTheDocument)
{
    std::string text = "<?xml version='1.0'?>\n<!DOCTYPE r [\n<!ENTITY n 'v'>\n]>\n<r>";
    const std::size_t prolog = text.find("<r>");
    text.reserve(32u << 20);
    while (text.size() < (32u << 20) - 16)
        text += "<a>0123456789</a>\n";
    text += "</r>\n";
    const testsupport::PeakMemory memory;
    const tarnwick::DoctypePlace place = tarnwick::FindDoctype(text);
    const long growthKb = memory.GrowthKb();
    ASSERT_TRUE(place.found && place.inPlace);
    EXPECT_EQ(text.substr(place.begin, place.end - place.begin), text.substr(22, prolog - 1 - 22));
    if (!testsupport::kAddressSanitizer && memory.Measurable()) {
        EXPECT_LT(growthKb, 8 * 1024) << "a 32 MB document";
    }
}
