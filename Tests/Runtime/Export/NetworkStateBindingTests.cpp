#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Scripts' own state sent by network views (Scripts/NetworkStateBindingTests.cs):
// a server and a client in the test process over a seeded bad network,
// stepped by the suite through KorvaEngine.Tests.NetworkPair.
namespace
{
struct Pair
{
    SteppedNetworkManagers net;
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    NetworkViewID lastView;
};
std::unique_ptr<Pair> s_Pair;

// A pair left by a failed test goes first: one fake clock at a time.
ScriptingBool Connect()
{
    s_Pair.reset();
    s_Pair = std::make_unique<Pair>();
    s_Pair->net.SetLink(BadNetwork(47));
    const SteppedNetworkManagers::Pair joined = s_Pair->net.ServeAndJoin();
    s_Pair->server = joined.server;
    s_Pair->client = joined.client;
    return ToScriptingBool(joined.client != nullptr);
}

// The managers go; views still on game objects forget them.
void Disconnect()
{
    s_Pair.reset();
}

NetworkView* AddView(Component& observed, NetworkManager& manager, const NetworkViewID& id, int synchronization)
{
    auto* view = CreateObject<NetworkView>();
    view->SetManager(&manager);
    view->SetStateSynchronization(synchronization);
    observed.GetGameObject().AttachComponent(*view);
    view->SetObserved(&observed);
    view->SetViewID(id);
    return view;
}

// A view on each side with one new id of the server's, the server's
// observing `sent` and the client's `received`.
void Observe(MonoObject* sent, MonoObject* received, int synchronization)
{
    Component* sender = GetWrappedObjectChecked<Component>(sent);
    Component* receiver = sender != nullptr ? GetWrappedObjectChecked<Component>(received) : nullptr;
    if (receiver == nullptr || s_Pair == nullptr)
        return;
    s_Pair->lastView = s_Pair->server->AllocateViewID();
    AddView(*sender, *s_Pair->server, s_Pair->lastView, synchronization);
    AddView(*receiver, *s_Pair->client, s_Pair->lastView, synchronization);
}

// Frames of 10 ms.
void RunFrames(int frames)
{
    if (s_Pair != nullptr)
        s_Pair->net.RunFor(frames, 10);
}

// The state messages the client received for the last view observed, as
// "72 71 ...".
MonoString* ReceivedStates()
{
    std::string ids;
    if (s_Pair == nullptr)
        return ToScriptingString(ids);
    for (const std::vector<uint8_t>& packet : s_Pair->net.Packets(*s_Pair->client))
    {
        const uint8_t id = GetMessageId(packet.data(), int(packet.size()));
        if (id != MsgStateUpdate && id != MsgInitialState)
            continue;
        const int offset = kTimeStampHeaderBytes + 1;
        BitBuffer stream(packet.data() + offset, int(packet.size()) - offset, false);
        NetworkViewID view;
        if (view.Read(stream) && view == s_Pair->lastView)
            ids += (ids.empty() ? "" : " ") + std::to_string(id);
    }
    return ToScriptingString(ids);
}

int ServerPlayer()
{
    return s_Pair != nullptr ? s_Pair->server->GetPlayerID() : -2;
}

int LastViewNumber()
{
    return s_Pair != nullptr ? int(s_Pair->lastView.id) : -1;
}

TEST(NetworkBindings, ScriptStateSuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.NetworkPair::Connect", ToBindingFunction(&Connect)},
                {"KorvaEngine.Tests.NetworkPair::Disconnect", ToBindingFunction(&Disconnect)},
                {"KorvaEngine.Tests.NetworkPair::Observe", ToBindingFunction(&Observe)},
                {"KorvaEngine.Tests.NetworkPair::RunFrames", ToBindingFunction(&RunFrames)},
                {"KorvaEngine.Tests.NetworkPair::ReceivedStates", ToBindingFunction(&ReceivedStates)},
                {"KorvaEngine.Tests.NetworkPair::ServerPlayer", ToBindingFunction(&ServerPlayer)},
                {"KorvaEngine.Tests.NetworkPair::LastViewNumber", ToBindingFunction(&LastViewNumber)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.NetworkStateBindings");
            Disconnect();
        });
}
} // namespace
