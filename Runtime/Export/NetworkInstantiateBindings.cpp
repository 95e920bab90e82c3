// Network.Instantiate, Network.Destroy and Network.DestroyPlayerObjects:
// copies of prefabs made on every peer, and their destruction. Without game
// data there is no network manager: nothing is made or destroyed.
#include "Runtime/Export/NetworkBindings.gen.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkViewID.h"

namespace ScriptBindings
{
MonoObject* Network_Instantiate(MonoObject* prefab, Vector3f position, Quaternionf rotation, int group)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return nullptr;
    // A missing prefab is refused, and reported, by the manager.
    return GetOrCreateManagedWrapper(
        manager->Instantiate(GetWrappedObjectOrNull<Object>(prefab), position, rotation, group));
}

void Network_Destroy(NetworkViewID viewID)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->DestroyByViewID(viewID);
}

void Network_DestroyPlayerObjects(int playerID)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->DestroyPlayerObjects(playerID);
}
} // namespace ScriptBindings
