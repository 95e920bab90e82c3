/*
 * Holds the size bound and the user-agent address in two globals without a lock, relying on
 * main-thread use; the user agent is built afresh on each call.
 */
#include "Runtime/WebRequest/WebRequestSettings.h"

#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int64_t g_MaximumSize = kDefaultMaximumWebRequestSize;
std::string g_UserAgentAddress = kDefaultWebRequestUserAgentAddress;
} // namespace

int64_t GetMaximumWebRequestSize()
{
    return g_MaximumSize;
}

void SetMaximumWebRequestSize(int64_t bytes)
{
    if (bytes < 1 || bytes > INT32_MAX)
    {
        ErrorString(FormatString("The largest web download must be from 1 byte to 2147483647 bytes (got %lld)",
                                 static_cast<long long>(bytes)));
        return;
    }
    g_MaximumSize = bytes;
}

// The reference is to the global itself, so a later SetWebRequestUserAgentAddress changes the text
// its holder sees.
const std::string& GetWebRequestUserAgentAddress()
{
    return g_UserAgentAddress;
}

void SetWebRequestUserAgentAddress(std::string_view address)
{
    g_UserAgentAddress = address;
}

std::string GetWebRequestUserAgent()
{
    return std::string("KorvaPlayer/") + kEngineVersion + " (" + g_UserAgentAddress + ")";
}
