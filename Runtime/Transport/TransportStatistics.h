#pragma once

#include "Runtime/Transport/DeliveryStatistics.h"

#include <cstdint>

// What a peer reports: a connection's reliability-layer counters (or their
// sum over every connection), and what the peer refused or dropped before
// any connection saw it.
struct TransportStatistics
{
    DeliveryStatistics connection;
    uint64_t datagramsRead = 0;
    uint64_t slotRequestsRefused = 0; // no free slot, or a join refused
    uint64_t automaticBans = 0;       // connections ended for a run of rejected datagrams
    uint64_t bannedDatagrams = 0;     // answered with MsgBanned
    uint64_t oversizedDatagrams = 0;  // unsolicited and over 512 bytes, dropped
    uint64_t rejectedDatagrams = 0;   // a connection's layer refused them
};

// Adds every counter of `add` to `sum`.
void AddDeliveryStatistics(DeliveryStatistics& sum, const DeliveryStatistics& add);
