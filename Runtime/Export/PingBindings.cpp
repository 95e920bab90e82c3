#include "Runtime/Export/NetworkBindings.h"

#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedRecordFields.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Network/Ping.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// The scripting Ping: its m_Ptr names the native ping from the constructor
// until DestroyPing, which the runtime's finaliser thread may run. The ping
// worker holds its own share of a ping in flight, so a script may drop one
// at any time. A pointer counts only while it names a ping a script made and
// has not destroyed: a stale or forged one reads as no ping.

namespace
{
constexpr ManagedFieldShape kPingPointer{"m_Ptr", kManagedTypeNativeInt, sizeof(void*)};

struct ScriptPings
{
    std::mutex mutex;
    std::unordered_map<Ping*, std::shared_ptr<Ping>> live;
};

// Never destroyed: the finaliser thread may still destroy pings while the
// process ends.
ScriptPings& Pings()
{
    static auto* s_Pings = new ScriptPings;
    return *s_Pings;
}

Ping* ReadPointer(MonoObject* self)
{
    Ping* pointer = nullptr;
    if (self != nullptr)
        ReadManagedField(self, kPingPointer, &pointer);
    return pointer;
}

// The script's ping; null once destroyed.
std::shared_ptr<Ping> FindPing(MonoObject* self)
{
    Ping* pointer = ReadPointer(self);
    const std::lock_guard<std::mutex> lock(Pings().mutex);
    const auto found = Pings().live.find(pointer);
    return found != Pings().live.end() ? found->second : nullptr;
}
} // namespace

namespace ScriptBindings
{
void Ping_DestroyPing(MonoObject* self)
{
    Ping* pointer = ReadPointer(self);
    if (pointer == nullptr)
        return;
    Ping* cleared = nullptr;
    WriteManagedField(self, kPingPointer, &cleared);
    // Let go of outside the lock.
    std::shared_ptr<Ping> dropped;
    {
        const std::lock_guard<std::mutex> lock(Pings().mutex);
        const auto found = Pings().live.find(pointer);
        if (found == Pings().live.end())
            return;
        dropped = std::move(found->second);
        Pings().live.erase(found);
    }
}

// The echo starts at once, or on a later frame when the worker is busy;
// without a network manager nobody sends it and the ping never completes.
void Ping_ctor(MonoObject* self, MonoString* address)
{
    auto ping = std::make_shared<Ping>(ManagedStringToString(address));
    Ping_DestroyPing(self);
    Ping* pointer = ping.get();
    if (self == nullptr || !WriteManagedField(self, kPingPointer, &pointer))
        return;
    {
        const std::lock_guard<std::mutex> lock(Pings().mutex);
        Pings().live.emplace(pointer, ping);
    }
    if (NetworkManager* manager = GetNetworkManager())
        manager->StartPing(std::move(ping));
}

ScriptingBool Ping_get_isDone(MonoObject* self)
{
    const std::shared_ptr<Ping> ping = FindPing(self);
    return ToScriptingBool(ping != nullptr && ping->GetIsDone());
}

// A destroyed ping reads as never measured.
int Ping_get_time(MonoObject* self)
{
    const std::shared_ptr<Ping> ping = FindPing(self);
    return ping != nullptr ? ping->GetTime() : -1;
}

MonoString* Ping_get_ip(MonoObject* self)
{
    const std::shared_ptr<Ping> ping = FindPing(self);
    return ToScriptingString(ping != nullptr ? ping->GetIP() : std::string());
}
} // namespace ScriptBindings
