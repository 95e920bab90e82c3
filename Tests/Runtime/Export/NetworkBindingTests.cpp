#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/HostAddresses.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Runtime/Network/FakeHostAddresses.h"
#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

// Script calls between peers as scripts make and receive them
// (Tests/Runtime/Export/Scripts/NetworkScriptCallTests.cs): network managers
// in one process on loopback, stepped on a fake clock; the suite picks the
// one that sits in the manager slot, which the Network class and new views
// use.
namespace
{
std::optional<SteppedNetworkManagers>* s_Net = nullptr;
std::vector<NetworkManager*>* s_Peers = nullptr;
// Connection testers whose peers run in the test's frames.
std::vector<ConnectionTester*>* s_Testers = nullptr;

NetworkManager* PeerAt(int peer)
{
    return peer >= 0 && size_t(peer) < s_Peers->size() ? (*s_Peers)[size_t(peer)] : nullptr;
}

void ResetNetwork()
{
    GetManagerTable().managers[kNetworkManagerSlot] = nullptr;
    s_Peers->clear();
    s_Testers->clear();
    s_Net->reset();
    s_Net->emplace();
}

int AddPeer()
{
    s_Peers->push_back(&(*s_Net)->Add());
    return int(s_Peers->size()) - 1;
}

void UsePeer(int peer)
{
    GetManagerTable().managers[kNetworkManagerSlot] = PeerAt(peer);
}

void RunFrames(int count)
{
    (*s_Net)->RunFor(count, 10);
}

int ListenPort(int peer)
{
    const NetworkManager* manager = PeerAt(peer);
    return manager != nullptr ? manager->GetInternalPort() : 0;
}

// A call of `name` for player `target` whose arguments are the 32-bit
// values, less the last `cutBits` bits: what a faulty or hostile peer sends.
void SendPacked(MonoObject* viewWrapper, MonoString* name, int target, MonoArray* values, int cutBits)
{
    NetworkView* view = GetWrappedObjectChecked<NetworkView>(viewWrapper);
    if (view == nullptr)
        return;
    BitBuffer arguments;
    for (size_t i = 0; i < GetManagedArrayLength(values); ++i)
        arguments.Write(GetManagedArrayData<int32_t>(values)[i]);
    arguments.SetWritePosition(std::max(0, arguments.GetBitsUsed() - cutBits));
    view->RPCToPlayer(ManagedStringToString(name).c_str(), target, arguments);
}

int BufferedCalls(int peer)
{
    const NetworkManager* manager = PeerAt(peer);
    return manager != nullptr ? int(manager->GetBufferedRPCCount()) : -1;
}

void RunServiceFrames(int frames, int milliseconds)
{
    for (int frame = 0; frame < frames; ++frame)
    {
        for (ConnectionTester* tester : *s_Testers)
        {
            auto& peer = static_cast<UdpTransportPeer&>(tester->GetPeer());
            if (peer.IsRunning())
                peer.RunCycle();
        }
        (*s_Net)->Frame(uint32_t(milliseconds));
    }
}

void StepTester(int peer)
{
    NetworkManager* manager = PeerAt(peer);
    ConnectionTester* tester = manager != nullptr ? manager->GetConnectionTester() : nullptr;
    if (tester == nullptr)
        return;
    static_cast<UdpTransportPeer&>(tester->GetPeer()).SetStartsStepped(true);
    s_Testers->push_back(tester);
}

void SetHostAddresses(MonoArray* addresses)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < GetManagedArrayLength(addresses); ++i)
        texts.push_back(ManagedStringToString(reinterpret_cast<MonoString*>(GetManagedArrayElement(addresses, i))));
    UseHostAddresses(texts);
}

int FreeViewIDs(int peer)
{
    const NetworkManager* manager = PeerAt(peer);
    return manager != nullptr ? manager->GetViewIDAllocator().CountFreeIDs() : -1;
}

void SetLocalRoute(int peer, MonoString* dotted)
{
    if (NetworkManager* manager = PeerAt(peer))
        manager->SetLocalIPRouteTarget(ManagedStringToString(dotted));
}

// Runs the suite with network managers stepped by its scripts; the host's
// own addresses are the interfaces' again afterwards.
void RunNetworkSuite(const char* suite)
{
    RunInChildProcess(
        [suite]
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            std::optional<SteppedNetworkManagers> net;
            std::vector<NetworkManager*> peers;
            std::vector<ConnectionTester*> testers;
            s_Net = &net;
            s_Peers = &peers;
            s_Testers = &testers;
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.Net::Reset", ToBindingFunction(&ResetNetwork)},
                {"KorvaEngine.Tests.Net::AddPeer", ToBindingFunction(&AddPeer)},
                {"KorvaEngine.Tests.Net::Use", ToBindingFunction(&UsePeer)},
                {"KorvaEngine.Tests.Net::Frames", ToBindingFunction(&RunFrames)},
                {"KorvaEngine.Tests.Net::ListenPort", ToBindingFunction(&ListenPort)},
                {"KorvaEngine.Tests.Net::BufferedCalls", ToBindingFunction(&BufferedCalls)},
                {"KorvaEngine.Tests.Net::SendPacked", ToBindingFunction(&SendPacked)},
                {"KorvaEngine.Tests.NetServices::Run", ToBindingFunction(&RunServiceFrames)},
                {"KorvaEngine.Tests.NetServices::StepTester", ToBindingFunction(&StepTester)},
                {"KorvaEngine.Tests.NetServices::HostAddresses", ToBindingFunction(&SetHostAddresses)},
                {"KorvaEngine.Tests.NetServices::FreeViewIDs", ToBindingFunction(&FreeViewIDs)},
                {"KorvaEngine.Tests.NetServices::LocalRoute", ToBindingFunction(&SetLocalRoute)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses(suite);
            SetHostAddressLister(nullptr);
            GetManagerTable().managers[kNetworkManagerSlot] = nullptr;
            testers.clear();
            peers.clear();
            net.reset();
        });
}

TEST(NetworkBindings, ScriptCallsSuitePasses)
{
    RunNetworkSuite("KorvaEngine.Tests.NetworkScriptCalls");
}

// The services' settings, the connection test, view id batches, connecting to
// several addresses and pings as scripts see them
// (Tests/Runtime/Export/Scripts/NetworkServiceBindingTests.cs).
TEST(NetworkBindings, ServicesSuitePasses)
{
    RunNetworkSuite("KorvaEngine.Tests.NetworkServiceBindings");
}
} // namespace
