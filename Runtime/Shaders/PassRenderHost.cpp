/*
 * One file-local pointer keeps the last host set; until then, lookups return null.
 */
#include "Runtime/Shaders/PassRenderHost.h"

namespace
{
PassRenderHost* s_Host = nullptr;
} // namespace

void SetPassRenderHost(PassRenderHost* host)
{
    s_Host = host;
}

PassRenderHost* GetPassRenderHost()
{
    return s_Host;
}
