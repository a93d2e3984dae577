#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/Url.h"

#include "support/LocalHttpServer.h"
#include "support/PathTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// The answers the URL tests need from a server on 127.0.0.1.
std::map<std::string, testsupport::HttpReply> UrlTestRoutes()
{
    using testsupport::HttpReply;
    const HttpReply dtd{"200 OK", "<!ELEMENT a (#PCDATA)>"};
    HttpReply huge;
    // Announces more than any limit allows, so the transfer breaks off after the answer.
    huge.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\nConnection: close\r\n\r\nabc";
    HttpReply slow{"200 OK", "late"};
    // Far later than the fetch's 1 s limit, so a loaded machine still tells the two apart.
    slow.delayMs = 30000;
    return {{"/ok.dtd", dtd},
            {"/dir/ok.dtd", dtd},
            {"/huge", huge},
            {"/big", HttpReply{"200 OK", std::string(200000, 'x')}},
            {"/redirect", HttpReply{"302 Found", "", "Location: /ok.dtd\r\n"}},
            {"/redirect-file", HttpReply{"302 Found", "", "Location: file:///etc/hostname\r\n"}},
            {"/slow", slow}};
}

class LocalHttpServer : public testsupport::LocalHttpServer {
public:
    LocalHttpServer() : testsupport::LocalHttpServer(UrlTestRoutes()) {}
};

class UrlTest : public ::testing::Test {
protected:
    void SetUp() override { SetMessageService(service); }
    void TearDown() override { SetMessageService(nullptr); }
    std::shared_ptr<RecordingMessageService> service = std::make_shared<RecordingMessageService>();
};

} // namespace

TEST(UrlUnescape, StateMachine)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"a%20b", "a b"}, {"100%%", "100%"}, {"%4", "%4"}, {"%zz", "%zz"}, {"%4z", "%4z"},
        {"%", "%"}, {"%41%42", "AB"}, {"%e9", "\xE9"}, {"plain", "plain"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlUnescape(c.in), c.out) << c.in;
}

TEST(CombineUrl, LocalAndRemoteBases)
{
    std::string out;
    ASSERT_TRUE(CombineUrl("/data/dtd/", "x.dtd", out));
    EXPECT_EQ(out, "file:///data/dtd/x.dtd");
    ASSERT_TRUE(CombineUrl("/data/dtd/main.dtd", "sub/y.dtd", out));
    EXPECT_EQ(out, "file:///data/dtd/sub/y.dtd");
    ASSERT_TRUE(CombineUrl("/data/dtd/", "/abs/z.dtd", out));
    EXPECT_EQ(out, "file:///abs/z.dtd");
    ASSERT_TRUE(CombineUrl("C:\\ignored\\", "http://example.com/a.xsd", out));
    EXPECT_EQ(out, "http://example.com/a.xsd");
    ASSERT_TRUE(CombineUrl("http://example.com/s/main.xsd", "../t/b.xsd", out));
    EXPECT_EQ(out, "http://example.com/t/b.xsd");
    ASSERT_TRUE(CombineUrl("/data/", "my file.dtd", out));
    EXPECT_EQ(out, "file:///data/my%20file.dtd");
    // A relative name's ".." is taken by text; an absolute path's is the
    // system's to resolve, after a symbolic link before it.
    ASSERT_TRUE(CombineUrl("/data/dtd/", "link/../x.dtd", out));
    EXPECT_EQ(out, "file:///data/dtd/x.dtd");
    ASSERT_TRUE(CombineUrl("/data/dtd/", "/data//./link/../x.dtd", out));
    EXPECT_EQ(out, "file:///data/link/../x.dtd");
    out = "x";
    EXPECT_FALSE(CombineUrl("/data/", "", out));
    EXPECT_EQ(out, "/data/");
}

// A name without a scheme is a path: "#", "?", "%41", blanks and letters
// outside ASCII are characters of its file name, never a fragment, a query or
// an escape.
TEST_F(UrlTest, ANameWithoutASchemeIsAPath)
{
    testsupport::TempDir dir;
    for (const std::string folder : {"no #1", "why?", "x%41y", "50% off", "a&b", "a;b", "Donn\xC3\xA9" "es", "\xCE\xA9"}) {
        SCOPED_TRACE(folder);
        const auto file = dir.write(folder + "/my #2 ?.xsd", "<x/>");
        // Something the name would lead to if it were read as a URL.
        dir.write("x" + std::string("Ay") + "/my #2 ?.xsd", "<other/>");
        std::string result = "unchanged";
        bool local = false;
        ASSERT_TRUE(LocateFileOrUrl(dir.path().string() + "/" + folder + "/", "my #2 ?.xsd", result, &local, true));
        EXPECT_EQ(result, file.string());
        EXPECT_TRUE(local);
        result = "unchanged";
        ASSERT_TRUE(LocateFileOrUrl("", file.string(), result, nullptr, true));
        EXPECT_EQ(result, file.string());
        ASSERT_TRUE(LocateFileOrUrl(dir.path().string() + "/" + folder + "/sub/", "../my #2 ?.xsd", result, nullptr,
                                    true));
        EXPECT_EQ(result, file.string());
        // Its file: URL leads to it as well, and back.
        const std::string url = FileUrlFromPath(file.string());
        EXPECT_EQ(url.find_first_of(" #?\x80\xC3\xCE"), std::string::npos) << url;
        EXPECT_EQ(PathFromFileUrl(url), file.string());
        EXPECT_EQ(PathFromFileUrl("file://localhost" + url.substr(7)), file.string());
        ASSERT_TRUE(LocateFileOrUrl("", "file://LocalHost" + url.substr(7), result, nullptr, true));
        EXPECT_EQ(result, file.string());
        ASSERT_TRUE(LocateFileOrUrl("", url, result, nullptr, true));
        EXPECT_EQ(result, file.string());
        std::string combined;
        ASSERT_TRUE(CombineUrl(dir.path().string() + "/" + folder + "/main.xsd", "my #2 ?.xsd", combined));
        EXPECT_EQ(combined, url);
    }
    EXPECT_TRUE(service->boxes().empty());
}

// How a location is written into an exported file, where it is read as a URI.
TEST(LocationAsUri, PathsBecomeFileUrlsAndUrlsStay)
{
    struct Case {
        std::string location;
        std::string written;
    };
    const Case cases[] = {
        {"orders.dtd", "orders.dtd"},
        {"sub/a&b.xsd", "sub/a&b.xsd"}, // reads the same as a relative reference
        {"my orders.dtd", "file:///export/my%20orders.dtd"},
        {"x%41.dtd", "file:///export/x%2541.dtd"},
        {"../up #1/a?.xsd", "file:///up%20%231/a%3F.xsd"},
        {"a:b.dtd", "file:///export/a:b.dtd"}, // no scheme "a"
        {"/data/orders.dtd", "file:///data/orders.dtd"},
        {"/data/Donn\xC3\xA9" "es du caf\xC3\xA9 & 50% #1/o.xsd",
         "file:///data/Donn%C3%A9es%20du%20caf%C3%A9%20%26%2050%25%20%231/o.xsd"},
        {"C:\\data\\o.xsd", "file:///export/C:%5Cdata%5Co.xsd"}, // a backslash is a letter of the name
        {"http://example.com/s/o.xsd", "http://example.com/s/o.xsd"},
        {"http://example.com/s/x%41.xsd?a=1&b=2", "http://example.com/s/x%41.xsd?a=1&b=2"},
        {"http://example.com/my s/\xCE\xA9.xsd", "http://example.com/my%20s/%CE%A9.xsd"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocationAsUri(c.location, "/export/"), c.written) << c.location;
}

TEST_F(UrlTest, LocatesLocalFiles)
{
    testsupport::TempDir dir;
    const auto file = dir.write("my schema.xsd", "<x/>");
    std::string result = "unchanged";
    bool local = false;
    ASSERT_TRUE(LocateFileOrUrl(dir.path().string() + "/", "my schema.xsd", result, &local, true));
    EXPECT_EQ(result, file.string());
    EXPECT_TRUE(local);
    ASSERT_TRUE(LocateFileOrUrl("", testsupport::fileUrl(file), result, nullptr, true));
    EXPECT_EQ(result, file.string());
    EXPECT_TRUE(service->boxes().empty());
}

TEST_F(UrlTest, FolderOrMissingFileFailsWith1202)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    std::string result = "unchanged";
    EXPECT_FALSE(LocateFileOrUrl(dir.path().string() + "/", "sub", result, nullptr, true));
    EXPECT_FALSE(LocateFileOrUrl(dir.path().string() + "/", "missing.dtd", result, nullptr, true));
    EXPECT_FALSE(LocateFileOrUrl(dir.path().string() + "/", "missing.dtd", result, nullptr, false));
    EXPECT_EQ(result, "unchanged");
    const auto boxes = service->boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ShownText(boxes[0]), QString::fromStdString("Cannot open file " + dir.file("sub").string() + "."));
    EXPECT_EQ(boxes[0].helpContext, 1202u);
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONSTOP);
}

// Reading a pipe waits for a writer and a device may never end: only a
// regular file is a file to read.
TEST_F(UrlTest, APipeOrADeviceIsNoFile)
{
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("look.xsl").c_str(), 0600), 0);
    std::string result = "unchanged";
    for (const std::string& name : std::vector<std::string>{"look.xsl", "file:///dev/zero", "/dev/null"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(LocateFileOrUrl(dir.path().string() + "/", name, result, nullptr, true));
        EXPECT_EQ(result, "unchanged");
    }
    const auto boxes = service->boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(ShownText(boxes[0]), QString::fromStdString("Cannot open file " + dir.file("look.xsl").string() + "."));
}

// An encoded NUL would end the path where the system reads it, so the name
// would pass as the file before it while the caller keeps a path with a NUL.
TEST_F(UrlTest, ANameWithAnEncodedNulIsNoFile)
{
    testsupport::TempDir dir;
    dir.write("a.xsd", "<x/>");
    std::string result = "unchanged";
    for (const std::string& name : std::vector<std::string>{"a.xsd%00junk", "file://" + dir.path().string() + "/a.xsd%00.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(LocateFileOrUrl(dir.path().string() + "/", name, result, nullptr, false));
        EXPECT_EQ(result, "unchanged");
    }
}

TEST_F(UrlTest, OtherSchemesAndRemoteFilesAreRefused)
{
    std::string result;
    EXPECT_FALSE(LocateFileOrUrl("", "ftp://127.0.0.1/x.dtd", result, nullptr, true));
    EXPECT_FALSE(LocateFileOrUrl("", "file://otherhost/etc/hostname", result, nullptr, true));
    const auto boxes = service->boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Cannot parse URL \"ftp://127.0.0.1/x.dtd\"");
    EXPECT_EQ(boxes[1].helpContext, 1202u);
}

TEST_F(UrlTest, LocatesHttpResources)
{
    LocalHttpServer server;
    std::string result;
    bool local = true;
    ASSERT_TRUE(LocateFileOrUrl(server.url("/dir/"), "ok.dtd", result, &local, true));
    EXPECT_EQ(result, server.url("/dir/ok.dtd"));
    EXPECT_FALSE(local);
    ASSERT_TRUE(LocateFileOrUrl("", server.url("/redirect"), result, &local, true));
    EXPECT_TRUE(service->boxes().empty());
}

namespace {

bool NetworkLibraryMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libcurl") != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// The network library is loaded by the first fetch, not at start-up: a
// process that never fetches never loads it (checked when this test is the
// first of its process, as under ctest).
TEST_F(UrlTest, TheNetworkLibraryLoadsAtTheFirstFetch)
{
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    if (tests.successful_test_count() + tests.failed_test_count() + tests.skipped_test_count() == 0) {
        EXPECT_FALSE(NetworkLibraryMapped());
    }
    LocalHttpServer server;
    std::string body, error;
    ASSERT_TRUE(FetchUrl(server.url("/ok.dtd"), body, error)) << error;
    EXPECT_EQ(body, "<!ELEMENT a (#PCDATA)>");
    EXPECT_TRUE(NetworkLibraryMapped());
}

TEST_F(UrlTest, UnopenedUrlsShow1417AndBrokenTransfers1418)
{
    LocalHttpServer server;
    std::string result = "unchanged";
    // Not found: the URL cannot be opened at all.
    EXPECT_FALSE(LocateFileOrUrl("", server.url("/missing"), result, nullptr, true));
    // Nothing listens on the port.
    std::string refused = server.url("/x.dtd");
    refused.replace(refused.rfind(':') + 1, refused.find('/', 7) - refused.rfind(':') - 1, "1");
    EXPECT_FALSE(LocateFileOrUrl("", refused, result, nullptr, true));
    // The answer came, the transfer broke off.
    EXPECT_FALSE(LocateFileOrUrl("", server.url("/huge"), result, nullptr, true));
    EXPECT_EQ(result, "unchanged");
    const auto boxes = service->boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].helpContext, 1417u);
    EXPECT_EQ(boxes[0].text, "Cannot parse URL \"" + server.url("/missing") + "\"");
    EXPECT_EQ(boxes[1].helpContext, 1417u);
    EXPECT_EQ(boxes[2].helpContext, 1418u);
    EXPECT_NE(boxes[2].text.find("limit"), std::string::npos) << boxes[2].text;

    std::string body, error;
    FetchFailure failure = FetchFailure::None;
    EXPECT_FALSE(FetchUrl(server.url("/missing"), body, error, {}, &failure));
    EXPECT_EQ(failure, FetchFailure::NotOpened);
    EXPECT_FALSE(FetchUrl(server.url("/huge"), body, error, {}, &failure));
    EXPECT_EQ(failure, FetchFailure::Transfer);
    EXPECT_TRUE(FetchUrl(server.url("/ok.dtd"), body, error, {}, &failure));
    EXPECT_EQ(failure, FetchFailure::None);
}

TEST(FetchUrl, LimitsAndRedirects)
{
    LocalHttpServer server;
    std::string body, error;
    ASSERT_TRUE(FetchUrl(server.url("/ok.dtd"), body, error));
    EXPECT_EQ(body, "<!ELEMENT a (#PCDATA)>");
    ASSERT_TRUE(FetchUrl(server.url("/redirect"), body, error));
    EXPECT_EQ(body, "<!ELEMENT a (#PCDATA)>");

    FetchLimits small;
    small.maxBytes = 1000;
    body = "kept";
    EXPECT_FALSE(FetchUrl(server.url("/big"), body, error, small));
    EXPECT_EQ(body, "kept");
    EXPECT_NE(error.find("limit"), std::string::npos) << error;

    EXPECT_FALSE(FetchUrl(server.url("/redirect-file"), body, error));
    EXPECT_FALSE(FetchUrl("file:///etc/hostname", body, error));

    FetchLimits quick;
    quick.totalTimeoutSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FetchUrl(server.url("/slow"), body, error, quick));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}
