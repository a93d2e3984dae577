#include "core/XmlParse.h"
#include "core/XmlDoctypeSpan.h"
#include "support/HostileXsd.h"

#include <gtest/gtest.h>

#include <libxml/xmlerror.h>

#include <string>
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

// The text with every byte but its line ends as a blank.
std::string blanked(std::string text)
{
    for (char& c : text)
        if (c != '\n' && c != '\r')
            c = ' ';
    return text;
}

} // namespace

// A document's DOCTYPE is handed on as blanks in its place: every other byte,
// and each line end within the declaration, stays where it was, so a later
// fault is told at its line as written; libxml2 reads no DOCTYPE in it. The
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
         "<!ENTITY % p '<!ENTITY q \"z\">'>\n%p;\n]  >",
         "\n<!-- after -->\n" + root},
        {"CR LF line ends", "<?xml version='1.0'?>\r\n", "<!DOCTYPE r [\r\n<!ENTITY n 'v'>\r\n]>",
         "\r\n<r\r\n a='1'/>\r\n"},
        {"a byte-order mark, the root on the declaration's last line", "\xEF\xBB\xBF",
         "<!DOCTYPE r [\n<!ENTITY n 'caf\xC3\xA9'>\n]>", root},
        {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!-- caf\xE9 -->\n",
         "<!DOCTYPE r [\n<!ENTITY n 'caf\xE9'>\n]>", "\n<r>\xE9</r>\n"},
        {"windows-1252", "<?xml version='1.0' encoding='windows-1252'?>\n<!-- \x80 -->\n",
         "<!DOCTYPE r [\n<!ENTITY n '\x80\x9C'>\n]>", "\n<r>\x80</r>\n"},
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
        EXPECT_TRUE(out == c.before + blanked(c.doctype) + c.after) << out.substr(0, 400);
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
    EXPECT_TRUE(out == blanked(doctype) + after) << out;
    std::string error;
    EXPECT_FALSE(ReadXmlBytes(out, "/s.xml", &error));
    EXPECT_EQ(error, "Entity 'n' not defined (line 5)");
}

// Where the declaration's bytes cannot be blanked in place (UTF-16), the
// document is written out again without it; one without a DOCTYPE is handed
// on as it is.
TEST(XmlBytesWithoutDtd, OtherwiseWritesTheDocumentWithoutIt)
{
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<?xml version='1.0' encoding='UTF-16'?>\n<!DOCTYPE r [\n<!ENTITY n 'v'>\n]>\n"
                                    "<r a='1'/>\n"))
        utf16 += {c, '\0'};
    XmlDocOwner doc = ReadXmlBytes(utf16, "/s.xml");
    ASSERT_TRUE(doc);
    const std::string out = XmlBytesWithoutDtd(doc.get(), utf16);
    const XmlDocOwner read = ReadXmlBytes(out, "/s.xml");
    ASSERT_TRUE(read) << out;
    EXPECT_EQ(read->intSubset, nullptr);
    EXPECT_EQ(XmlAttrValueUtf8(xmlDocGetRootElement(read.get()), "a"), "1");

    const std::string plain = "<?xml version='1.0'?>\n<!-- <!DOCTYPE r> -->\n<r/>\n";
    doc = ReadXmlBytes(plain, "/s.xml");
    ASSERT_TRUE(doc);
    EXPECT_EQ(XmlBytesWithoutDtd(doc.get(), plain), plain);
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
