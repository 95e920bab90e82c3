/*
 * Holds the process-wide script host pointer, null until set; replacing it does not delete the
 * previous host.
 */
#include "Runtime/BaseClasses/ScriptComponentHost.h"

namespace
{
ScriptComponentHost* s_ScriptComponentHost = nullptr;
} // namespace

ScriptComponentHost* GetScriptComponentHost()
{
    return s_ScriptComponentHost;
}

void SetScriptComponentHost(ScriptComponentHost* host)
{
    s_ScriptComponentHost = host;
}
