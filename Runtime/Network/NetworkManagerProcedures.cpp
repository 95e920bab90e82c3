/*
 * Registers plain functions with a transport peer and leads their calls back to a network manager.
 * Such a function receives nothing but its arguments, so a process-wide map from peer to manager
 * finds the object; a call whose peer has no entry is dropped without a message. A second
 * process-wide set remembers script method names: Register replays them on the peer of a new
 * manager, while RegisterScriptCallEverywhere brings a new name to the managers already in the
 * map.
 */
#include "Runtime/Network/NetworkManagerProcedures.h"

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Transport/TransportPeer.h"

#include <map>
#include <set>
#include <string>

namespace
{
// Main thread only, as every call of a manager.
std::map<const TransportPeer*, NetworkManager*>& ManagersByPeer()
{
    // Raw pointers on both sides, and the map owns neither, so a manager has to leave through
    // Unregister before it is destroyed.
    static std::map<const TransportPeer*, NetworkManager*> managers;
    return managers;
}

// The script methods other peers may call, as the scripts were bound; they
// stay registered across connections and script reloads.
std::set<std::string>& ScriptCallNames()
{
    static std::set<std::string> names;
    return names;
}

NetworkManager* ManagerOf(const RemoteCallArguments& arguments)
{
    const auto found = ManagersByPeer().find(arguments.peer);
    return found != ManagersByPeer().end() ? found->second : nullptr;
}
} // namespace

// Reaches the manager's private handlers.
struct NetworkManagerProcedureCalls
{
    static void RequestViewIDBatch(RemoteCallArguments& arguments)
    {
        if (NetworkManager* manager = ManagerOf(arguments))
            manager->OnRequestViewIDBatch(arguments.sender);
    }
    static void ReceiveViewIDBatch(RemoteCallArguments& arguments)
    {
        if (NetworkManager* manager = ManagerOf(arguments))
            manager->OnReceiveViewIDBatch(arguments.input, arguments.bitLength, arguments.sender);
    }
    static void NetworkInstantiate(RemoteCallArguments& arguments)
    {
        if (NetworkManager* manager = ManagerOf(arguments))
            manager->OnNetworkInstantiate(arguments.input, arguments.bitLength, arguments.sender, arguments.time);
    }
    static void NetworkDestroy(RemoteCallArguments& arguments)
    {
        if (NetworkManager* manager = ManagerOf(arguments))
            manager->OnNetworkDestroy(arguments.input, arguments.bitLength, arguments.sender, arguments.time);
    }
    // One function serves all script methods; functionName tells ReceiveRPC which of them was
    // called.
    static void ScriptCall(RemoteCallArguments& arguments)
    {
        if (NetworkManager* manager = ManagerOf(arguments))
            manager->ReceiveRPC(arguments.functionName, arguments.input, arguments.bitLength, arguments.sender,
                                arguments.time);
    }
};

void NetworkManagerProcedures::Register(NetworkManager& manager)
{
    TransportPeer& peer = manager.GetPeer();
    ManagersByPeer()[&peer] = &manager;
    peer.RegisterFunction("__RPCNetworkInstantiate", &NetworkManagerProcedureCalls::NetworkInstantiate);
    peer.RegisterFunction("__RPCReceiveViewIDBatch", &NetworkManagerProcedureCalls::ReceiveViewIDBatch);
    peer.RegisterFunction("__RPCRequestViewIDBatch", &NetworkManagerProcedureCalls::RequestViewIDBatch);
    peer.RegisterFunction("__RPCNetworkDestroy", &NetworkManagerProcedureCalls::NetworkDestroy);
    for (const std::string& name : ScriptCallNames())
        RegisterScriptCall(manager, name.c_str());
}

void NetworkManagerProcedures::RegisterScriptCall(NetworkManager& manager, const char* name)
{
    manager.GetPeer().RegisterFunction(name, &NetworkManagerProcedureCalls::ScriptCall);
}

void NetworkManagerProcedures::RegisterScriptCallEverywhere(const char* name)
{
    // A name already in the set has reached the managers in the map, through this loop or through
    // Register, so a repeat has nothing left to do.
    if (!ScriptCallNames().insert(name).second)
        return;
    for (const auto& [peer, manager] : ManagersByPeer())
        RegisterScriptCall(*manager, name);
}

void NetworkManagerProcedures::Unregister(NetworkManager& manager)
{
    // The peer's address is the key, so the peer must still exist here.
    ManagersByPeer().erase(&manager.GetPeer());
}
