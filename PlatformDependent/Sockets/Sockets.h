#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>

// UDP sockets over IPv4 for the transport. Handles are plain integers; -1 is
// the invalid one. Failures are reported by result only; nothing is logged
// here. Called from the peers' update threads and, for raw datagrams and
// name resolution, from the application thread.

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
// The largest datagram the transport receives; a longer one is dropped.
inline constexpr int kMaxDatagramBytes = 1492;

// Where ReceiveOne hands a datagram, on the thread that reads the socket.
class DatagramReceiver
{
public:
    virtual ~DatagramReceiver() = default;
    virtual void OnDatagram(const uint8_t* data, int length, const PeerAddress& sender, int socketIndex) = 0;
};

// The socket library needs no start on this platform; the pair is kept so
// the transport's start-up and exit read the same everywhere.
void StartSockets();
void StopSockets();

// A non-blocking UDP socket that may broadcast, bound to `port` (0 for any)
// on the dotted address in `host` (a text that does not parse is refused),
// or on every interface when host is null or
// empty. A port that another socket holds is refused: the socket is not
// shared (a shared port would silently take another socket's datagrams).
// Returns kInvalidSocket on any failure, closing what it made.
SocketHandle CreateBoundSocket(uint16_t port, const char* host);
void CloseSocket(SocketHandle socket);

// One non-blocking receive. Hands a datagram to the receiver and returns 1;
// returns 0 when nothing is waiting, the receive failed, or the datagram was
// longer than kMaxDatagramBytes (it is consumed and dropped): reading this
// socket then ends for the cycle. An empty datagram is skipped (result 1).
int ReceiveOne(SocketHandle socket, DatagramReceiver& receiver, int socketIndex);
// Waits up to timeoutMilliseconds for a datagram to be waiting; for tests
// and tools that must not spin.
bool WaitForDatagram(SocketHandle socket, int timeoutMilliseconds);

// Sends one datagram; 0 on success, else the platform's error code. A
// socket with a lossy link attached sends through it (LossyLink.h).
int SendTo(SocketHandle socket, const void* data, int length, uint32_t ip, uint16_t port);
int SendTo(SocketHandle socket, const void* data, int length, const char* host, uint16_t port);
// Sends with the time-to-live 1, so the datagram never leaves the local
// network, and restores the socket's own time-to-live.
int SendWithTtl(SocketHandle socket, const void* data, int length, const char* host, uint16_t port);

// The first IPv4 address of a host name in dotted form, in a buffer of the
// calling thread; null when the name does not resolve.
const char* ResolveName(const char* name);
// The port the socket is bound to; 0 on failure.
uint16_t GetLocalPort(SocketHandle socket);
