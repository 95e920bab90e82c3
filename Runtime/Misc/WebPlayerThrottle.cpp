/*
 * The getter returns the last value set, false before that.
 */
#include "Runtime/Misc/WebPlayerThrottle.h"

namespace
{
bool g_Throttled = false;
}

bool IsWebPlayerThrottled()
{
    return g_Throttled;
}

void SetWebPlayerThrottled(bool throttled)
{
    g_Throttled = throttled;
}
