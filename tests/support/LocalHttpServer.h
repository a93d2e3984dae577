#pragma once
// A small HTTP server on 127.0.0.1 for tests that fetch DTDs and schemas: each
// path answers with its reply, any other path with 404; every request is
// counted in order. One thread per
// connection; the server stops when the object goes away, cutting short the
// connections still open (a client still sending, or waiting for a delayed
// reply, is let go at once).

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

struct HttpReply {
    HttpReply(std::string s = "200 OK", std::string b = {}, std::string h = {})
        : status(std::move(s)), body(std::move(b)), headers(std::move(h))
    {
    }
    std::string status;
    std::string body;
    std::string headers;  // extra header lines, each ending in CR LF
    std::string raw;      // when set, the whole answer as sent, for answers no server would give
    int delayMs = 0;      // waited before answering (the server's end cuts it short)
};

class LocalHttpServer {
public:
    explicit LocalHttpServer(std::map<std::string, HttpReply> routes) : m_routes(std::move(routes))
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
        m_acceptor.join();
        ::close(m_listen);
        // The workers are joined without the lock: a worker whose client gave
        // up leaves recv() and takes the lock to note its request.
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_mutex);
            workers.swap(m_workers);
            for (const int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : workers)
            t.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // Sets or replaces the reply of a path, for replies that name the server's own address.
    void set(const std::string& path, HttpReply reply)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(reply);
    }
    // Paths asked for so far, in order.
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            std::lock_guard lock(m_mutex);
            m_open.insert(fd);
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
        HttpReply reply{"404 Not Found", "no", ""};
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(path);
            const auto it = m_routes.find(path);
            if (it != m_routes.end())
                reply = it->second;
        }
        for (int waited = 0; waited < reply.delayMs && !m_stop; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!reply.raw.empty())
            sendAll(fd, reply.raw);
        else
            sendAll(fd, "HTTP/1.1 " + reply.status + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                            "\r\nConnection: close\r\n" + reply.headers + "\r\n" + reply.body);
        {
            // Out of the set before it is closed, so that the destructor never
            // shuts a number the system has handed out again.
            std::lock_guard lock(m_mutex);
            m_open.erase(fd);
        }
        ::close(fd);
    }

    std::map<std::string, HttpReply> m_routes;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::set<int> m_open; // connections not yet closed
    std::vector<std::string> m_requests;
};

} // namespace testsupport
