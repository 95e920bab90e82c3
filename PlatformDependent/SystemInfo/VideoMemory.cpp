/*
 * Keeps the size in one atomic integer, so threads may read it while another sets it; relaxed
 * order is enough because no other data is published with it.
 */
#include "PlatformDependent/SystemInfo/VideoMemory.h"

#include "Runtime/Utilities/LogAssert.h"

#include <atomic>

namespace
{
std::atomic<int> g_VideoMemorySizeMB{kDefaultVideoMemorySizeMB};
} // namespace

int GetVideoMemorySizeMB()
{
    return g_VideoMemorySizeMB.load(std::memory_order_relaxed);
}

void SetVideoMemorySizeMB(int megabytes)
{
    if (megabytes < 1)
    {
        ErrorString(FormatString("Video memory size must be at least 1 MB (got %d)", megabytes));
        return;
    }
    g_VideoMemorySizeMB.store(megabytes, std::memory_order_relaxed);
}
