#include "Runtime/Export/NetworkBindings.gen.h"

#include "Runtime/Export/NetworkBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Transport/TransportPeer.h"

#include <string>
#include <vector>

// Network views, their ids and the players as scripts reach them: calls of
// script methods on other peers, the lookups that need the network manager,
// and the player list.

namespace ScriptBindings
{
// Script calls. The mode keeps its low byte, as the scripting side passes
// it; the view's own checks decide what goes.
void NetworkView_Internal_RPC(MonoObject* self, MonoString* name, int mode, MonoArray* args)
{
    const std::string method = ManagedStringToString(name);
    if (NetworkView* view = GetWrappedObjectChecked<NetworkView>(self))
        view->RPC(method.c_str(), mode & 0xFF, args);
}

void NetworkView_Internal_RPC_Target(MonoObject* self, MonoString* name, int target, MonoArray* args)
{
    const std::string method = ManagedStringToString(name);
    if (NetworkView* view = GetWrappedObjectChecked<NetworkView>(self))
        view->RPCToPlayer(method.c_str(), target, args);
}

// Null (or a component that is gone) clears it.
void NetworkView_set_observed(MonoObject* self, MonoObject* value)
{
    Component* observed = GetWrappedObjectOrNull<Component>(value);
    if (NetworkView* view = GetWrappedObjectChecked<NetworkView>(self))
        view->SetObserved(observed);
}

// Null without a manager or a view of that id (the lookup logs why).
MonoObject* NetworkView_Find(NetworkViewID viewID)
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? GetOrCreateManagedWrapper(manager->ViewIDToNetworkView(viewID)) : nullptr;
}

ScriptingBool NetworkViewID_Internal_IsMine(NetworkViewID value)
{
    const NetworkManager* manager = GetNetworkManager();
    return ToScriptingBool(manager != nullptr && manager->IsViewIDMine(value));
}

int NetworkViewID_Internal_GetOwner(NetworkViewID value)
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetViewIDOwner(value) : -1;
}

// The player helpers answer empty or 0 without a manager.
MonoString* NetworkPlayer_Internal_GetIPAddress(int index)
{
    const NetworkManager* manager = GetNetworkManager();
    return ToScriptingString(manager != nullptr ? manager->GetIPAddress(index) : std::string());
}

int NetworkPlayer_Internal_GetPort(int index)
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetPort(index) : 0;
}

MonoString* NetworkPlayer_Internal_GetExternalIP()
{
    const NetworkManager* manager = GetNetworkManager();
    return ToScriptingString(manager != nullptr ? manager->GetExternalIP() : std::string());
}

// This peer's port as the systems it is connected to see it.
int NetworkPlayer_Internal_GetExternalPort()
{
    NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetPeer().GetAddressSeenBy(UnassignedAddress).port : 0;
}

int NetworkPlayer_Internal_GetLocalPort()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetInternalPort() : 0;
}

int NetworkPlayer_Internal_GetPlayerIndex()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

int Network_Internal_ConnectToIPs(MonoArray* IP, int remotePort, int localPort, MonoString* password)
{
    std::vector<std::string> addresses;
    for (size_t i = 0; i < GetManagedArrayLength(IP); ++i)
        addresses.push_back(ManagedStringToString(reinterpret_cast<MonoString*>(GetManagedArrayElement(IP, i))));
    const std::string text = ManagedStringToString(password);
    NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->ConnectToIPs(addresses, remotePort, localPort, text) : 0;
}

// Every connected player (on a client, the server).
MonoArray* Network_get_connections()
{
    const NetworkManager* manager = GetNetworkManager();
    const MonoManager* scripts = GetMonoManager();
    if (scripts == nullptr)
        return nullptr;
    std::vector<int> players;
    if (manager != nullptr)
        manager->GetConnectionPlayerIDs(players);
    static_assert(sizeof(int) == 4, "a NetworkPlayer is its 32-bit id");
    return NewManagedArrayFromData(players.data(), players.size(), scripts->GetCommonClasses().networkPlayer);
}
} // namespace ScriptBindings
