// The XDR reader refuses a schema beyond its byte bound before it parses or
// models it (the export's check and Load DTD/Schema read through it), and
// holds an element type's name once however many attributes it has.

#include "schema/AttList.h"
#include "schema/Dtd.h"
#include "schema/XdrSchema.h"

#include "support/HostileXsd.h"
#include "support/TempDir.h"
#include "support/XdrSchemas.h"

#include <gtest/gtest.h>

using namespace tarnwick;

TEST(XdrReaderBoundsTest, ASchemaBeyondTheByteBoundIsRefusedBeforeItIsModelled)
{
    testsupport::TempDir dir;
    std::string body;
    while (body.size() <= CBaseSchema::kDefaultMaxBytes)
        body += "<ElementType name='e" + std::to_string(body.size()) + "'/>\n";
    const std::string text = Xdr(body);
    const std::string path = dir.write("big.xdr", text).string();
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "text");
        CDTD model;
        CXdrSchema reader(&model);
        testsupport::expectBounded("big", [&] {
            EXPECT_FALSE(fromFile ? reader.Read(path) : reader.ReadText(text, path));
        });
        EXPECT_NE(reader.GetLoadError().find(std::to_string(CBaseSchema::kDefaultMaxBytes)), std::string::npos)
            << reader.GetLoadError();
        EXPECT_TRUE(model.GetElements().empty());
        EXPECT_EQ(reader.GetDocument(), nullptr);
    }
    // Just within the bound it is read.
    CDTD model;
    CXdrSchema reader(&model);
    reader.SetMaxBytes(text.size());
    EXPECT_TRUE(reader.Read(path)) << reader.GetLoadError();
    EXPECT_FALSE(model.GetElements().empty());
}

TEST(XdrReaderBoundsTest, ALongElementTypeNameIsHeldOnceForItsAttributes)
{
    testsupport::TempDir dir;
    const std::string name(1024 * 1024, 'n');
    std::string body = "<ElementType name='" + name + "' content='eltOnly'>";
    for (int i = 0; i < 2000; ++i)
        body += "<attribute type='k" + std::to_string(i) + "'/>";
    const std::string path = dir.write("long.xdr", Xdr(body + "</ElementType>")).string();
    CDTD model;
    CXdrSchema reader(&model);
    testsupport::expectBounded("long name", [&] { EXPECT_TRUE(reader.Read(path)) << reader.GetLoadError(); });
    const CAttList* list = model.FindAttList(name);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2000u);
}
