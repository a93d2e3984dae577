#include "core/XmlParse.h"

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
