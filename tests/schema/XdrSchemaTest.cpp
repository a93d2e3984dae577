#include "schema/Dtd.h"
#include "schema/XdrSchema.h"

#include "support/TempDir.h"
#include "support/XdrSchemas.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

struct Read {
    bool ok = false;
    bool found = false;
};

class XdrSchemaTest : public ::testing::Test {
protected:
    Read read(const std::string& text)
    {
        model = std::make_unique<CDTD>();
        CXdrSchema reader(model.get());
        Read r;
        r.ok = reader.Read(dir.write("s.xdr", text).string());
        r.found = reader.SchemaFound();
        return r;
    }
    testsupport::TempDir dir;
    std::unique_ptr<CDTD> model;
};

} // namespace

TEST_F(XdrSchemaTest, ElementTypesBecomeDeclarations)
{
    const auto r = read(Xdr(kXdrDeclarations));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.found);
    const CElement* a = model->FindElement("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetKind(), kContentElements);
    ASSERT_TRUE(a->GetContentModel());
    EXPECT_TRUE(a->GetContentModel()->IsChoice());
    EXPECT_EQ(a->GetContentModel()->ToText(), "(b|c*)");
    EXPECT_EQ(model->FindElement("s")->GetContentModel()->ToText(), "(o?,p*,q+)");
    EXPECT_EQ(model->FindElement("t")->GetKind(), kContentText);
    EXPECT_EQ(model->FindElement("e")->GetKind(), kContentEmpty);
    // No content attribute: mixed, with the child names.
    EXPECT_EQ(model->FindElement("m")->GetKind(), kContentMixed);
    EXPECT_EQ(model->FindElement("m")->GetChildNames(), (std::vector<std::string>{"b", "t"}));

    const CAttList* list = model->FindAttList("a");
    ASSERT_TRUE(list);
    const CAttribute* id = list->FindAttribute("id");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->type, kAttrCData);
    EXPECT_EQ(id->defaultKind, kDefaultValue);
    EXPECT_TRUE(id->defaultValue.empty());
    EXPECT_TRUE(model->GetRootElementName().empty());
}

TEST_F(XdrSchemaTest, Failures)
{
    // A second declaration of a name makes the whole read fail, as does a second attribute.
    EXPECT_FALSE(read(Xdr("<ElementType name='a' content='empty'/><ElementType name='a' content='empty'/>")).ok);
    EXPECT_FALSE(read(Xdr("<ElementType name='a'><attribute type='x'/><attribute type='x'/></ElementType>")).ok);
    EXPECT_FALSE(read("<Schema><ElementType name='a'>").ok);
    EXPECT_FALSE(read("").ok);

    // No Schema element: read, but nothing found.
    auto r = read("<doc><ElementType name='a'/></doc>");
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(model->FindElement("a"));

    // Prefixed schema elements are not recognised.
    r = read("<s:Schema xmlns:s='urn:schemas-microsoft-com:xml-data'><s:ElementType name='a'/></s:Schema>");
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(model->FindElement("a"));

    model = std::make_unique<CDTD>();
    CXdrSchema missing(model.get());
    EXPECT_FALSE(missing.Read(dir.file("missing.xdr").string()));
}

TEST_F(XdrSchemaTest, EntitiesAreNotExpanded)
{
    // An external entity in the document is neither read nor substituted.
    const std::string secret = dir.write("secret.txt", "SECRET").string();
    const auto path = dir.write("e.xdr", "<!DOCTYPE Schema [<!ENTITY x SYSTEM 'file://" + secret +
                                             "'>]>\n<Schema><ElementType name='a' content='empty'>&x;</ElementType>"
                                             "</Schema>");
    model = std::make_unique<CDTD>();
    CXdrSchema reader(model.get());
    ASSERT_TRUE(reader.Read(path.string()));
    EXPECT_TRUE(model->FindElement("a"));
    xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(reader.GetDocument()));
    const std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    EXPECT_EQ(text.find("SECRET"), std::string::npos);

    // An external entity in an attribute value is not well-formed XML.
    EXPECT_FALSE(read("<!DOCTYPE Schema [<!ENTITY x SYSTEM 'file://" + secret +
                      "'>]>\n<Schema><ElementType name='&x;'/></Schema>")
                     .ok);
}

TEST_F(XdrSchemaTest, AnEntityInAnAttributeValueIsRefusedWithItsName)
{
    // Each reading of such a value would expand every reference again: a
    // schema whose attributes name entities is not read.
    const std::string text = "<!DOCTYPE Schema [<!ENTITY n 'a'>]>\n<Schema>\n<ElementType name='&n;'/></Schema>";
    model = std::make_unique<CDTD>();
    CXdrSchema reader(model.get());
    EXPECT_FALSE(reader.Read(dir.write("n.xdr", text).string()));
    EXPECT_EQ(reader.GetLoadError(),
              "An attribute value names the entity 'n': entities are not read in attribute values (line 3)");
    EXPECT_FALSE(reader.GetDocument());
    EXPECT_FALSE(model->FindElement("a"));
    // The name as the schema spells it (UTF-8, as libxml2's reasons are).
    const std::string named = "<!DOCTYPE Schema [<!ENTITY \xC3\xBC 'a'>]><Schema><ElementType name='&\xC3\xBC;'/></Schema>";
    EXPECT_FALSE(reader.ReadText(named, "u.xdr"));
    EXPECT_NE(reader.GetLoadError().find("'\xC3\xBC'"), std::string::npos) << reader.GetLoadError();
}
