/*
 * Measures an IPv4 ping round trip and finds the host's own address towards a target. SendIcmpEcho
 * opens a socket, sends a checksummed request, then polls and filters what arrives until a reply
 * matches or the time runs out. GetLocalIP only asks the system which source address it would use.
 * Calls share just the atomic sequence counter, and each one owns its socket through SocketCloser.
 */
#include "PlatformDependent/Sockets/IcmpEcho.h"

#include "Runtime/Utilities/LogAssert.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
constexpr int kMaxEchoData = 1024;
constexpr int kMaxReadsAfterDeadline = 64;

// Closes the socket when the echo is over, whichever way it ends.
struct SocketCloser
{
    int handle;
    ~SocketCloser()
    {
        if (handle >= 0)
            close(handle);
    }
};

// Adds up big-endian 16-bit words, treats an odd last byte as a high byte, and returns the
// complement in network order. The checksum field must still be zero when this runs. The bytes 08
// 00 00 00 00 01 00 01 add up to 0x0802, which gives 0xF7FD before htons.
uint16_t InternetChecksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += uint32_t(bytes[i] << 8 | bytes[i + 1]);
    if (length % 2 != 0)
        sum += uint32_t(bytes[length - 1] << 8);
    // One fold can carry again: 0x1FFFF becomes 0x10000, and only the second pass brings it down
    // to 1.
    while (sum >> 16 != 0)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(uint16_t(~sum));
}

// The steady clock keeps a change of the system time from bending the time-out or the round trip.
int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sequences differ from echo to echo, so a late reply to an earlier one
// never counts.
std::atomic<uint16_t> g_NextSequence{1};
} // namespace

IcmpEchoResult SendIcmpEcho(uint32_t ip, const uint8_t* data, int length, int timeoutMilliseconds)
{
    IcmpEchoResult result;
    // A length out of range does not fail the echo; the request goes out without data. The limit
    // also keeps a matching reply within the receive buffer.
    if (length < 0 || length > kMaxEchoData)
        length = 0;
    bool raw = false;
    int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (handle < 0)
    {
        handle = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    const SocketCloser closer{handle};
    if (handle < 0)
        return result;
    result.status = IcmpEchoResult::Status::NoAnswer;

    // A datagram socket's identifier is its own port, which the system
    // writes into the request and checks on replies; a raw socket's is ours.
    uint16_t identifier = uint16_t(getpid());
    if (!raw)
    {
        sockaddr_in bound{};
        socklen_t size = sizeof(bound);
        if (getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &size) == 0)
            identifier = bound.sin_port;
    }
    const uint16_t sequence = g_NextSequence.fetch_add(1);
    std::vector<uint8_t> request(sizeof(icmphdr) + size_t(length));
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.id = htons(identifier);
    header.un.echo.sequence = htons(sequence);
    std::memcpy(request.data(), &header, sizeof(header));
    if (length > 0)
        std::memcpy(request.data() + sizeof(header), data, size_t(length));
    const uint16_t checksum = InternetChecksum(request.data(), request.size());
    std::memcpy(request.data() + offsetof(icmphdr, checksum), &checksum, sizeof(checksum));

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = ip;
    const int64_t sent = NowMilliseconds();
    if (sendto(handle, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) <
        0)
        return result;

    uint8_t reply[sizeof(iphdr) + 60 + sizeof(icmphdr) + kMaxEchoData];
    // Past the time-out the replies already queued are still read (a late
    // start of this thread must not lose an answer), but only so many: a raw
    // socket sees every echo of the host.
    int readsAfterDeadline = 0;
    for (;;)
    {
        // Worked out anew on each pass, so unrelated packets cannot stretch the wait: with a
        // time-out of 100 and 30 already gone, the next poll waits 70.
        const int64_t remaining = timeoutMilliseconds - (NowMilliseconds() - sent);
        if (remaining <= 0 && ++readsAfterDeadline > kMaxReadsAfterDeadline)
            return result;
        pollfd poll{handle, POLLIN, 0};
        const int ready = ::poll(&poll, 1, int(std::max<int64_t>(remaining, 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return result;
        sockaddr_in from{};
        socklen_t fromSize = sizeof(from);
        const ssize_t got = recvfrom(handle, reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0 || from.sin_addr.s_addr != ip)
            continue;
        // A raw socket delivers the IP header in front of the ICMP one, a datagram socket does
        // not.
        size_t offset = 0;
        if (raw)
        {
            if (size_t(got) < sizeof(iphdr))
                continue;
            // The low four bits give the header length in 32-bit words, so a first byte of 0x45
            // means 5 * 4 = 20 bytes.
            offset = size_t(reply[0] & 0x0F) * 4;
        }
        if (size_t(got) < offset + sizeof(icmphdr))
            continue;
        // Copied out because the offset varies and the bytes need not be aligned for the struct.
        icmphdr answer;
        std::memcpy(&answer, reply + offset, sizeof(answer));
        if (answer.type != ICMP_ECHOREPLY || ntohs(answer.un.echo.sequence) != sequence ||
            (raw && ntohs(answer.un.echo.id) != identifier))
            continue;
        result.status = IcmpEchoResult::Status::Answered;
        result.roundTripMilliseconds = int(NowMilliseconds() - sent);
        return result;
    }
}

std::string GetLocalIP(const char* routeTarget)
{
    const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
    {
        PrintToConsole("GetLocalIP: Error setting socket, %d", errno);
        return "0.0.0.0";
    }
    const SocketCloser closer{handle};
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = routeTarget != nullptr ? inet_addr(routeTarget) : INADDR_NONE;
    target.sin_port = htons(80);
    if (connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
    {
        PrintToConsole("GetLocalIP: Error during connect, %d ", errno);
        return "0.0.0.0";
    }
    // Connecting made the system pick a route and bind the socket to its source address, which is
    // what getsockname reads here.
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &size) != 0)
    {
        PrintToConsole("GetLocalIP: Error using getsockname, %d ", errno);
        return "0.0.0.0";
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
    return text;
}
