/*
 * Keeps the one installed script pass host, null until one is set.
 */
#include "Runtime/Shaders/ScriptPassHost.h"

namespace
{
ScriptPassHost* s_Host = nullptr;
} // namespace

void SetScriptPassHost(ScriptPassHost* host)
{
    s_Host = host;
}

ScriptPassHost* GetScriptPassHost()
{
    return s_Host;
}
