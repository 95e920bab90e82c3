#include "PlatformDependent/Sockets/PeerAddress.h"

#include <arpa/inet.h>
#include <cstdio>

const char* PeerAddress::ToString(bool withPort) const
{
    // Transport threads and the application thread print addresses at once;
    // each gets its own text.
    thread_local char text[INET_ADDRSTRLEN + 6];
    in_addr address;
    address.s_addr = ip;
    inet_ntop(AF_INET, &address, text, INET_ADDRSTRLEN);
    if (withPort)
    {
        char* end = text;
        while (*end != 0)
            ++end;
        std::snprintf(end, 7, ":%u", unsigned(port));
    }
    return text;
}

void PeerAddress::FromDotted(const char* text)
{
    ip = text != nullptr ? inet_addr(text) : INADDR_NONE;
}
