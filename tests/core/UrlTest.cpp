#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/Url.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarnwick;

namespace {

// A small HTTP server on 127.0.0.1 for the tests, one thread per connection.
class LocalHttpServer {
public:
    LocalHttpServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_listen, 16);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~LocalHttpServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_acceptor.join();
        std::lock_guard lock(m_mutex);
        for (auto& t : m_workers)
            t.join();
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            std::lock_guard lock(m_mutex);
            m_workers.emplace_back([this, fd] { serve(fd); });
        }
    }

    static void sendAll(int fd, const std::string& data)
    {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    void serve(int fd)
    {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const auto first = request.find(' ');
        const auto second = request.find(' ', first + 1);
        const std::string path = first == std::string::npos ? "" : request.substr(first + 1, second - first - 1);
        auto reply = [&](const std::string& status, const std::string& headers, const std::string& body) {
            sendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n" + headers + "\r\n" + body);
        };
        if (path == "/ok.dtd" || path == "/dir/ok.dtd") {
            reply("200 OK", "", "<!ELEMENT a (#PCDATA)>");
        } else if (path == "/huge") {
            // Announces more than any limit allows, so the transfer breaks off after the answer.
            sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\nConnection: close\r\n\r\nabc");
        } else if (path == "/big") {
            reply("200 OK", "", std::string(200000, 'x'));
        } else if (path == "/redirect") {
            reply("302 Found", "Location: /ok.dtd\r\n", "");
        } else if (path == "/redirect-file") {
            reply("302 Found", "Location: file:///etc/hostname\r\n", "");
        } else if (path == "/slow") {
            for (int i = 0; i < 40 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            reply("200 OK", "", "late");
        } else {
            reply("404 Not Found", "", "no");
        }
        ::close(fd);
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;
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
    out = "x";
    EXPECT_FALSE(CombineUrl("/data/", "", out));
    EXPECT_EQ(out, "/data/");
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
    ASSERT_TRUE(LocateFileOrUrl("", "file://" + file.string(), result, nullptr, true));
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
    EXPECT_EQ(boxes[0].text, "Cannot open file " + dir.file("sub").string() + ".");
    EXPECT_EQ(boxes[0].helpContext, 1202u);
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONSTOP);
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
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
