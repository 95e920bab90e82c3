#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>
#include <vector>

// A simulated bad network between real sockets, for tests and benchmarks:
// no privileges, no kernel queueing discipline. A link attached to a socket
// decides, for each datagram when it is sent, whether it is lost,
// duplicated or held back, and how long each copy is delayed (a base delay
// plus jitter), and whether it arrives damaged or with damaged copies of it
// beside it. The decisions come from the link's seed alone, so a seed gives
// the same pattern on every run. Delayed datagrams leave when the
// transport clock (real or a test's) reaches their time: at the next send
// through the link, receive on any socket, or ReleaseDueDatagrams call.
// A tap records every decision and every release.
//
// Thread-safe; one lock guards every link.

struct LossyLinkSettings
{
    uint64_t seed = 1;
    double lossRate = 0.0;
    double duplicateRate = 0.0;
    // The share of datagrams held back by reorderMilliseconds more, so the
    // ones sent after them overtake them.
    double reorderRate = 0.0;
    uint32_t delayMilliseconds = 0;
    uint32_t jitterMilliseconds = 0;
    uint32_t reorderMilliseconds = 10;
    // Every datagram to this address is lost, as behind a router that lets
    // nothing through to it; the others go as the rates decide.
    PeerAddress blockedTarget = UnassignedAddress;
    // The share of datagrams (and of their network copies) that arrive
    // damaged instead of whole.
    double damageRate = 0.0;
    // Damaged copies of every datagram the link lets through, each sent a
    // moment after the datagram itself, as a hostile relay on the path
    // would inject them.
    int injectedCopies = 0;
};

// The ways the link damages a datagram, one picked at random each time:
// one to three bits flipped, a byte or a run of up to eight bytes
// overwritten, the end cut off (at least one byte stays), or up to sixteen
// random bytes appended.

struct LossyLinkRecord
{
    uint32_t sequence; // the n-th datagram sent through the link, from 0
    PeerAddress target;
    int length;
    bool lost;
    bool reordered;
    int copies;                      // 0 when lost, 2 when duplicated
    uint64_t releaseMicroseconds[2]; // when each copy leaves
    std::vector<uint8_t> bytes;      // what was sent, as an eavesdropper sees it
    int damaged;                     // how many of the copies arrive damaged
    int injected;                    // damaged copies sent beside them
};

// Attaches a link to the socket, replacing one it had (its held datagrams
// are dropped). Closing the socket detaches it.
void AttachLossyLink(int socket, const LossyLinkSettings& settings);
void DetachLossyLink(int socket);

// What the socket's link decided, in sending order, and the sequence
// numbers of the copies it let go, in release order. Empty without a link.
std::vector<LossyLinkRecord> GetLossyLinkTap(int socket);
std::vector<uint32_t> GetLossyLinkReleases(int socket);

// How many datagrams any link has let go to this address so far (each copy
// counts). A test receives until it has that many, waiting on the socket in
// between, so it never depends on how fast the stack delivers.
int GetReleasedDatagramCount(const PeerAddress& target);

// Lets go every held datagram whose time has come.
void ReleaseDueDatagrams();

// Used by SendTo: false when the socket has no link; else the link took the
// datagram and `outResult` is what the send reports (0 when it was lost or
// held, since a network loses datagrams silently).
bool SendThroughLossyLink(int socket, const void* data, int length, uint32_t ip, uint16_t port, int& outResult);
