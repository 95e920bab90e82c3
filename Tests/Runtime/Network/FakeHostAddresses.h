#pragma once

#include "Runtime/Network/HostAddresses.h"

#include <cstring>
#include <string>
#include <vector>

// This host's addresses are these (at most a table's worth), whatever its
// interfaces say, until SetHostAddressLister(nullptr).
inline void UseHostAddresses(const std::vector<std::string>& addresses)
{
    SetHostAddressLister(
        [addresses](LocalAddressTable& table)
        {
            int count = 0;
            for (const std::string& address : addresses)
            {
                if (count == kMaxLocalAddresses)
                    break;
                std::strncpy(table[count++], address.c_str(), kLocalAddressTextSize - 1);
            }
            return count;
        });
}
