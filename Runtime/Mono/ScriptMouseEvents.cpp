#include "Runtime/Mono/ScriptMouseEvents.h"

#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/MonoManager.h"

void SendScriptMouseEvents()
{
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr || manager->GetAssemblyImage(0) == nullptr)
        return;
    // Looked up once with the engine's classes: a look-up by name every frame
    // costs the runtime an allocation. Without the cached method the call by
    // name says what is missing.
    if (MonoMethod* method = manager->GetCommonClasses().doSendMouseEvents)
        InvokeStaticMethod(method, nullptr);
    else
        CallStaticMethodByName("SendMouseEvents", "DoSendMouseEvents", nullptr);
}
