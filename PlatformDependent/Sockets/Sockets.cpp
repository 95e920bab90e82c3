/*
 * Creates, reads, writes and closes the transport's UDP sockets with plain system calls. Received
 * datagrams go from the kernel into a stack buffer and on to a DatagramReceiver. Outgoing ones
 * pass through SendTo, which offers each to the socket's lossy link first and falls back to
 * SendDatagramNow. An ip is in network order throughout, while ports are in host order outside the
 * socket structures.
 */
#include "PlatformDependent/Sockets/Sockets.h"

#include "PlatformDependent/Sockets/DatagramSend.h"
#include "PlatformDependent/Sockets/LossyLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
constexpr int kReceiveBufferBytes = 262144;
constexpr int kSendBufferBytes = 16384;

// Only the port is swapped here; ip must already be in network order.
sockaddr_in MakeAddress(uint32_t ip, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ip;
    address.sin_port = htons(port);
    return address;
}

uint32_t ParseHost(const char* host)
{
    // inet_addr must not be given null, so null reads as the same INADDR_NONE that a malformed
    // text gives.
    return host != nullptr ? inet_addr(host) : INADDR_NONE;
}
} // namespace

void StartSockets()
{
}

void StopSockets()
{
}

SocketHandle CreateBoundSocket(uint16_t port, const char* host)
{
    // A host text that does not parse reads as the broadcast address, which
    // the platform would bind to without complaint.
    const bool anyInterface = host == nullptr || host[0] == 0;
    const uint32_t hostIp = anyInterface ? htonl(INADDR_ANY) : ParseHost(host);
    if (hostIp == INADDR_NONE)
        return kInvalidSocket;
    const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return kInvalidSocket;
    const int receiveBytes = kReceiveBufferBytes;
    const int sendBytes = kSendBufferBytes;
    const int on = 1;
    // The buffer sizes are requests that the kernel may cap; the socket works with whatever it
    // grants, so the results do not decide anything.
    setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof(receiveBytes));
    setsockopt(handle, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof(sendBytes));
    // F_SETFL replaces the status flags, so the current ones are read first and kept.
    const int flags = fcntl(handle, F_GETFL);
    const bool nonBlocking = flags >= 0 && fcntl(handle, F_SETFL, flags | O_NONBLOCK) == 0;
    setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    const sockaddr_in address = MakeAddress(hostIp, port);
    if (!nonBlocking || bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        // The caller gets no handle on failure, so the descriptor would leak if it were not closed
        // here.
        close(handle);
        return kInvalidSocket;
    }
    return handle;
}

void CloseSocket(SocketHandle socket)
{
    if (socket == kInvalidSocket)
        return;
    // The link is detached while the number still belongs to this socket; after close the system
    // may give the same number to a new one.
    DetachLossyLink(socket);
    close(socket);
}

int ReceiveOne(SocketHandle socket, DatagramReceiver& receiver, int socketIndex)
{
    ReleaseDueDatagrams();
    uint8_t buffer[kMaxDatagramBytes];
    sockaddr_in sender{};
    iovec part{buffer, sizeof(buffer)};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof(sender);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // MSG_TRUNC makes the result the datagram's whole length, so a datagram
    // too long for the buffer shows as such instead of arriving cut.
    const ssize_t length = recvmsg(socket, &message, MSG_DONTWAIT | MSG_TRUNC);
    // With MSG_TRUNC a 1500-byte datagram gives length 1500, which is over 1492, and ends here. A
    // negative length covers both an empty queue and a real error.
    if (length < 0 || length > kMaxDatagramBytes || (message.msg_flags & MSG_TRUNC) != 0)
        return 0;
    // The datagram is consumed and more may wait behind it, so the result tells a reading loop to
    // go on.
    if (length == 0 || sender.sin_family != AF_INET)
        return 1;
    // The port is turned to host order and the ip stays as it came, as PeerAddress holds them. The
    // buffer ends with this call, so a receiver must copy what it wants to keep.
    receiver.OnDatagram(buffer, int(length), PeerAddress{sender.sin_addr.s_addr, ntohs(sender.sin_port)}, socketIndex);
    return 1;
}

bool WaitForDatagram(SocketHandle socket, int timeoutMilliseconds)
{
    pollfd entry{socket, POLLIN, 0};
    int result;
    do
        result = poll(&entry, 1, timeoutMilliseconds);
    while (result < 0 && errno == EINTR);
    // An entry that reports only an error condition gives false. A negative time-out waits without
    // limit, as poll defines it.
    return result > 0 && (entry.revents & POLLIN) != 0;
}

int SendDatagramNow(int socket, const void* data, int length, uint32_t ip, uint16_t port)
{
    const sockaddr_in address = MakeAddress(ip, port);
    while (true)
    {
        const ssize_t sent =
            sendto(socket, data, size_t(length), 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        if (sent < 0)
        {
            // An interrupted send has sent nothing and is repeated. Other errors go back to the
            // caller, including EAGAIN for a full send buffer, because the socket does not block.
            if (errno == EINTR)
                continue;
            return errno;
        }
        // An empty datagram is sent as 0 bytes; only a non-empty one that
        // reports 0 is sent again.
        if (sent > 0 || length == 0)
            return 0;
    }
}

int SendTo(SocketHandle socket, const void* data, int length, uint32_t ip, uint16_t port)
{
    // A negative length would become a huge size_t in sendto.
    if (length < 0)
        return EINVAL;
    int result = 0;
    // When the link takes the datagram, its outcome is in result; otherwise the datagram goes
    // straight to the socket.
    if (SendThroughLossyLink(socket, data, length, ip, port, result))
        return result;
    return SendDatagramNow(socket, data, length, ip, port);
}

// Takes an address in dotted form only; a host name has to go through ResolveName first.
int SendTo(SocketHandle socket, const void* data, int length, const char* host, uint16_t port)
{
    return SendTo(socket, data, length, ParseHost(host), port);
}

int SendWithTtl(SocketHandle socket, const void* data, int length, const char* host, uint16_t port)
{
    int previous = 0;
    socklen_t size = sizeof(previous);
    // If this read fails, previous is still 0, which is no time-to-live to put back, so the
    // restore below is skipped.
    const bool known = getsockopt(socket, IPPROTO_IP, IP_TTL, &previous, &size) == 0;
    const int one = 1;
    setsockopt(socket, IPPROTO_IP, IP_TTL, &one, sizeof(one));
    const int result = SendTo(socket, data, length, host, port);
    if (known)
        setsockopt(socket, IPPROTO_IP, IP_TTL, &previous, sizeof(previous));
    return result;
}

const char* ResolveName(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return nullptr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return nullptr;
    thread_local char text[INET_ADDRSTRLEN];
    const char* result = nullptr;
    // Stops at the first entry that converts. The text lands in the thread's own buffer, so it
    // outlives the list freed below.
    for (const addrinfo* entry = found; entry != nullptr && result == nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family == AF_INET)
            result =
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, text, sizeof(text));
    }
    freeaddrinfo(found);
    return result;
}

uint16_t GetLocalPort(SocketHandle socket)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET)
        return 0;
    // For a socket bound to port 0 this is the port the system picked.
    return ntohs(address.sin_port);
}
