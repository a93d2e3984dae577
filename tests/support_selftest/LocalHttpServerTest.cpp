// The test HTTP server goes away promptly whatever its clients do meanwhile:
// one still connected and silent, one that gives up halfway through its
// request while the server is being destroyed, one waiting for a slow reply.

#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends a whole request and reads the answer to its end.
std::string fetch(int port, const std::string& path)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

int portOf(const testsupport::LocalHttpServer& server)
{
    const std::string url = server.url("");
    return std::stoi(url.substr(url.rfind(':') + 1));
}

} // namespace

TEST(LocalHttpServer, EndsWhileAClientHangsOnOrGivesUp)
{
    struct Case {
        const char* what;
        std::string sent;  // what the client sends before the server goes away
        bool givesUp;      // the client closes while the server is being destroyed
    };
    const Case cases[] = {
        {"a client that connects and says nothing", "", false},
        {"a client halfway through its request", "GET /a HTTP/1.1\r\n", false},
        {"a client that gives up halfway through its request", "GET /a HTTP/1.1\r\n", true},
        {"a client waiting for a slow reply", "GET /slow HTTP/1.1\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::HttpReply slow("200 OK", "late");
        slow.delayMs = 600000;
        auto server = std::make_unique<testsupport::LocalHttpServer>(
            std::map<std::string, testsupport::HttpReply>{{"/slow", slow}, {"/b", {"200 OK", "b"}}});
        const int port = portOf(*server);
        const int client = connectTo(port);
        ASSERT_GE(client, 0);
        if (!c.sent.empty()) {
            ASSERT_EQ(::send(client, c.sent.data(), c.sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.sent.size()));
        }
        // Connections are accepted in the order they came: once a later one
        // is answered, the first has a worker of its own.
        ASSERT_NE(fetch(port, "/b").find("\r\n\r\nb"), std::string::npos);

        std::promise<void> gone;
        std::future<void> done = gone.get_future();
        std::thread destroyer([owned = std::move(server), gone = std::move(gone)]() mutable {
            owned.reset();
            gone.set_value();
        });
        if (c.givesUp) {
            // Give the destructor time to reach its workers, then leave.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::close(client);
        }
        // Ending takes milliseconds; a server that waits for its client (or
        // for itself) never ends, and is left behind so the test can fail.
        const bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(ended);
        if (!c.givesUp)
            ::close(client);
        if (!ended) {
            destroyer.detach();
            continue;
        }
        destroyer.join();
    }
}
