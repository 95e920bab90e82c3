#pragma once

#include "PlatformDependent/Sockets/LocalAddresses.h"

#include <cstdint>
#include <functional>

// This host's own IPv4 addresses, as the connection tester judges them.
// They come from the interfaces' list (GetLocalAddresses) unless a test
// installs a list of its own. Main thread only.

// Fills the table (zeroed first) and returns how many addresses it holds.
using HostAddressLister = std::function<int(LocalAddressTable&)>;
// Null puts the interfaces' list back.
void SetHostAddressLister(HostAddressLister lister);

// Up to 10 dotted addresses in 16-byte slots, the table zeroed first.
int GetHostAddressTexts(LocalAddressTable& table);

// Outside the private blocks 10.0.0.1-10.255.255.254,
// 169.254.0.1-169.254.255.254, 172.16.0.1-172.31.255.254 and
// 192.168.0.1-192.168.255.254, and not 127.0.0.1. The first and last
// address of each block fall outside those ranges and count as public.
// `ip` in host byte order.
bool IsPublicAddress(uint32_t ip);
// Whether any of this host's addresses is public.
bool HavePublicAddress();
