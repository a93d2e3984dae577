#include "core/ResourceLoader.h"
#include "core/Url.h"
#include "core/XmlParse.h"

#include "support/LocalHttpServer.h"
#include "support/PathTexts.h"
#include "support/TempDir.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <condition_variable>
#include <mutex>
#include <thread>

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
        // A backslash is a letter of a file's name.
        {"/data/dtd/main.dtd", "win\\dir\\w.ent", true, "/data/dtd/win\\dir\\w.ent", true},
        // Plain names keep '%', '#' and '?' as the file names they are.
        {"/data/", "a%20b#c?.dtd", true, "/data/a%20b#c?.dtd", true},
        {"file:///data/dtd/main.dtd", "x.ent", true, "/data/dtd/x.ent", true},
        // A relative name's ".." is taken by text, as a URI reference's; an
        // absolute path's or file: URL's is left to the system, which
        // resolves it after a symbolic link before it.
        {"/data/dtd/main.dtd", "link/../x.ent", true, "/data/dtd/x.ent", true},
        {"/data/dtd/main.dtd", "/data/link/../x.ent", true, "/data/link/../x.ent", true},
        // An absolute path stays as written, as libxml2 takes it.
        {"/data/dtd/main.dtd", "/data//./link/../x.ent", true, "/data//./link/../x.ent", true},
        {"/data/dtd/main.dtd", "file:///data/link/../x.ent", true, "/data/link/../x.ent", true},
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

TEST(ResourceLoader, RefusesAPipeWithoutWaiting)
{
    testsupport::TempDir dir;
    const testsupport::TestFifo fifo(dir.file("pipe.xsd"));
    ASSERT_TRUE(fifo.made());
    bool read = true;
    std::string error;
    EXPECT_TRUE(fifo.endsWithin(std::chrono::seconds(20), [&] {
        std::string bytes;
        read = ReadResource({fifo.path().string(), true}, bytes, error);
    }));
    EXPECT_FALSE(read);
    EXPECT_NE(error.find("pipe.xsd"), std::string::npos) << error;
}

// A file: URL whose "%00" decodes to a NUL names no file: the part before
// it is never read in its place.
TEST(ResourceLoader, ANulInADecodedPathOpensNothing)
{
    testsupport::TempDir dir;
    const auto path = dir.write("real.xsd", "<r/>");
    ResolvedResource where;
    std::string error;
    ASSERT_TRUE(ResolveResource("", FileUrlFromPath(path.string()) + "%00.txt", where, error)) << error;
    ASSERT_NE(where.location.find('\0'), std::string::npos);
    std::string bytes = "kept";
    EXPECT_FALSE(ReadResource(where, bytes, error));
    EXPECT_EQ(bytes, "kept");
    EXPECT_FALSE(CanReadLocalFile(where.location));
    EXPECT_TRUE(CanReadLocalFile(path.string()));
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
    EXPECT_EQ(*gate.Find("file:///s//./a.xsd"), "A");
    // ".." after a folder is the system's to resolve (the folder may be a
    // symbolic link): not folded into a held location by its text.
    EXPECT_FALSE(gate.Find("file:///s/x/../a.xsd"));
    EXPECT_EQ(*gate.Find("/s/a%2Exsd"), "A");
    EXPECT_EQ(*gate.Find("http://h/b.xsd"), "B");
    EXPECT_FALSE(gate.Find("/etc/passwd"));
    EXPECT_FALSE(gate.Find("http://h/c.xsd"));
}

// libxml2 opens a file: URL's path as it stands, then decoded: "a%20b.xsd",
// "a#d/i.xsd" and "i.xsd?x" are the files of those names, never "a b.xsd",
// "a" or "i.xsd". A plain name in a folder whose URL holds escapes is the
// file its decoded URL names.
TEST(XmlResourceGate, FindsAFileAsLibxml2sFileReaderOpensIt)
{
    XmlResourceGate gate({{"/s/a%20b.xsd", "literal"},
                          {"/s/a b.xsd", "decoded"},
                          {"/s/a#d/i.xsd", "hash"},
                          {"/s/a", "cut at the hash"},
                          {"/s/i.xsd?x", "query"},
                          {"/s/i.xsd", "cut at the query"},
                          {"/s/my dir/c%20d.xsd", "escaped folder"},
                          {"/s/e f.xsd", "blank"}});
    const std::pair<const char*, const char*> cases[] = {
        {"file:///s/a%20b.xsd", "literal"},          {"file:///s/a#d/i.xsd", "hash"},
        {"file:///s/i.xsd?x", "query"},              {"file://localhost/s/i.xsd?x", "query"},
        {"file:///s/my%20dir/c%20d.xsd", "escaped folder"}, {"file:///s/e%20f.xsd", "blank"},
        {"file:/s/a", "cut at the hash"},
    };
    for (const auto& [asked, held] : cases) {
        std::string address;
        const std::string* bytes = gate.Find(asked, address);
        ASSERT_TRUE(bytes) << asked;
        EXPECT_EQ(*bytes, held) << asked;
        // The document's own references are taken in its own folder.
        EXPECT_EQ(address, std::string_view(asked).find_first_of("#?") == std::string_view::npos
                               ? std::string(asked)
                               : XmlDocumentUrl(std::string(asked).substr(std::string(asked).find("/s/"))));
    }
    EXPECT_FALSE(gate.Find("file:///s/a#x.xsd"));
    EXPECT_FALSE(gate.Find("file:///s/c%20d.xsd"));
}

namespace {

// True when libxml2's schema parser accepts the schema at location, whose
// include it must load through the loader.
bool schemaWithIncludeParses(const std::string& location)
{
    const std::string main = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                             "<xs:include schemaLocation='inc.xsd'/></xs:schema>";
    XmlDocOwner doc = ReadXmlBytes(main, location);
    if (!doc)
        return false;
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> ctxt(
        xmlSchemaNewDocParserCtxt(doc.get()), &xmlSchemaFreeParserCtxt);
    xmlSchemaSetParserStructuredErrors(ctxt.get(), [](void*, xmlErrorPtr) {}, nullptr);
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema(xmlSchemaParse(ctxt.get()), &xmlSchemaFree);
    if (!schema)
        return false;
    // The included declaration is there.
    XmlDocOwner instance = ReadXmlBytes("<r>text</r>", "");
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> valid(xmlSchemaNewValidCtxt(schema.get()),
                                                                                 &xmlSchemaFreeValidCtxt);
    xmlSchemaSetValidStructuredErrors(valid.get(), [](void*, xmlErrorPtr) {}, nullptr);
    return instance && valid && xmlSchemaValidateDoc(valid.get(), instance.get()) == 0;
}

const std::string kIncluded = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                             "<xs:element name='r' type='xs:string'/></xs:schema>";

} // namespace

TEST(XmlResourceGate, EachThreadLoadsThroughItsOwnGate)
{
    testsupport::TempDir dir;
    dir.write("local/inc.xsd", kIncluded);
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, othersDone = false, othersDoneInTime = false;
    bool gatedOk = false, ungatedOk = false, holderOk = false;

    // One thread holds its gate, as a slow load would, until the others are done
    // (a gate that held them back would keep them waiting the whole time; the
    // time is ten times what their loads take on a busy machine under the
    // thread checker).
    std::thread holder([&] {
        XmlResourceGate gate(std::map<std::string, std::string>{{"/a/inc.xsd", kIncluded}});
        {
            std::unique_lock lock(mutex);
            holding = true;
            changed.notify_all();
            othersDoneInTime = changed.wait_for(lock, std::chrono::seconds(30), [&] { return othersDone; });
        }
        holderOk = schemaWithIncludeParses("/a/main.xsd");
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    std::thread gated([&] {
        XmlResourceGate gate(std::map<std::string, std::string>{{"/b/inc.xsd", kIncluded}});
        gatedOk = schemaWithIncludeParses("/b/main.xsd");
        // Another thread's gate serves nothing here.
        gatedOk = gatedOk && !schemaWithIncludeParses("/a/main.xsd");
    });
    std::thread ungated([&] { ungatedOk = schemaWithIncludeParses((dir.path() / "local/main.xsd").string()); });
    gated.join();
    ungated.join();
    {
        std::lock_guard lock(mutex);
        othersDone = true;
        changed.notify_all();
    }
    holder.join();
    EXPECT_TRUE(othersDoneInTime);
    EXPECT_TRUE(gatedOk);
    EXPECT_TRUE(ungatedOk);
    EXPECT_TRUE(holderOk);
}

TEST(XmlResourceGate, WithoutAGateLibxml2ReadsLocalFilesOnly)
{
    testsupport::LocalHttpServer server({{"/d.xml", {"200 OK", "<r/>"}}});
    testsupport::TempDir dir;
    const auto local = dir.write("d.xml", "<r/>");
    const testsupport::TestFifo fifo(dir.file("pipe.xml"));
    ASSERT_TRUE(fifo.made());
    InstallXmlResourceLoader();
    auto readsWithLibxml2 = [](const std::string& where) {
        XmlDocOwner doc(xmlReadFile(where.c_str(), nullptr, XmlParseOptions()));
        return doc != nullptr;
    };
    EXPECT_TRUE(readsWithLibxml2(local.string()));
    EXPECT_FALSE(readsWithLibxml2(server.url("/d.xml")));
    EXPECT_TRUE(server.requests().empty());
    bool read = true;
    EXPECT_TRUE(fifo.endsWithin(std::chrono::seconds(20), [&] { read = readsWithLibxml2(fifo.path().string()); }));
    EXPECT_FALSE(read);
    // A file: URL's "#" and "?" are letters of the file's name, as for
    // libxml2's own reader; where no such file is, its decoded path is read.
    dir.write("a#b?c.xml", "<r/>");
    dir.write("a", "<wrong/>");
    dir.write("e f.xml", "<r/>");
    // The folder is named as written in the first URL, escaped in the
    // second: whatever letters the folder's own name holds, only the last
    // name's "%20" is left to decode.
    const std::string folder = dir.path().string();
    for (const std::string& url : {"file://" + folder + "/a#b?c.xml", FileUrlFromPath(folder) + "/e%20f.xml"}) {
        XmlDocOwner doc(xmlReadFile(url.c_str(), nullptr, XmlParseOptions()));
        ASSERT_TRUE(doc) << url;
        EXPECT_STREQ(reinterpret_cast<const char*>(xmlDocGetRootElement(doc.get())->name), "r") << url;
    }
}

TEST(ResourceLoadSession, ReadsEachLocationOncePerLoad)
{
    testsupport::LocalHttpServer server({{"/a.dtd", {"200 OK", "AAAA"}}});
    testsupport::TempDir dir;
    const auto path = dir.write("b.dtd", "BB");
    std::filesystem::create_directory(dir.path() / "x");
    ResourceLoadSession session;
    std::string bytes, error;
    ResolvedResource where;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(session.Load("", server.url("/a.dtd"), where, bytes, error)) << error;
        EXPECT_EQ(bytes, "AAAA");
        // A missing resource is asked for once too.
        EXPECT_FALSE(session.Load("", server.url("/none.dtd"), where, bytes, error));
        EXPECT_FALSE(error.empty());
    }
    // Every spelling of one local file is the same document.
    ASSERT_TRUE(session.Load(dir.path().string() + "/", "b.dtd", where, bytes, error)) << error;
    ASSERT_TRUE(session.Load("", testsupport::fileUrl(dir.path() / "x/../b.dtd"), where, bytes, error)) << error;
    EXPECT_EQ(bytes, "BB");
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/a.dtd", "/none.dtd"}));
    // Each spelling is one read of the load (libxml2 parses each anew).
    EXPECT_EQ(session.DocumentsRead(), 4);
    EXPECT_EQ(session.BytesRead(), 8u);
    EXPECT_FALSE(session.Spent());
}

TEST(ResourceLoadSession, StopsWhenTheBudgetIsSpent)
{
    std::map<std::string, testsupport::HttpReply> routes;
    for (int i = 0; i < 4; ++i)
        routes["/" + std::to_string(i)] = {"200 OK", std::string(1000, 'x')};
    routes["/slow"] = {"200 OK", "late"};
    routes["/slow"].delayMs = 30000; // far past the load's time, which a loaded machine may overrun
    testsupport::LocalHttpServer server(routes);
    struct Case {
        const char* what;
        LoadBudget budget;
        int readable;     // reads of /0, /1, ... that succeed before the budget stops one
        const char* word; // in the load's message
    };
    LoadBudget bytes;
    bytes.maxTotalBytes = 2500;
    LoadBudget documents;
    documents.maxDocuments = 3;
    const Case cases[] = {{"bytes", bytes, 2, "bytes"}, {"documents", documents, 3, "documents"}};
    for (const Case& c : cases) {
        ResourceLoadSession session(c.budget);
        std::string body, error;
        ResolvedResource where;
        int read = 0;
        while (read < 4 && session.Load("", server.url("/" + std::to_string(read)), where, body, error))
            ++read;
        EXPECT_EQ(read, c.readable) << c.what;
        EXPECT_TRUE(session.Spent()) << c.what;
        EXPECT_NE(error.find(c.word), std::string::npos) << error;
        EXPECT_EQ(session.SpentMessage(), error);
        // Spent stays spent, even for what was read before.
        EXPECT_FALSE(session.Load("", server.url("/0"), where, body, error)) << c.what;
        EXPECT_LE(session.BytesRead(), c.budget.maxTotalBytes);
    }

    LoadBudget quick;
    quick.maxTime = std::chrono::milliseconds(500);
    ResourceLoadSession session(quick);
    std::string body, error;
    ResolvedResource where;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.Load("", server.url("/slow"), where, body, error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_TRUE(session.Spent());
    EXPECT_NE(error.find("seconds"), std::string::npos) << error;
}

// Another spelling of a local file read already (a ".." the system resolves,
// a symbolic link, a "." or an empty segment of an absolute path, another
// form of its file: URL) shares the bytes read, and counts in the budget as
// any read does: its bytes and one document. Asked again, a spelling counts
// no more. Once the budget is spent, no spelling is served; a spelling whose
// read failed keeps failing without touching the file's other spellings.
TEST(ResourceLoadSession, AnotherSpellingSharesTheBytesAndCountsAsARead)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path().string();
    dir.write("f.xsd", std::string(1000, 'f'));
    std::filesystem::create_directory(dir.path() / "x");
    std::filesystem::create_symlink(dir.path() / "f.xsd", dir.path() / "link.xsd");
    const std::string spellings[] = {folder + "/f.xsd",    folder + "/x/../f.xsd", folder + "/x/../x/../f.xsd",
                                     folder + "/link.xsd", folder + "/./f.xsd",    folder + "//f.xsd",
                                     "file://localhost" + FileUrlFromPath(folder + "/f.xsd").substr(7)};
    const auto resolved = [](const std::string& name) {
        ResolvedResource resource;
        std::string error;
        EXPECT_TRUE(ResolveResource("", name, resource, error)) << name << ": " << error;
        return resource;
    };
    struct Case {
        const char* what;
        LoadBudget budget;
        int served;       // spellings served before the budget stops one
        const char* word; // in the budget's message, when it stops one
    };
    LoadBudget plenty;
    LoadBudget bytes;
    bytes.maxTotalBytes = 2500;
    LoadBudget documents;
    documents.maxDocuments = 4; // the failed read is one
    const Case cases[] = {
        {"plenty", plenty, 7, nullptr},
        {"bytes", bytes, 2, "bytes in all"},
        {"documents", documents, 3, "documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResourceLoadSession session(c.budget);
        std::string error;
        // A spelling through a folder that is not there fails, and is no read of the file.
        EXPECT_EQ(session.Get({folder + "/none/../f.xsd", true}, error), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(session.BytesRead(), 0u);
        const std::string* first = nullptr;
        int served = 0;
        for (const std::string& spelling : spellings) {
            const std::string* bytes = session.Get(resolved(spelling), error);
            if (bytes == nullptr)
                break;
            ++served;
            if (first == nullptr)
                first = bytes;
            EXPECT_EQ(bytes, first) << spelling << ": a copy of its own";
            EXPECT_EQ(session.BytesRead(), 1000u * served) << spelling;
            EXPECT_EQ(session.DocumentsRead(), 1 + served) << spelling;
            // Asked again, the spelling is served as it was, counted once.
            EXPECT_EQ(session.Get(resolved(spelling), error), first) << spelling;
            EXPECT_EQ(session.BytesRead(), 1000u * served) << spelling;
        }
        EXPECT_EQ(served, c.served);
        if (c.word == nullptr) {
            EXPECT_FALSE(session.Spent());
        } else {
            EXPECT_TRUE(session.Spent());
            EXPECT_NE(error.find(c.word), std::string::npos) << error;
            EXPECT_LE(session.BytesRead(), c.budget.maxTotalBytes);
            // Spent stays spent, for a spelling read before too.
            EXPECT_EQ(session.Get({spellings[0], true}, error), nullptr);
        }
        // The failed spelling keeps its own failure.
        std::string again;
        EXPECT_EQ(session.Get({folder + "/none/../f.xsd", true}, again), nullptr);
        EXPECT_FALSE(again.empty());
        // The gate made from the load serves every spelling read, from the one copy.
        XmlResourceGate gate(session.Documents());
        for (int i = 0; i < served; ++i)
            EXPECT_EQ(gate.Find(spellings[i]), gate.Find(spellings[0])) << spellings[i];
        if (served > 0) {
            EXPECT_NE(gate.Find(spellings[0]), nullptr);
        }
    }
}

// What libxml2 folds when it resolves a relative name against the document
// that names it ("./", "x/../", an empty segment) names one document: it is
// read and counted once, however many of those spellings name it.
TEST(ResourceLoadSession, RelativeSpellingsOfOneFileCountOnce)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path().string();
    dir.write("f.xsd", std::string(1000, 'f'));
    std::filesystem::create_directory(dir.path() / "x");
    ResourceLoadSession session;
    for (const char* name : {"f.xsd", "./f.xsd", "x/../f.xsd", "x/./../f.xsd", "x//../f.xsd"}) {
        SCOPED_TRACE(name);
        ResolvedResource where;
        std::string bytes, error;
        EXPECT_TRUE(session.Load(folder + "/m.xsd", name, where, bytes, error)) << error;
        EXPECT_EQ(where.location, folder + "/f.xsd");
        EXPECT_EQ(session.BytesRead(), 1000u);
        EXPECT_EQ(session.DocumentsRead(), 1);
    }
}
