/*
 * Lists the host's IPv4 addresses and judges whether one of them is public. HavePublicAddress
 * takes the texts from GetHostAddressTexts, which asks the installed lister or, without one, the
 * interfaces, and passes each parsed address to IsPublicAddress until one qualifies. The lister is
 * a single static object, so a change holds for later calls.
 */
#include "Runtime/Network/HostAddresses.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <utility>

namespace
{
HostAddressLister& InstalledLister()
{
    static HostAddressLister lister;
    return lister;
}

constexpr uint32_t Address(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // The first part lands in the top byte, so ranges compare as plain numbers in host order.
    return a << 24 | b << 16 | c << 8 | d;
}

struct AddressRange
{
    uint32_t first;
    uint32_t last;
};

constexpr AddressRange kPrivateRanges[] = {
    {Address(10, 0, 0, 1), Address(10, 255, 255, 254)},
    {Address(169, 254, 0, 1), Address(169, 254, 255, 254)},
    {Address(172, 16, 0, 1), Address(172, 31, 255, 254)},
    {Address(192, 168, 0, 1), Address(192, 168, 255, 254)},
};
} // namespace

void SetHostAddressLister(HostAddressLister lister)
{
    InstalledLister() = std::move(lister);
}

int GetHostAddressTexts(LocalAddressTable& table)
{
    std::memset(table, 0, sizeof(table));
    const HostAddressLister& lister = InstalledLister();
    const int count = lister ? lister(table) : GetLocalAddresses(table);
    // A negative count from the list is taken as no addresses.
    return count < 0 ? 0 : std::min(count, kMaxLocalAddresses);
}

bool IsPublicAddress(uint32_t ip)
{
    if (ip == Address(127, 0, 0, 1))
        return false;
    for (const AddressRange& range : kPrivateRanges)
    {
        if (ip >= range.first && ip <= range.last)
            return false;
    }
    return true;
}

bool HavePublicAddress()
{
    LocalAddressTable table;
    const int count = GetHostAddressTexts(table);
    for (int i = 0; i < count; ++i)
    {
        // A slot always ends in a zero: a lister that filled all 16 bytes
        // is cut short, never read past.
        table[i][kLocalAddressTextSize - 1] = 0;
        in_addr address;
        // inet_pton yields network order while the ranges need host order; text that does not
        // parse is passed over.
        if (inet_pton(AF_INET, table[i], &address) == 1 && IsPublicAddress(ntohl(address.s_addr)))
            return true;
    }
    return false;
}
