#include "Runtime/Export/NetworkBindings.h"

#include "PlatformDependent/Sockets/IcmpEcho.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Network/HostAddresses.h"

#include <string>

// The outside services as scripts set them up: the NAT facilitator, the
// connection tester and the proxy, each an address scripts give as dotted
// text and a port; and what scripts learn of this host's own addresses.
// Without a network manager the getters answer empty text or 0 and the
// setters change nothing.

namespace
{
MonoString* DottedIP(const PeerAddress& address)
{
    return ToScriptingString(address.ToString(false));
}

// The address with the script's dotted text as its IP (no name lookup: a
// text that is no address gives 255.255.255.255); the port stays.
PeerAddress WithDottedIP(PeerAddress address, const std::string& text)
{
    address.FromDotted(text.c_str());
    return address;
}

// Ports keep their low 16 bits, as everywhere the manager takes one.
PeerAddress WithPort(PeerAddress address, int port)
{
    address.port = uint16_t(port);
    return address;
}
} // namespace

namespace ScriptBindings
{
// The facilitator's getters look up the default host when no address was set.
MonoString* Network_get_natFacilitatorIP()
{
    NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? DottedIP(manager->GetFacilitatorAddress(true)) : ToScriptingString("");
}

void Network_set_natFacilitatorIP(MonoString* value)
{
    const std::string text = ManagedStringToString(value);
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetFacilitatorAddress(WithDottedIP(manager->GetFacilitatorAddress(false), text));
}

void Network_set_natFacilitatorPort(int value)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetFacilitatorAddress(WithPort(manager->GetFacilitatorAddress(false), value));
}

// A new tester address makes the manager forget its last test's result.
MonoString* Network_get_connectionTesterIP()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? DottedIP(manager->GetConnectionTesterAddress()) : ToScriptingString("");
}

void Network_set_connectionTesterIP(MonoString* value)
{
    const std::string text = ManagedStringToString(value);
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetConnectionTesterAddress(WithDottedIP(manager->GetConnectionTesterAddress(), text));
}

void Network_set_connectionTesterPort(int value)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetConnectionTesterAddress(WithPort(manager->GetConnectionTesterAddress(), value));
}

MonoString* Network_get_proxyIP()
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? DottedIP(manager->GetProxyAddress()) : ToScriptingString("");
}

void Network_set_proxyIP(MonoString* value)
{
    const std::string text = ManagedStringToString(value);
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetProxyAddress(WithDottedIP(manager->GetProxyAddress(), text));
}

void Network_set_proxyPort(int value)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->SetProxyAddress(WithPort(manager->GetProxyAddress(), value));
}

// The host's own addresses need no manager.
ScriptingBool Network_HavePublicAddress()
{
    return ToScriptingBool(HavePublicAddress());
}

MonoString* NetworkPlayer_Internal_GetLocalIP()
{
    const NetworkManager* manager = GetNetworkManager();
    const std::string target =
        manager != nullptr ? manager->GetLocalIPRouteTarget() : NetworkManager::kDefaultLocalIPRouteTarget;
    return ToScriptingString(GetLocalIP(target.c_str()));
}
} // namespace ScriptBindings
