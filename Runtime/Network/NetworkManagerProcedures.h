#pragma once

class NetworkManager;

// The transport procedures a network manager registers with its peer. A
// transport procedure is a plain function, so the peer of a call finds its
// manager here; several managers may live in one process.
struct NetworkManagerProcedures
{
    static void Register(NetworkManager& manager);
    static void Unregister(NetworkManager& manager);
    // The handler of a script method the other peers may call.
    static void RegisterScriptCall(NetworkManager& manager, const char* name);
    // The same with every manager's peer, now and for every manager made
    // later: the scripts name their methods once, as they are bound.
    static void RegisterScriptCallEverywhere(const char* name);
};
