#include "core/XmlParse.h"
#include "core/XmlDoctypeSpan.h"
#include "core/XmlSilentErrors.h"
#include "core/XmlTextDecode.h"
#include "fuzz/doctype/DocumentTree.h"
#include "support/Blanked.h"
#include "support/ForkedRun.h"
#include "support/HostileXsd.h"

#include <gtest/gtest.h>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

const char* kindName(XmlWithoutDtd::Kind kind)
{
    switch (kind) {
    case XmlWithoutDtd::Kind::AsWritten:
        return "AsWritten";
    case XmlWithoutDtd::Kind::Rewritten:
        return "Rewritten";
    case XmlWithoutDtd::Kind::Refused:
        return "Refused";
    }
    return "?";
}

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
        ASSERT_TRUE(ReadXmlBytes(text, "/s.xml"));
        const XmlWithoutDtd handed = XmlBytesWithoutDtd(text);
        EXPECT_STREQ(kindName(handed.kind), "Rewritten") << handed.error;
        const std::string& out = handed.bytes;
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
    ASSERT_TRUE(ReadXmlBytes(doctype + after, "/s.xml"));
    const XmlWithoutDtd handed = XmlBytesWithoutDtd(doctype + after);
    EXPECT_STREQ(kindName(handed.kind), "Rewritten") << handed.error;
    EXPECT_TRUE(handed.bytes == Blanked(doctype) + after) << handed.bytes;
    std::string error;
    EXPECT_FALSE(ReadXmlBytes(handed.bytes, "/s.xml", &error));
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
    XmlWithoutDtd::Kind kind = XmlWithoutDtd::Kind::AsWritten;
    std::string out;
    XmlDocOwner read;
    std::string error; // why the original, or what is handed on, is not read
    DoctypePlace left; // what libxml2 reads of the prolog handed on

    // Rewritten, and nothing is left that libxml2 could substitute or fetch.
    std::string Declares() const
    {
        std::string what;
        if (kind != XmlWithoutDtd::Kind::Rewritten)
            what += std::string(" handed on ") + kindName(kind) + ";";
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
    if (!handed.original)
        return handed;
    XmlWithoutDtd without = XmlBytesWithoutDtd(text);
    handed.kind = without.kind;
    if (without.kind != XmlWithoutDtd::Kind::Rewritten) {
        handed.error = without.error;
        return handed;
    }
    handed.out = std::move(without.bytes);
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
         "<!ENTITY n '\x80\x9C'>\r\n<!ATTLIST r a (\x80|x) #IMPLIED>\r\n]>\r\n<r>\x80</r>\r\n",
         "<?xml version=\"1.0\" " + Blanked("encoding=\"windows-1252\"") +
             " standalone=\"yes\"?>\r\n<!DOCTYPE r [\r\n" + Blanked("<!ENTITY n '\xE2\x82\xAC\xC5\x93'>") +
             "\r\n<!ATTLIST r a (\xE2\x82\xAC|x) #IMPLIED>\r\n]>\r\n<r>\xE2\x82\xAC</r>\r\n"},
        {"the encoding declared over lines",
         "<?xml version='1.0' encoding\n=\n'ISO-8859-1'\n?>\n<!DOCTYPE r [\n<!ATTLIST r a (\xE9|x) #IMPLIED>\n]>\n<r\n/>\n",
         "<?xml version='1.0' " + Blanked("encoding\n=\n'ISO-8859-1'") +
             "\n?>\n<!DOCTYPE r [\n<!ATTLIST r a (\xC3\xA9|x) #IMPLIED>\n]>\n<r\n/>\n"},
        {"UTF-16LE with its byte-order mark",
         "\xFF\xFE" + utf16("<?xml version='1.0' encoding='UTF-16'?>\n<!DOCTYPE r [\n<!ENTITY n 'v'>\n"
                            "<!ATTLIST r a (\xE6\x97\xA5|x) #IMPLIED>\n]>\n<r>\xC3\xA9</r>\n",
                            false),
         "\xEF\xBB\xBF<?xml version='1.0' " + Blanked("encoding='UTF-16'") + "?>\n<!DOCTYPE r [\n" +
             Blanked("<!ENTITY n 'v'>") + "\n<!ATTLIST r a (\xE6\x97\xA5|x) #IMPLIED>\n]>\n<r>\xC3\xA9</r>\n"},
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
                    } else if (handed.kind != XmlWithoutDtd::Kind::Rewritten) {
                        fault = handed.Declares() + " " + handed.error;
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

// A declaration libxml2 does not read to its end (one that is not
// well-formed, or whose bytes stop decoding within it) cannot be read apart
// from the document: it is refused, with nothing to hand on, never handed on
// as written; the reader tells the original's own fault.
TEST(XmlBytesWithoutDtd, ADeclarationNotReadToItsEndIsRefused)
{
    struct Case {
        const char* what;
        std::string text;
        const char* readError;
    };
    const Case cases[] = {
        {"a parameter-entity reference in an entity's value", "<!DOCTYPE r [\n<!ENTITY n '%pe;'>\n]>\n<r/>\n",
         "PEReferences forbidden in internal subset (line 2)"},
        {"an attribute list without its type", "<!DOCTYPE r [\n<!ENTITY n 'v'>\n<!ATTLIST r CDATA 'x'>\n]>\n<r/>\n",
         "'(' required to start ATTLIST enumeration (line 3)"},
        {"windows-1252 that stops decoding within it",
         "<?xml version='1.0' encoding='windows-1252'?>\n<!DOCTYPE r [\n<!ENTITY n 'caf\xE9'>\n"
         "<!ATTLIST r a CDATA '\x81\x80\x80\x80'>\n]>\n<r/>\n",
         "input conversion failed due to input error, bytes 0x81 0x80 0x80 0x80 (line 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(ReadXmlBytes(c.text, "/s.xml", &error));
        EXPECT_EQ(error, c.readError);
        const XmlWithoutDtd handed = XmlBytesWithoutDtd(c.text);
        EXPECT_STREQ(kindName(handed.kind), "Refused");
        EXPECT_EQ(handed.error, "The document type declaration cannot be read apart from the document");
        EXPECT_EQ(handed.bytes, "");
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
    ASSERT_TRUE(ReadXmlBytes(plain, "/s.xml"));
    const XmlWithoutDtd asWritten = XmlBytesWithoutDtd(plain);
    EXPECT_STREQ(kindName(asWritten.kind), "AsWritten");
    EXPECT_EQ(asWritten.bytes, "");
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
// The bytes of those blocks (as the allocator sizes them), and the most held
// at once since peak was last set to held.
struct Libxml2Bytes {
    long held = 0;
    long peak = 0;
};
Libxml2Bytes g_libxml2Bytes;

void bytesHeld(long change)
{
    g_libxml2Bytes.held += change;
    g_libxml2Bytes.peak = std::max(g_libxml2Bytes.peak, g_libxml2Bytes.held);
}
long usable(void* p)
{
    return p ? static_cast<long>(::malloc_usable_size(p)) : 0;
}

void* countedMalloc(std::size_t size)
{
    void* p = allocationFails() ? nullptr : std::malloc(size);
    g_libxml2.held += p != nullptr;
    bytesHeld(usable(p));
    return p;
}
void* countedRealloc(void* p, std::size_t size)
{
    const long before = usable(p);
    void* q = allocationFails() ? nullptr : std::realloc(p, size);
    g_libxml2.held += !p && q;
    if (q)
        bytesHeld(usable(q) - before);
    return q;
}
char* countedStrdup(const char* text)
{
    char* copy = allocationFails() ? nullptr : ::strdup(text);
    g_libxml2.held += copy != nullptr;
    bytesHeld(usable(copy));
    return copy;
}
void countedFree(void* p)
{
    g_libxml2.held -= p != nullptr;
    bytesHeld(-usable(p));
    std::free(p);
}

// libxml2's allocations go through the counting functions while one lives.
class CountedLibxml2Allocations {
public:
    CountedLibxml2Allocations()
    {
        xmlGcMemGet(&m_free, &m_malloc, &m_atomic, &m_realloc, &m_strdup);
        xmlGcMemSetup(&countedFree, &countedMalloc, &countedMalloc, &countedRealloc, &countedStrdup);
    }
    ~CountedLibxml2Allocations() { xmlGcMemSetup(m_free, m_malloc, m_atomic, m_realloc, m_strdup); }
    CountedLibxml2Allocations(const CountedLibxml2Allocations&) = delete;
    CountedLibxml2Allocations& operator=(const CountedLibxml2Allocations&) = delete;

private:
    xmlFreeFunc m_free = nullptr;
    xmlMallocFunc m_malloc = nullptr, m_atomic = nullptr;
    xmlReallocFunc m_realloc = nullptr;
    xmlStrdupFunc m_strdup = nullptr;
};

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
    XmlWithoutDtd handed;
    long made = 0;
    long leaked = 0; // libxml2's blocks made within and not freed
};

FailingRewrite rewriteFailing(const std::string& text, Failing failing, long failAt)
{
    FailingRewrite rewrite;
    xmlResetLastError();
    const long before = g_libxml2.held;
    g_libxml2 = {true, failing, failAt, 0, g_libxml2.held};
    rewrite.handed = XmlBytesWithoutDtd(text);
    g_libxml2.armed = false;
    rewrite.made = g_libxml2.made;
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
// as without failures or a refusal: Refused with its reason, or bytes that do
// not read (the text stopped where memory ran out). Never another document,
// and never the original handed on as it is, with its DOCTYPE. Each count
// runs in a child process.
TEST(XmlBytesWithoutDtd, Libxml2sAllocationsFailingEndInTheResultOrARefusal)
{
    const std::string text = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!DOCTYPE r [\n<!ENTITY n 'caf\xE9'>\n"
                             "<!ATTLIST r xmlns:p CDATA 'urn:p' k NMTOKENS #IMPLIED>\n]>\n"
                             "<r\n k=' a  b '><p:s>\xE9</p:s></r>\n";
    const HandedOn plain = handOn(text);
    ASSERT_EQ(plain.Declares(), "");
    ASSERT_TRUE(plain.read) << plain.error;
    ASSERT_EQ(doctypetest::DocumentTree(plain.read.get()), doctypetest::DocumentTree(plain.original.get()));

    // What is wrong with one rewrite, "" when nothing.
    const auto faultOf = [&](const FailingRewrite& rewrite) {
        std::string fault;
        if (rewrite.leaked != 0)
            fault += " libxml2 holds " + std::to_string(rewrite.leaked) + " blocks it made;";
        const XmlWithoutDtd& handed = rewrite.handed;
        switch (handed.kind) {
        case XmlWithoutDtd::Kind::AsWritten:
            fault += " handed on as written, its DOCTYPE with it;";
            break;
        case XmlWithoutDtd::Kind::Refused:
            if (handed.error.empty())
                fault += " refused without a reason;";
            if (!handed.bytes.empty())
                fault += " refused, and still bytes to hand on;";
            break;
        case XmlWithoutDtd::Kind::Rewritten:
            if (handed.bytes != plain.out) {
                std::string error;
                if (ReadXmlBytes(handed.bytes, "/s.xml", &error))
                    fault += " handed on another document: " + oneLine(handed.bytes);
                const DoctypePlace left = FindDoctype(handed.bytes);
                if (left.entityDeclarations != 0 || left.namesExternalSubset)
                    fault += " handed on entities or an external subset: " + oneLine(handed.bytes);
            }
            break;
        }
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
            xmlResetLastError();
            const CountedLibxml2Allocations counting;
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

// With libxml2's allocations failing, each in turn alone and each with every
// later one, a read whose reports are held, of a document whose bytes stop
// decoding in a comment (its line found by decoding the text once more) and
// that gives an ID twice, ends without a crash: the thread's handler is the
// one it had, every block libxml2 made is freed once the reports are told,
// and the read is refused with a reason. Each count runs in a child
// process. (UTF-16, whose decoder libxml2 has built in: its look-up of an
// iconv decoder leaves a block behind where it cannot copy the name.)
TEST(ReadXmlBytes, Libxml2sAllocationsFailingLeaveNoHandlerNorBlockBehind)
{
    const std::string text =
        "\xFF\xFE" + utf16("<?xml version='1.0' encoding='UTF-16'?>\n<!DOCTYPE r [\n<!ATTLIST e id ID #IMPLIED>\n]>\n"
                           "<r><e id='a'/><e id='a'/>\n<!-- ",
                           false) +
        std::string("\x00\xD8", 2) + utf16(" -->\n</r>\n", false);
    // The error a read tells and what is wrong with it, "" when nothing.
    const auto readFailing = [&](Failing failing, long failAt, long& made, std::string& error) {
        std::string fault;
        static int handlerContext = 0;
        const xmlStructuredErrorFunc handler = [](void*, xmlErrorPtr) {};
        xmlSetStructuredErrorFunc(&handlerContext, handler);
        xmlResetLastError();
        const long before = g_libxml2.held;
        g_libxml2 = {true, failing, failAt, 0, g_libxml2.held};
        {
            XmlReportsHeld held;
            error.clear();
            XmlDocOwner doc = ReadXmlBytes(text, "/s.xml", &error, &held);
            if (xmlStructuredError != handler || xmlStructuredErrorContext != &handlerContext)
                fault += " the thread's handler is not the one it had;";
            held.Tell();
        }
        g_libxml2.armed = false;
        made = g_libxml2.made;
        xmlResetLastError();
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        if (g_libxml2.held != before)
            fault += " libxml2 holds " + std::to_string(g_libxml2.held - before) + " blocks it made;";
        return fault;
    };
    for (const Failing failing : {Failing::One, Failing::From}) {
        SCOPED_TRACE(failing == Failing::One ? "alone" : "and every later one");
        long made = 0;
        long at = 0;
        bool done = false;
        std::string plain;
        std::vector<std::string> faults;
        const testsupport::ForkedEnd end = testsupport::RunForked([&](const auto& say) {
            const CountedLibxml2Allocations counting;
            long count = 0;
            std::string error;
            readFailing(Failing::One, 0, count, error); // what libxml2 makes once
            if (const std::string fault = readFailing(Failing::One, 0, count, error); !fault.empty())
                say("fault 0" + fault);
            say("made " + std::to_string(count));
            say("plain " + error);
            const std::string expected = error;
            for (long n = 1; n <= count; ++n) {
                say("at " + std::to_string(n));
                long unused = 0;
                std::string fault = readFailing(failing, n, unused, error);
                if (error.empty())
                    fault += " told no reason";
                if (!fault.empty())
                    say("fault " + std::to_string(n) + fault);
            }
            say("done");
            return 0;
        });
        for (const std::string& line : end.lines) {
            if (line.rfind("made ", 0) == 0)
                made = std::stol(line.substr(5));
            else if (line.rfind("plain ", 0) == 0)
                plain = line.substr(6);
            else if (line.rfind("at ", 0) == 0)
                at = std::stol(line.substr(3));
            else if (line == "done")
                done = true;
            else
                faults.push_back(line);
        }
        ASSERT_GE(plain.size(), 42u) << "told: " << plain;
        EXPECT_EQ(plain.substr(0, 42), "input conversion failed due to input error");
        EXPECT_EQ(plain.substr(plain.size() - 9), " (line 6)") << plain;
        EXPECT_GT(made, 0) << "libxml2 allocated nothing through the functions set for it";
        EXPECT_TRUE(end.Clean() && done) << "at allocation " << at << " of " << made << ": " << end.Describe();
        for (std::size_t i = 0; i < faults.size() && i < 3; ++i)
            ADD_FAILURE() << "allocation " << faults[i] << " (of " << made << ")";
        EXPECT_LE(faults.size(), 3u) << "and at " << faults.size() - 3 << " more counts";
    }
}

// Where libxml2, reading the file as written through its decoder, stops at
// a fault in the prolog (here its Shift_JIS decoder leaves a character cut
// in two, past a long run of half-width kana, and it reads no proper
// UTF-8), the document is refused, never handed on decoded anew in one
// stretch, which would read where the file does not.
TEST(XmlBytesWithoutDtd, APrologLibxml2CannotReadThroughItsDecoderIsRefused)
{
    const std::string text = "<?xml version='1.0' encoding='Shift_JIS'?>\n<!DOCTYPE xs:schema [\n"
                             "<!ENTITY n '\x83\\'>\n<!ATTLIST xs:schema xmlns" +
                             std::string(109, '\xBA') +
                             ":xs CDATA #FIXED 'urn:x'>\n]>\n<xs:schema>\n</xs:schema>\n";
    std::string error;
    EXPECT_FALSE(ReadXmlBytes(text, "/s.xml", &error)) << "libxml2 reads the file as written";
    EXPECT_EQ(error.rfind("Input is not proper UTF-8", 0), 0u) << error;
    const XmlWithoutDtd handed = XmlBytesWithoutDtd(text);
    EXPECT_STREQ(kindName(handed.kind), "Refused") << handed.bytes;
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

namespace {

// libxml2's tree of text, read as the reader reads it but for faults it goes
// on from: what it reads of a document whose bytes stop decoding.
XmlDocOwner readAsFarAsDecoded(const std::string& text)
{
    const XmlSilentErrors silent;
    return XmlDocOwner(xmlReadMemory(text.data(), static_cast<int>(text.size()), "/s.xml", nullptr,
                                     XmlParseOptions() | XML_PARSE_RECOVER));
}

} // namespace

// Bytes after the root that do not decode in the document's encoding end the
// text libxml2 reads there: what is handed on is the text decoded before
// them, in UTF-8, every line where it was, the declaration's entities
// blanked; libxml2 reads from it the tree it reads from the original, each
// element at its line. Where the bytes stop in the middle of markup, what is
// handed on is refused at the line where the original is.
TEST(XmlBytesWithoutDtd, BytesThatDoNotDecodeAfterTheRootEndWhatIsHandedOn)
{
    struct Case {
        const char* what;
        std::string text, handed;
    };
    // The document in UTF-8, its letters beyond ASCII as the encoding writes them.
    const auto document = [](const std::string& declared, const std::string& entity, const std::string& letters) {
        return "<?xml version='1.0' encoding='" + declared + "'?>\n<!DOCTYPE r [\n<!ENTITY n '" + entity +
               "'>\n<!ATTLIST r xmlns:p CDATA 'urn:p' a CDATA '" + letters + "'>\n]>\n<r\n k='" + letters +
               "'>\n<p:c>" + letters + "</p:c>\n</r>\n";
    };
    const auto handed = [](const std::string& mark, const std::string& declared, const std::string& entity,
                           const std::string& letters) {
        return mark + "<?xml version='1.0' " + Blanked("encoding='" + declared + "'") + "?>\n<!DOCTYPE r [\n" +
               Blanked("<!ENTITY n '" + entity + "'>") + "\n<!ATTLIST r xmlns:p CDATA 'urn:p'" +
               Blanked(" a CDATA '" + letters + "'") + ">\n]>\n<r\n k='" + letters + "'>\n<p:c>" + letters +
               "</p:c>\n</r>\n";
    };
    const std::string euro = "\xE2\x82\xAC\xC5\x93", nihon = "\xE6\x97\xA5\xE6\x9C\xAC";
    const Case cases[] = {
        {"windows-1252, 0x81 after the root",
         document("windows-1252", "caf\xE9", "\x80\x9C") + "\x81 <!-- after -->\n<!-- more -->\n",
         handed("", "windows-1252", "caf\xC3\xA9", euro)},
        {"UTF-16LE, an odd last byte",
         "\xFF\xFE" + utf16(document("UTF-16", "caf\xC3\xA9", nihon) + "<!-- after -->", false) + "\x0A",
         handed("\xEF\xBB\xBF", "UTF-16", "caf\xC3\xA9", nihon) + "<!-- after -->"},
        {"Shift_JIS, a lead byte with no character after the root",
         document("Shift_JIS", "\x83\x5C", "\x93\xFA\x96\x7B") + "\x85\x40\n<!-- after -->\n",
         handed("", "Shift_JIS", "\xE3\x82\xBD", nihon)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HandedOn handedOn = handOn(c.text);
        ASSERT_TRUE(handedOn.original) << handedOn.error;
        EXPECT_EQ(handedOn.Declares(), "");
        EXPECT_EQ(handedOn.out, c.handed);
        ASSERT_TRUE(handedOn.read) << handedOn.error;
        EXPECT_EQ(doctypetest::DocumentTree(handedOn.read.get()), doctypetest::DocumentTree(handedOn.original.get()));
        EXPECT_EQ(doctypetest::DocumentTree(handedOn.read.get()),
                  doctypetest::DocumentTree(readAsFarAsDecoded(c.text).get()));
    }

    // The bytes stop inside a comment after the root: the original is
    // refused there, and so is what is handed on, at the same line.
    const std::string inComment = document("windows-1252", "caf\xE9", "\x80") + "\n<!-- \x81 -->\n";
    std::string error;
    EXPECT_FALSE(ReadXmlBytes(inComment, "/s.xml", &error));
    EXPECT_EQ(error, "input conversion failed due to input error, bytes 0x81 0x20 0x2D 0x2D (line 11)");
    const XmlWithoutDtd cut = XmlBytesWithoutDtd(inComment);
    ASSERT_STREQ(kindName(cut.kind), "Rewritten") << cut.error;
    EXPECT_EQ(cut.bytes, handed("", "windows-1252", "caf\xC3\xA9", "\xE2\x82\xAC") + "\n<!-- ");
    EXPECT_FALSE(ReadXmlBytes(cut.bytes, "/s.xml", &error));
    EXPECT_EQ(error, "Comment not terminated (line 11)");
    EXPECT_EQ(doctypetest::DocumentTree(readAsFarAsDecoded(cut.bytes).get()),
              doctypetest::DocumentTree(readAsFarAsDecoded(inComment).get()));
}

// An entity the declaration declares, used in the default an ATTLIST gives:
// the entity's declaration is blanked. In a namespace declaration's default
// the use stays where it stands, for libxml2 to refuse there, whatever the
// encoding; any other default goes (a CDATA attribute whole, a typed one's
// default alone), the use with it, and what is handed on reads. The
// original reads.
TEST(XmlBytesWithoutDtd, AnEntityInAnAttributeListDefaultIsRefusedOnlyWhereItDeclaresANamespace)
{
    struct Case {
        const char* what;
        std::string text;
        long line;                     // of the default where it is refused there, else 0
        std::size_t attributeDefaults; // namespace declarations aside
    };
    const Case cases[] = {
        {"a CDATA default", "<!DOCTYPE r [\n<!ENTITY n 'v'>\n<!ATTLIST r a CDATA '&n;'>\n]>\n<r/>\n", 0, 1},
        {"a typed default", "<!DOCTYPE r [\n<!ENTITY n 'v'>\n<!ATTLIST r a NMTOKEN '&n;'>\n]>\n<r a=' w '/>\n", 0, 1},
        {"a namespace's default", "<!DOCTYPE r [\n<!ENTITY n 'p'>\n\n<!ATTLIST r xmlns:p CDATA 'urn:&n;'>\n]>\n<r/>\n",
         4, 0},
        {"the second attribute of a list over lines",
         "<!DOCTYPE r [\n<!ENTITY n 'v'>\n<!ATTLIST r\n  a CDATA 'plain'\n  b CDATA 'x&n;y'>\n]>\n<r/>\n", 0, 2},
        {"a namespace's default after another attribute, in windows-1252",
         "<?xml version='1.0' encoding='windows-1252'?>\n<!DOCTYPE xs:schema [\n<!ENTITY t 'urn:\x80'>\n"
         "<!ATTLIST xs:schema targetNamespace CDATA '&t;'\n  xmlns:p CDATA '&t;'>\n]>\n"
         "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'/>\n",
         5, 1},
        {"UTF-16LE",
         "\xFF\xFE" + utf16("<?xml version='1.0' encoding='UTF-16'?>\n<!DOCTYPE r [\n<!ENTITY n '\xE6\x97\xA5'>\n"
                            "<!ATTLIST r xmlns CDATA '&n;'>\n]>\n<r/>\n",
                            false),
         4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const XmlDocOwner original = ReadXmlBytes(c.text, "/s.xml", &error);
        ASSERT_TRUE(original) << error;
        const XmlWithoutDtd handed = XmlBytesWithoutDtd(c.text);
        ASSERT_STREQ(kindName(handed.kind), "Rewritten") << handed.error;
        EXPECT_EQ(handed.attributeDefaults.size(), c.attributeDefaults);
        const DoctypePlace left = FindDoctype(handed.bytes);
        EXPECT_EQ(left.entityDeclarations, 0u);
        const XmlDocOwner read = ReadXmlBytes(handed.bytes, "/s.xml", &error);
        if (c.line == 0) {
            ASSERT_TRUE(read) << error;
            EXPECT_EQ(doctypetest::DocumentTree(read.get()), doctypetest::DocumentTree(original.get()));
            continue;
        }
        EXPECT_FALSE(read);
        const std::string entity = c.text.find("ENTITY t") != std::string::npos ? "t" : "n";
        EXPECT_EQ(error, "Entity '" + entity + "' not defined (line " + std::to_string(c.line) + ")");
    }
}

namespace {

// What the thread's handler hears: each report's domain, line and message.
struct Heard {
    int domain = 0;
    int line = 0;
    bool placed = false; // it names a file
    std::string message;
};

void hear(void* context, xmlErrorPtr error)
{
    if (error)
        static_cast<std::vector<Heard>*>(context)->push_back(
            {error->domain, error->line, error->file != nullptr, error->message ? error->message : ""});
}

// The thread's handler hears into heard while one lives.
class Hearing {
public:
    explicit Hearing(std::vector<Heard>& heard) { xmlSetStructuredErrorFunc(&heard, &hear); }
    ~Hearing() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    Hearing(const Hearing&) = delete;
    Hearing& operator=(const Hearing&) = delete;
};

std::string described(const std::vector<Heard>& heard)
{
    std::string out;
    for (const Heard& h : heard)
        out += std::to_string(h.domain) + "@" + std::to_string(h.line) + " " + h.message;
    return out;
}

} // namespace

// Bytes that do not decode end the text libxml2 reads: the reader tells
// them with the line (and column) where they stand, in its error and to the
// thread's handler, before the fault their end causes (an unterminated
// comment, an element left open); a fault that came before them is still
// the one told.
TEST(ReadXmlBytes, BytesThatDoNotDecodeAreToldWhereTheyStand)
{
    struct Case {
        const char* what;
        std::string text;
        std::string error;
        int undecodedLine; // told to the handler
    };
    const std::string cp1252 = "<?xml version='1.0' encoding='windows-1252'?>\n";
    const Case cases[] = {
        {"in a comment before the root", cp1252 + "<!-- \x81 -->\n<r/>\n",
         "input conversion failed due to input error, bytes 0x81 0x20 0x2D 0x2D (line 2)", 2},
        {"in the root's text", cp1252 + "<r>\n\n\x81</r>\n",
         "input conversion failed due to input error, bytes 0x81 0x3C 0x2F 0x72 (line 4)", 4},
        {"Shift_JIS", "<?xml version='1.0' encoding='Shift_JIS'?>\n<r>\x93\xFA\n\x85\x40</r>\n",
         "input conversion failed due to input error, bytes 0x85 0x40 0x3C 0x2F (line 3)", 3},
        {"after a fault", cp1252 + "<r>\n</x>\n\x81<!-- -->\n", "Opening and ending tag mismatch: r line 2 and x (line 3)",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Heard> heard;
        std::string error;
        bool read = false;
        {
            const Hearing hearing(heard);
            read = ReadXmlBytes(c.text, "/s.xml", &error) != nullptr;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(error, c.error);
        const auto undecoded =
            std::find_if(heard.begin(), heard.end(), [](const Heard& h) { return h.domain == XML_FROM_I18N; });
        ASSERT_NE(undecoded, heard.end()) << described(heard);
        EXPECT_EQ(undecoded->line, c.undecodedLine);
        EXPECT_TRUE(undecoded->placed);
        EXPECT_EQ(undecoded->message.rfind("input conversion failed due to input error, bytes 0x", 0), 0u)
            << undecoded->message;
        // Every report of the read is told at a line.
        for (const Heard& h : heard)
            EXPECT_GT(h.line, 0) << h.message;
    }
}

// Reports held back from the thread's handler reach it on Tell, all of them
// in their order, once; on Drop, or where the holder ends untold, never.
TEST(ReadXmlBytes, HeldReportsWaitForTellInTheirOrder)
{
    const std::string documents[] = {
        "<a>\n  <b>\n</a>\n",
        "<?xml version='1.0' encoding='windows-1252'?>\n<!-- \x81 -->\n<r/>\n",
        "<a xmlns:p=\"not a uri\">\n<p:b/></a>\n",
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        std::vector<Heard> told;
        std::string toldError;
        {
            const Hearing hearing(told);
            ReadXmlBytes(text, "/s.xml", &toldError);
        }
        ASSERT_FALSE(told.empty());

        std::vector<Heard> heard;
        std::string error;
        {
            const Hearing hearing(heard);
            XmlReportsHeld held;
            ReadXmlBytes(text, "/s.xml", &error, &held);
            EXPECT_EQ(described(heard), "") << "heard before Tell";
            held.Tell();
            EXPECT_EQ(described(heard), described(told));
            EXPECT_EQ(heard.size(), told.size());
            held.Tell();
            EXPECT_EQ(heard.size(), told.size()) << "told twice";
        }
        EXPECT_EQ(error, toldError);

        heard.clear();
        {
            const Hearing hearing(heard);
            XmlReportsHeld dropped;
            ReadXmlBytes(text, "/s.xml", nullptr, &dropped);
            dropped.Drop();
            dropped.Tell();
            XmlReportsHeld untold;
            ReadXmlBytes(text, "/s.xml", nullptr, &untold);
        }
        EXPECT_EQ(described(heard), "");
    }
}

// Text decoded as far as libxml2 decodes it: up to the first bytes that are
// no character of the encoding, or a character cut off at the end, however
// far into the text, where pieces of it are decoded one after another.
TEST(DecodeXmlTextAsRead, DecodesAsFarAsLibxml2Reads)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* encoding;
        bool decoder, complete;
        std::size_t decodedBytes;
        std::string utf8;
    };
    // A Shift_JIS letter of two bytes across the first 64 KiB.
    std::string across(65535, 'a');
    across += "\x93\xFA";
    std::string farCut(150000, 'b');
    farCut += "\x81xyz";
    const Case cases[] = {
        {"windows-1252, all of it", "caf\xE9 \x80", "windows-1252", true, true, 6, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"windows-1252, 0x81", "ab\x81" "cd", "windows-1252", true, false, 2, "ab"},
        {"windows-1252, 0x81 at 150,000 bytes", farCut, "windows-1252", true, false, 150000, std::string(150000, 'b')},
        {"UTF-16LE, an odd last byte", std::string("a\0b\0c", 5), "UTF-16LE", true, false, 4, "ab"},
        {"Shift_JIS, a lead byte with no character", "\x93\xFA\x85\x40x", "Shift_JIS", true, false, 2,
         "\xE6\x97\xA5"},
        {"Shift_JIS, a letter across pieces", across, "Shift_JIS", true, true, across.size(),
         std::string(65535, 'a') + "\xE6\x97\xA5"},
        {"nothing", "", "windows-1252", true, true, 0, ""},
        {"no such decoder", "abc", "x-no-such-encoding", false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string utf8 = "left over";
        const DecodedPrefix decoded = DecodeXmlTextAsRead(c.bytes, c.encoding, utf8);
        EXPECT_EQ(decoded.decoder, c.decoder);
        EXPECT_EQ(decoded.complete, c.complete);
        EXPECT_EQ(decoded.bytes, c.decodedBytes);
        EXPECT_TRUE(utf8 == c.utf8) << utf8.substr(0, 80);
        // All or nothing.
        std::string whole = "left over";
        EXPECT_EQ(DecodeXmlText(c.bytes, c.encoding, whole), c.complete);
        EXPECT_TRUE(whole == (c.complete ? c.utf8 : std::string())) << whole.substr(0, 80);
    }
}

// The defaults the attribute lists give, as libxml2 reads them: a value or
// #FIXED, not #IMPLIED or #REQUIRED, namespace declarations aside, those a
// parameter entity declares included; each declaration, a second of one
// attribute too.
TEST(FindDoctype, CountsTheDefaultsTheAttributeListsGive)
{
    struct Case {
        const char* what;
        std::string text;
        std::size_t defaults;
    };
    const Case cases[] = {
        {"value, #IMPLIED, #REQUIRED, #FIXED",
         "<!DOCTYPE r [<!ATTLIST r a CDATA 'x' b CDATA #IMPLIED c CDATA #REQUIRED d CDATA #FIXED 'y'>]><r/>", 2},
        {"namespace declarations aside",
         "<!DOCTYPE r [<!ATTLIST r xmlns CDATA 'u' xmlns:p CDATA 'v' xmlnsx CDATA 'w' p:q CDATA 'z'>]><r/>", 2},
        {"enumerated and tokens", "<!DOCTYPE r [<!ATTLIST r a (x|y) 'x' b NMTOKENS 'c d' i ID #IMPLIED>]><r/>", 2},
        {"declared twice: the first holds", "<!DOCTYPE r [<!ATTLIST r a CDATA '1'>\n<!ATTLIST r a CDATA '2'>]><r/>", 1},
        {"through a parameter entity", "<!DOCTYPE r [<!ENTITY % p '<!ATTLIST r a CDATA \"1\">'>%p;]><r/>", 1},
        {"in windows-1252",
         "<?xml version='1.0' encoding='windows-1252'?>\n<!DOCTYPE r [<!ATTLIST r a CDATA '\x80'>]><r/>", 1},
        {"no attribute list", "<!DOCTYPE r [<!ENTITY n 'v'>]><r/>", 0},
        {"no declaration", "<r a='1'/>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindDoctype(c.text).attributeDefaults.size(), c.defaults);
        EXPECT_EQ(XmlBytesWithoutDtd(c.text).attributeDefaults.size(), c.defaults);
    }
}

// A subset of 50,000 attribute lists, each giving another element a default,
// is scanned for as little as one whose lists give none (#IMPLIED): libxml2
// keeps no table of the defaults (whose look-ups cost it time far beyond
// the subset's length), and its allocations grow with the subset, as for
// 5,000. Measured in libxml2's own allocations, in a child process.
TEST(FindDoctype, AttributeListsByTheThousandKeepNoTableOfTheirDefaults)
{
    const auto subset = [](int count, const char* given) {
        std::string text = "<!DOCTYPE r [\n";
        for (int n = 0; n < count; ++n)
            text += "<!ATTLIST e" + std::to_string(n) + " a CDATA " + given + ">\n";
        return text + "]>\n<r/>\n";
    };
    struct Scan {
        const char* what;
        std::string text;
        std::size_t defaults;
    };
    const Scan scans[] = {
        {"50,000 defaults", subset(50000, "'x'"), 50000},
        {"50,000 without", subset(50000, "#IMPLIED"), 0},
        {"5,000 defaults", subset(5000, "'x'"), 5000},
    };
    const testsupport::ForkedEnd end = testsupport::RunForked([&](const auto& say) {
        const CountedLibxml2Allocations counting;
        FindDoctype(scans[2].text); // what libxml2 makes once
        for (const Scan& scan : scans) {
            g_libxml2 = {false, Failing::One, 0, 0, g_libxml2.held};
            g_libxml2.armed = true; // counted, none failing (failAt 0)
            g_libxml2Bytes.peak = g_libxml2Bytes.held;
            const long start = g_libxml2Bytes.held;
            const DoctypePlace place = FindDoctype(scan.text);
            g_libxml2.armed = false;
            say(std::to_string(g_libxml2.made) + " " + std::to_string(g_libxml2Bytes.peak - start) + " " +
                std::to_string(place.attributeDefaults.size()) + " " + std::to_string(place.inPlace));
        }
        return 0;
    });
    ASSERT_TRUE(end.Clean()) << end.Describe();
    ASSERT_EQ(end.lines.size(), 3u);
    long made[3] = {}, peak[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(scans[i].what);
        std::size_t defaults = 0;
        int inPlace = 0;
        ASSERT_EQ(std::sscanf(end.lines[i].c_str(), "%ld %ld %zu %d", &made[i], &peak[i], &defaults, &inPlace), 4)
            << end.lines[i];
        EXPECT_EQ(defaults, scans[i].defaults);
        EXPECT_EQ(inPlace, 1);
    }
    EXPECT_GT(made[2], 0) << "libxml2 allocated nothing through the functions set for it";
    // Ten times the lists, about ten times the allocations (libxml2's name
    // dictionary grows by steps).
    EXPECT_LE(made[0], 15 * made[2]) << "allocations for 50,000 lists against 5,000";
    EXPECT_LE(peak[0], peak[1] + peak[1] / 2) << "bytes held at once, defaults given against none";
}

namespace {

// The entities libxml2 declares while it reads bytes as a schema's parts are
// read (entities substituted), its faults aside.
int entitiesDeclared(const std::string& bytes)
{
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!ctxt || !ctxt->sax)
        return -1;
    int declared = 0;
    ctxt->_private = &declared;
    ctxt->sax->entityDecl = [](void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                               const xmlChar* systemId, xmlChar* content) {
        ++*static_cast<int*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
        xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
    };
    ctxt->sax->serror = [](void*, xmlErrorPtr) {};
    const XmlSilentErrors silent;
    xmlFreeDoc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), "/s.xml", nullptr,
                                 XmlParseOptions() | XML_PARSE_NOENT));
    return declared;
}

} // namespace

// An encoding named as no decoder of the system names it, which libxml2 may
// still find a decoder for (one that matches names loosely, and drops what
// it decoded last where bytes do not decode): whatever libxml2 makes of it,
// a document whose declaration libxml2 reads is never handed on as written.
TEST(XmlBytesWithoutDtd, ALooselyNamedEncodingIsNeverHandedOnWithItsEntities)
{
    for (const char* encoding : {"Shif-t_JIS", "Shift_JIS"}) {
        for (const std::size_t length : {0u, 300u, 2000u}) {
            const std::string text = "<?xml version='1.0' encoding='" + std::string(encoding) +
                                     "'?>\n<!DOCTYPE r [<!ENTITY n 'v'>]>\n<r>" + std::string(length, 'a') +
                                     "</r>\n<!-- \x85\x40 -->\n";
            SCOPED_TRACE(std::string(encoding) + ", " + std::to_string(length) + " letters in the root");
            const XmlWithoutDtd handed = XmlBytesWithoutDtd(text);
            if (handed.kind == XmlWithoutDtd::Kind::AsWritten) {
                EXPECT_EQ(entitiesDeclared(text), 0) << "handed on as written";
            } else if (handed.kind == XmlWithoutDtd::Kind::Rewritten) {
                EXPECT_EQ(entitiesDeclared(handed.bytes), 0);
            }
        }
    }
}
