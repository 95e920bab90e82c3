#include "Tests/Support/WebServer/LoopbackHttpServer.h"

#include "Runtime/Utilities/AsciiStrings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{
// How often a connection whose body a drip holds back looks whether its
// client went away.
constexpr std::chrono::milliseconds kPeerCheckPeriod{10};

const char* ReasonPhrase(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    // Clients go by the number, so a status without a phrase here still works.
    default:
        return "Status";
    }
}

// A listening socket on 127.0.0.1 with a port the system picks.
int ListenOnLoopback(int& port)
{
    // Close-on-exec keeps programs that a test starts from inheriting the socket and holding the
    // port open.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free one; getsockname below reads back which it chose.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(fd);
        throw std::runtime_error("listening on the loopback failed");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A TLS context with a fresh P-256 key and a self-signed certificate for
// 127.0.0.1, valid for a day.
SSL_CTX* MakeSelfSignedContext()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    bool made = key != nullptr && certificate != nullptr && context != nullptr;
    if (made)
    {
        // The stored version counts from 0, so 2 means X.509 version 3.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name and the key signs its own certificate, which makes
        // it self-signed.
        X509_set_issuer_name(certificate, name);
        made = X509_sign(certificate, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(context, certificate) == 1 &&
               SSL_CTX_use_PrivateKey(context, key) == 1;
    }
    // The context holds its own references to both, so they are released here on success as well.
    // The free functions accept null, which covers a failure halfway.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!made)
    {
        SSL_CTX_free(context);
        throw std::runtime_error("making the test certificate failed");
    }
    return context;
}
} // namespace

void Drip::Release(size_t count)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Adds to a running total: Release(3) and then Release(4) let the first 7 bytes of the
        // body through.
        m_Released += count;
    }
    m_Changed.notify_all();
}

void Drip::ReleaseAll()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_All = true;
    }
    m_Changed.notify_all();
}

bool Drip::WaitUntilClosed()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // ServeConnection sets the flag once it is done with the response. The result is false when
    // that takes longer than 30 seconds.
    return m_Changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_Closed; });
}

bool Drip::IsClosed()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Closed;
}

int ReceivedRequest::CountHeaders(std::string_view name) const
{
    // HTTP header names ignore case, so "content-length" counts as "Content-Length".
    return int(std::count_if(headers.begin(), headers.end(),
                             [name](const auto& header) { return StrICmp(header.first, name) == 0; }));
}

std::string ReceivedRequest::GetHeader(std::string_view name) const
{
    // The first match wins, and a missing header looks like an empty one; CountHeaders tells these
    // cases apart.
    for (const auto& [headerName, value] : headers)
    {
        if (StrICmp(headerName, name) == 0)
            return value;
    }
    return std::string();
}

// One listening port and the thread that accepts on it. The socket and the secure flag must be set
// before the thread starts, because AcceptLoop reads them.
struct LoopbackHttpServer::Listener
{
    int fd = -1;
    int port = 0;
    bool secure = false;
    std::thread thread;
};

// One accepted socket, plain or wrapped in TLS.
class LoopbackHttpServer::Connection
{
public:
    Connection(int fd, SSL* tls)
        : m_Fd(fd)
        , m_Tls(tls)
    {
    }
    // Frees the TLS object but leaves the descriptor open: the connection's thread closes it when
    // it takes it off the list of open sockets.
    ~Connection()
    {
        if (m_Tls != nullptr)
            SSL_free(m_Tls);
    }

    // Bytes read, 0 at the end or on an error.
    size_t Read(char* buffer, size_t size)
    {
        if (m_Tls != nullptr)
        {
            const int count = SSL_read(m_Tls, buffer, int(size));
            return count > 0 ? size_t(count) : 0;
        }
        const ssize_t count = recv(m_Fd, buffer, size, 0);
        return count > 0 ? size_t(count) : 0;
    }

    bool Write(std::string_view bytes)
    {
        // A send may take part of the bytes: when 4 of 10 go out, the next round sends the other
        // 6.
        while (!bytes.empty())
        {
            const long count = m_Tls != nullptr ? SSL_write(m_Tls, bytes.data(), int(bytes.size()))
                                                : long(send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
            if (count <= 0)
                return false;
            bytes.remove_prefix(size_t(count));
        }
        return true;
    }

    // Whether the client closed its side or the connection broke.
    bool PeerHasGone() const
    {
        // A timeout of 0 looks without waiting. POLLRDHUP shows a closed client without reading
        // from the socket, which matters while a body is being held back.
        pollfd watched{m_Fd, POLLRDHUP, 0};
        return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

    // A plain connection has nothing to negotiate and counts as ready.
    bool Handshake() { return m_Tls == nullptr || SSL_accept(m_Tls) == 1; }
    bool IsSecure() const { return m_Tls != nullptr; }

private:
    int m_Fd;
    SSL* m_Tls;
};

LoopbackHttpServer::LoopbackHttpServer(bool withSecurePort)
{
    // A client that goes away must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // The destructor writes to this pipe to wake the accept loops, which otherwise wait in poll
    // without a time limit.
    if (pipe2(m_WakeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_Plain = std::make_unique<Listener>();
    m_Plain->fd = ListenOnLoopback(m_Plain->port);
    if (withSecurePort)
    {
        // Made before the secure thread starts, since AcceptLoop creates each TLS connection from
        // it.
        m_TlsContext = MakeSelfSignedContext();
        m_Secure = std::make_unique<Listener>();
        m_Secure->fd = ListenOnLoopback(m_Secure->port);
        m_Secure->secure = true;
        m_Secure->thread = std::thread([this] { AcceptLoop(*m_Secure); });
    }
    m_Plain->thread = std::thread([this] { AcceptLoop(*m_Plain); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Set under the lock that AcceptLoop holds when it adds a socket: a new connection is
        // either in the list shut down here or sees the flag and is closed there.
        m_Stopping = true;
        for (int fd : m_OpenSockets)
            shutdown(fd, SHUT_RDWR);
    }
    // Under each gate's lock, so a connection that has just looked at the
    // gate cannot miss the stop.
    for (const std::shared_ptr<Drip>& drip : m_Drips)
    {
        {
            // Held just for a moment: a waiter then either sees m_Stopping when it checks, or is
            // already asleep and gets the notification.
            std::lock_guard<std::mutex> lock(drip->m_Lock);
        }
        drip->m_Changed.notify_all();
    }
    // One byte is enough for both loops: neither reads it, so the pipe stays readable.
    const char wake = 1;
    (void)!write(m_WakeFds[1], &wake, 1);
    for (Listener* listener : {m_Plain.get(), m_Secure.get()})
    {
        if (listener == nullptr)
            continue;
        listener->thread.join();
        close(listener->fd);
    }
    // The accept loops have ended: the list of connection threads is final.
    for (std::thread& thread : m_ConnectionThreads)
        thread.join();
    close(m_WakeFds[0]);
    close(m_WakeFds[1]);
    // Comes after the joins because the connection threads use the context. It is null without a
    // secure port, which SSL_CTX_free accepts.
    SSL_CTX_free(static_cast<SSL_CTX*>(m_TlsContext));
}

void LoopbackHttpServer::Serve(const std::string& path, ServedResponse response)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Remembered so that the destructor can wake connections waiting at this gate.
    if (response.drip != nullptr)
        m_Drips.push_back(response.drip);
    // Replaces an earlier response for the path; a connection still sending the old one keeps it
    // alive through its shared pointer.
    m_Responses[path] = std::make_shared<const ServedResponse>(std::move(response));
}

std::string LoopbackHttpServer::GetUrl(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Plain->port) + std::string(path);
}

std::string LoopbackHttpServer::GetSecureUrl(std::string_view path) const
{
    // Requires a server made with the secure port, as m_Secure is null otherwise.
    return "https://127.0.0.1:" + std::to_string(m_Secure->port) + std::string(path);
}

std::vector<ReceivedRequest> LoopbackHttpServer::GetRequests()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Returns a copy, so the caller can go through it while further requests arrive.
    return m_Requests;
}

bool LoopbackHttpServer::WaitForRequest(std::string_view target)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // Requests recorded before the call count too. The target is compared whole, so a query string
    // has to be part of it. Gives up with false after 30 seconds.
    return m_RequestArrived.wait_for(lock, std::chrono::seconds(30),
                                     [&]
                                     {
                                         return std::any_of(m_Requests.begin(), m_Requests.end(),
                                                            [&](const ReceivedRequest& request)
                                                            { return request.target == target; });
                                     });
}

void LoopbackHttpServer::AcceptLoop(Listener& listener)
{
    for (;;)
    {
        pollfd fds[2] = {{listener.fd, POLLIN, 0}, {m_WakeFds[0], POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply tried again.
        if (poll(fds, 2, -1) < 0)
            continue;
        // Looked at before the listener, so a stop wins over a client that is waiting to connect.
        if (fds[1].revents != 0)
            return;
        const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Held until the thread is in the list, so the destructor finds the socket and its thread
        // together.
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Stopping)
        {
            close(fd);
            return;
        }
        m_OpenSockets.push_back(fd);
        SSL* tls = nullptr;
        if (listener.secure)
        {
            tls = SSL_new(static_cast<SSL_CTX*>(m_TlsContext));
            SSL_set_fd(tls, fd);
        }
        m_ConnectionThreads.emplace_back(
            [this, fd, tls]
            {
                {
                    // The inner scope frees the TLS object before its descriptor is closed.
                    Connection connection(fd, tls);
                    ServeConnection(connection);
                }
                std::lock_guard<std::mutex> openLock(m_Lock);
                // Removal and close share one lock: the system may hand out the number again right
                // after the close, and the destructor must not shut down an unrelated socket.
                m_OpenSockets.erase(std::find(m_OpenSockets.begin(), m_OpenSockets.end(), fd));
                close(fd);
            });
    }
}

std::shared_ptr<const ServedResponse> LoopbackHttpServer::FindResponse(const std::string& target)
{
    // "/a?x=1" is looked up as "/a"; without a question mark the whole target is the path.
    const std::string path = target.substr(0, target.find('?'));
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Responses.find(path);
    if (found != m_Responses.end())
        return found->second;
    // An unknown path gets a real 404 response, so the caller needs no null check.
    auto missing = std::make_shared<ServedResponse>();
    missing->status = 404;
    missing->body = "not found";
    return missing;
}

void LoopbackHttpServer::ServeConnection(Connection& connection)
{
    // A failed TLS handshake ends the connection before a request is recorded.
    if (!connection.Handshake())
        return;

    std::string received;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    // Reads until the blank line that ends the head. One read may bring part of the body along,
    // which stays in `received` for later. A client that closes before the blank line leaves no
    // recorded request.
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos)
    {
        const size_t count = connection.Read(buffer, sizeof(buffer));
        if (count == 0)
            return;
        received.append(buffer, count);
    }

    ReceivedRequest request;
    const std::string head = received.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    // In "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the method is "GET" and the target
    // the 6 characters from position 4.
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    while (lineEnd != std::string::npos)
    {
        const size_t start = lineEnd + 2;
        // The head was cut before its blank line, so the last header has no line end; npos then
        // marks it as the last one and ends the loop.
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Drops the spaces after the colon: "Host: a" gives "a", and a header with nothing but
        // spaces gives an empty value.
        const size_t valueStart = line.find_first_not_of(' ', colon + 1);
        request.headers.emplace_back(line.substr(0, colon),
                                     valueStart == std::string::npos ? std::string() : line.substr(valueStart));
    }

    // A client that sends this header may hold its body back until it gets the interim answer, so
    // the answer has to go out before the body is read.
    if (StrICmp(request.GetHeader("Expect"), "100-continue") == 0 && !connection.Write("HTTP/1.1 100 Continue\r\n\r\n"))
        return;
    const std::string length = request.GetHeader("Content-Length");
    const size_t bodyLength = length.empty() ? 0 : std::stoul(length);
    // Skips the 4 bytes of the blank line; what follows is the part of the body that came with the
    // head.
    request.body = received.substr(headEnd + 4);
    while (request.body.size() < bodyLength)
    {
        const size_t count = connection.Read(buffer, sizeof(buffer));
        // A client that stops early is still recorded, with the shorter body.
        if (count == 0)
            break;
        request.body.append(buffer, count);
    }
    {
        // Recorded before the response is sent, so WaitForRequest can succeed while a Drip still
        // holds the body back.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Requests.push_back(request);
    }
    m_RequestArrived.notify_all();

    const std::shared_ptr<const ServedResponse> found = FindResponse(request.target);
    const ServedResponse& response = *found;
    std::string responseHead =
        "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        responseHead += name + ": " + value + "\r\n";
    switch (response.framing)
    {
    case ServedResponse::Framing::kLength:
        // A declared length of 0 or more replaces the real one: 100 with a body of 10 bytes
        // announces 90 that do not come.
        responseHead +=
            "Content-Length: " +
            std::to_string(response.declaredLength >= 0 ? response.declaredLength : (long long)response.body.size()) +
            "\r\n";
        break;
    case ServedResponse::Framing::kChunked:
        responseHead += "Transfer-Encoding: chunked\r\n";
        break;
    // With neither header, the end of the connection marks the end of the body.
    case ServedResponse::Framing::kUntilClose:
        break;
    }
    responseHead += "Connection: close\r\n\r\n";
    if (connection.Write(responseHead))
        SendBody(connection, response);

    // Runs after a failed send as well, so WaitUntilClosed also notices a client that left early.
    // The socket itself is closed a little later, by the connection's thread.
    if (response.drip != nullptr)
    {
        {
            std::lock_guard<std::mutex> lock(response.drip->m_Lock);
            response.drip->m_Closed = true;
        }
        response.drip->m_Changed.notify_all();
    }
}

bool LoopbackHttpServer::SendBody(Connection& connection, const ServedResponse& response)
{
    const bool chunked = response.framing == ServedResponse::Framing::kChunked;
    const auto sendPiece = [&](std::string_view piece)
    {
        // In chunked framing a chunk of size 0 ends the body, so an empty piece must not be
        // written as one.
        if (piece.empty())
            return true;
        if (!chunked)
            return connection.Write(piece);
        char size[32];
        // Chunk sizes are hexadecimal: 26 bytes are announced as "1a".
        std::snprintf(size, sizeof(size), "%zx\r\n", piece.size());
        return connection.Write(size) && connection.Write(piece) && connection.Write("\r\n");
    };

    const std::string_view body = response.body;
    size_t sent = 0;
    if (response.drip == nullptr)
    {
        if (!sendPiece(body))
            return false;
        // Makes the loop below end at once, so the null drip is not touched.
        sent = body.size();
    }
    Drip* drip = response.drip.get();
    while (sent < body.size())
    {
        size_t allowed = 0;
        {
            std::unique_lock<std::mutex> lock(drip->m_Lock);
            const auto mayGoOn = [&]
            {
                // Called with the Drip's lock held, so the server's lock nests inside it; taking
                // them the other way round elsewhere could deadlock.
                std::lock_guard<std::mutex> serverLock(m_Lock);
                return drip->m_All || drip->m_Released > sent || m_Stopping;
            };
            // Each period without a release ends in a look at the client, so a connection whose
            // client left does not wait for bytes that may not be released.
            while (!drip->m_Changed.wait_for(lock, kPeerCheckPeriod, mayGoOn))
            {
                if (connection.PeerHasGone())
                    return false;
            }
            {
                // A stop ends the wait just as a release does, so it has to be told apart before
                // more is sent.
                std::lock_guard<std::mutex> serverLock(m_Lock);
                if (m_Stopping)
                    return false;
            }
            // A position in the body, not a step: with 7 bytes released and 3 sent, the next piece
            // is the 4 bytes from position 3. The minimum covers a release beyond the end.
            allowed = drip->m_All ? body.size() : std::min(drip->m_Released, body.size());
        }
        // Sent after the Drip's lock is given up, so a slow client does not block the test in
        // Release.
        if (!sendPiece(body.substr(sent, allowed - sent)))
            return false;
        sent = allowed;
    }
    // The closing chunk follows a complete body; the early returns above leave it out, which lets
    // the client see that the body was cut short.
    return !chunked || connection.Write("0\r\n\r\n");
}
