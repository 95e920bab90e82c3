/*
 * Reads the interfaces from the system and chooses among them in separate steps, so the choice can
 * run over any list; a failed read gives an empty list and so a count of 0.
 */
#include "PlatformDependent/Sockets/LocalAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace
{
std::vector<InterfaceAddress> ListInterfaceAddresses()
{
    std::vector<InterfaceAddress> list;
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0)
        return list;
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface can be listed without an address, and there is no family to read then.
        if (entry->ifa_addr == nullptr)
            continue;
        const bool isIpv4 = entry->ifa_addr->sa_family == AF_INET;
        const uint32_t ip = isIpv4 ? reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr : 0;
        list.push_back({ip, isIpv4, (entry->ifa_flags & IFF_UP) != 0, (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    freeifaddrs(first);
    return list;
}
} // namespace

int SelectLocalAddresses(const std::vector<InterfaceAddress>& interfaces, LocalAddressTable& table)
{
    int count = 0;
    // Two passes put loopback last: lo, eth0, eth1 is written as eth0, eth1, lo. Ten other
    // addresses fill the table and leave loopback out.
    for (bool loopback : {false, true})
    {
        for (const InterfaceAddress& entry : interfaces)
        {
            if (count == kMaxLocalAddresses)
                return count;
            if (!entry.isIpv4 || !entry.isUp || entry.isLoopback != loopback)
                continue;
            in_addr address;
            address.s_addr = entry.ip;
            inet_ntop(AF_INET, &address, table[count], kLocalAddressTextSize);
            ++count;
        }
    }
    return count;
}

int GetLocalAddresses(LocalAddressTable& table)
{
    return SelectLocalAddresses(ListInterfaceAddresses(), table);
}
