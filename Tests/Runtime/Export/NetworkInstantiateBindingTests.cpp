/*
 * Runs one managed test suite in a child process and lends it four native functions for the parts
 * of the set-up it does not do in script: listing a prefab, starting and stopping a server, and
 * reading a view's id. Each function that needs the network manager takes it from its slot, so the
 * scene must be running and the slot filled before the suite starts.
 */
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

// Network.Instantiate, Network.Destroy and Network.DestroyPlayerObjects as
// scripts call them, with the network manager in its slot
// (Tests/Runtime/Export/Scripts/NetworkInstantiateBindingTests.cs).
namespace
{
void ListPrefab(MonoObject* prefab, int asset)
{
    NetworkManager& manager = *GetNetworkManager();
    // The auto variable is a copy, so the new entry reaches the manager only through
    // SetAssetToPrefab below; prefabs listed earlier are kept.
    auto prefabs = manager.GetAssetToPrefab();
    // The number fills the first of the GUID's four words, so asset 7 becomes {7, 0, 0, 0};
    // listing 7 again replaces its prefab.
    prefabs[GUID{{uint32_t(asset), 0, 0, 0}}] = PPtr<GameObject>(GetWrappedObjectChecked<GameObject>(prefab));
    manager.SetAssetToPrefab(prefabs);
}

// On a free port; its peer runs only as the manager's updates step it.
int StartServer()
{
    NetworkManager& manager = *GetNetworkManager();
    // The cast is unchecked: the manager's peer must be a UdpTransportPeer.
    static_cast<UdpTransportPeer&>(manager.GetPeer()).SetStartsStepped(true);
    return manager.InitializeServer(4, 0);
}

void StopServer()
{
    GetNetworkManager()->Disconnect(0);
}

// The id goes out through a pointer; when the lookup gives no view, the caller's value stays as it
// was.
void ViewIDOf(MonoObject* view, NetworkViewID* viewID)
{
    if (auto* found = GetWrappedObjectChecked<NetworkView>(view))
        *viewID = found->GetViewID();
}

TEST(NetworkBindings, InstantiateSuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            // Declared after the scene and so destroyed before it, while the scripting runtime is
            // still up.
            ManagersInSlots network{{NetworkManager::kClassID, kNetworkManagerSlot}};
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.NetworkInstantiateBindings::ListPrefab", ToBindingFunction(&ListPrefab)},
                {"KorvaEngine.Tests.NetworkInstantiateBindings::StartServer", ToBindingFunction(&StartServer)},
                {"KorvaEngine.Tests.NetworkInstantiateBindings::StopServer", ToBindingFunction(&StopServer)},
                {"KorvaEngine.Tests.NetworkInstantiateBindings::ViewIDOf", ToBindingFunction(&ViewIDOf)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.NetworkInstantiateBindings");
        });
}
} // namespace
