#pragma once

#include <cstdint>

// Sends one datagram straight to the platform, past any lossy link: what the
// link itself uses when a datagram leaves it. 0 or the platform's error.
int SendDatagramNow(int socket, const void* data, int length, uint32_t ip, uint16_t port);
