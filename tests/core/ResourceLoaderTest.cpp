#include "core/ResourceLoader.h"
#include "core/XmlParse.h"

#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tarnwick;

TEST(ResourceLoader, ResolvesAgainstTheNamingDocument)
{
    struct Case {
        const char* base;
        const char* name;
        bool ok;
        const char* location;
        bool local;
    };
    const Case cases[] = {
        {"/data/dtd/main.dtd", "sub/x.ent", true, "/data/dtd/sub/x.ent", true},
        {"/data/dtd/", "../y.ent", true, "/data/y.ent", true},
        {"/data/dtd/main.dtd", "/abs/z.ent", true, "/abs/z.ent", true},
        {"/data/dtd/main.dtd", "win\\dir\\w.ent", true, "/data/dtd/win/dir/w.ent", true},
        // Plain names keep '%', '#' and '?' as the file names they are.
        {"/data/", "a%20b#c?.dtd", true, "/data/a%20b#c?.dtd", true},
        {"file:///data/dtd/main.dtd", "x.ent", true, "/data/dtd/x.ent", true},
        {"/data/main.dtd", "file:///etc/other.ent", true, "/etc/other.ent", true},
        {"http://h/s/main.xsd", "b.xsd", true, "http://h/s/b.xsd", false},
        {"http://h/s/main.xsd", "/etc/passwd", true, "http://h/etc/passwd", false},
        {"/data/main.dtd", "https://h/x.dtd", true, "https://h/x.dtd", false},
        // A remote document names no local file; no other scheme is read.
        {"http://h/s/main.xsd", "file:///etc/passwd", false, "", false},
        {"https://h/s/main.xsd", "FILE:/etc/passwd", false, "", false},
        {"/data/main.dtd", "ftp://h/x.dtd", false, "", false},
        {"/data/main.dtd", "file://otherhost/x.dtd", false, "", false},
        {"/data/main.dtd", "", false, "", false},
    };
    for (const auto& c : cases) {
        ResolvedResource out;
        std::string error;
        EXPECT_EQ(ResolveResource(c.base, c.name, out, error), c.ok) << c.base << " + " << c.name;
        if (c.ok) {
            EXPECT_EQ(out.location, c.location) << c.name;
            EXPECT_EQ(out.local, c.local) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

TEST(ResourceLoader, ReadsLocalFilesWithinTheLimit)
{
    testsupport::TempDir dir;
    const auto path = dir.write("a.dtd", "0123456789");
    std::string bytes, error;
    ASSERT_TRUE(ReadResource({path.string(), true}, bytes, error));
    EXPECT_EQ(bytes, "0123456789");
    FetchLimits small;
    small.maxBytes = 5;
    bytes = "kept";
    EXPECT_FALSE(ReadResource({path.string(), true}, bytes, error, small));
    EXPECT_EQ(bytes, "kept");
    EXPECT_FALSE(ReadResource({dir.path().string(), true}, bytes, error));
    EXPECT_FALSE(ReadResource({dir.file("none").string(), true}, bytes, error));
}

TEST(ResourceLoader, RemoteDocumentsThroughTheLoader)
{
    testsupport::LocalHttpServer server({{"/d.xml", {"200 OK", "<r/>"}}});
    std::string location, error;
    XmlDocOwner doc = LoadXmlDocument("", server.url("/d.xml"), &location, &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(location, server.url("/d.xml"));
    EXPECT_FALSE(LoadXmlDocument("", server.url("/none.xml"), &location, &error));
}

TEST(XmlResourceGate, ServesOnlyWhatItHolds)
{
    XmlResourceGate gate({{"/s/a.xsd", "A"}, {"http://h/b.xsd", "B"}});
    ASSERT_TRUE(gate.Find("/s/a.xsd"));
    EXPECT_EQ(*gate.Find("file:///s/./x/../a.xsd"), "A");
    EXPECT_EQ(*gate.Find("/s/a%2Exsd"), "A");
    EXPECT_EQ(*gate.Find("http://h/b.xsd"), "B");
    EXPECT_FALSE(gate.Find("/etc/passwd"));
    EXPECT_FALSE(gate.Find("http://h/c.xsd"));
}
