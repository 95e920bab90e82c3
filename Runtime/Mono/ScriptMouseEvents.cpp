#include "Runtime/Mono/ScriptMouseEvents.h"

#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/MonoManager.h"

void SendScriptMouseEvents()
{
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr || manager->GetAssemblyImage(0) == nullptr)
        return;
    CallStaticMethodByName("SendMouseEvents", "DoSendMouseEvents", nullptr);
}
