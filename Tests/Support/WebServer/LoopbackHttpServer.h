#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A gate on a response body: the server sends only as many body bytes as
// the test has released, so a test decides when a download moves on and
// never waits on the clock. While it holds the body back the connection
// still notices a client that goes away, and ends. Shared between the test
// and the connection.
class Drip
{
public:
    // Lets count more bytes go out.
    void Release(size_t count);
    void ReleaseAll();
    // Waits (at most 30 s) until the connection serving this body has ended,
    // because everything went out or the client went away.
    bool WaitUntilClosed();
    bool IsClosed();

private:
    friend class LoopbackHttpServer;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    size_t m_Released = 0;
    bool m_All = false;
    bool m_Closed = false;
};

// What the server answers for one path.
struct ServedResponse
{
    enum class Framing
    {
        kLength,     // Content-Length, then the body
        kChunked,    // Transfer-Encoding: chunked, a chunk per piece sent
        kUntilClose, // no length: the body ends when the connection closes
    };

    int status = 200;
    std::string body;
    Framing framing = Framing::kLength;
    // Declared instead of the body's own size (kLength only; -1 = the size).
    long long declaredLength = -1;
    // Further header lines ("Location", ...).
    std::vector<std::pair<std::string, std::string>> headers;
    // Null: the body goes out at once.
    std::shared_ptr<Drip> drip;
};

// A request as it arrived.
struct ReceivedRequest
{
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // How many header lines have this name, compared without case.
    int CountHeaders(std::string_view name) const;
    // The value of the first such line; empty when none.
    std::string GetHeader(std::string_view name) const;
};

// An HTTP/1.1 server on 127.0.0.1 for tests, on an ephemeral port: one
// thread per connection, one response per connection ("Connection: close"),
// "100 Continue" for requests that expect it, 404 for paths nobody served.
// Optionally a second port speaks TLS with a self-signed certificate made
// when the server starts, which a client that verifies its peer refuses.
// The destructor closes every connection and joins every thread.
class LoopbackHttpServer
{
public:
    explicit LoopbackHttpServer(bool withSecurePort = false);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // path: the request target without its query.
    void Serve(const std::string& path, ServedResponse response);
    // "http://127.0.0.1:<port><path>".
    std::string GetUrl(std::string_view path) const;
    // "https://127.0.0.1:<secure port><path>"; needs withSecurePort.
    std::string GetSecureUrl(std::string_view path) const;

    std::vector<ReceivedRequest> GetRequests();
    // Waits (at most 30 s) until a request for target (with its query) has
    // come in; false when none came.
    bool WaitForRequest(std::string_view target);

private:
    struct Listener;
    class Connection;

    void AcceptLoop(Listener& listener);
    void ServeConnection(Connection& connection);
    bool SendBody(Connection& connection, const ServedResponse& response);
    // Shared, so a large body is not copied per request.
    std::shared_ptr<const ServedResponse> FindResponse(const std::string& target);

    std::unique_ptr<Listener> m_Plain;
    std::unique_ptr<Listener> m_Secure;
    void* m_TlsContext = nullptr;
    int m_WakeFds[2] = {-1, -1};

    std::mutex m_Lock;
    std::condition_variable m_RequestArrived;
    std::map<std::string, std::shared_ptr<const ServedResponse>> m_Responses;
    std::vector<ReceivedRequest> m_Requests;
    std::vector<int> m_OpenSockets;
    std::vector<std::shared_ptr<Drip>> m_Drips;
    std::vector<std::thread> m_ConnectionThreads;
    bool m_Stopping = false;
};
