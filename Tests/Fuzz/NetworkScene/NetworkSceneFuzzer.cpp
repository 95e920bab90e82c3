// Feeds a server's network manager, with a small scene of network views and
// two listed prefabs, what a connected player may send about that scene:
// view states (71 and 72) for the scene's views, for a view the player owns,
// for copies and for ids of any kind; network instantiations, from well
// formed to any bytes, of a prefab, of a prefab without views and of assets
// that are missing or no prefab, with any component index, group and view id
// count; and destructions by view id. Between them: frames, and the
// manager's own instantiations and destructions. The copies' scripts may
// destroy what they are told of. The peer is stepped on a fake clock and
// sends through a link that loses everything, so nothing leaves the
// process. Nothing may crash or read out of bounds, and nothing but
// instantiations is buffered, each at most once.
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/InstantiatePayload.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Transport/RemoteCallMessage.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzNetworkServer.h"
#include "Tests/Fuzz/FuzzSteps.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{
// What each step of the input does (FuzzSteps.h).
enum class Step : uint8_t
{
    State = 0,       // 71 (a even) or 72 for view `b`, the block as its state, from sender a / 4
    Instantiate = 1, // "__RPCNetworkInstantiate" of asset a % 4 with group, index and count from b
    RawCall = 2,     // procedure a % 2 (instantiate, destroy) with the block as its payload, from sender b
    Destroy = 3,     // "__RPCNetworkDestroy" of view `b`, from sender a
    Frame = 4,       // the clock moves on `a` x 50 ms, then one cycle and one update
    Application = 5, // the manager's call `a` with argument `b`
};
constexpr int kStepKinds = 6;
constexpr int kSenders = 3;

const GUID kShipAsset = {{1, 2, 3, 4}};
const GUID kCrateAsset = {{5, 6, 7, 8}};
const GUID kNotAPrefab = {{9, 9, 9, 9}};
const GUID kMissingAsset = {{7, 7, 7, 7}};
const char* const kProcedures[] = {"__RPCNetworkInstantiate", "__RPCNetworkDestroy"};

// Sender 0 is the player that joined; the others are strangers.
PeerAddress Sender(uint8_t which)
{
    PeerAddress address;
    address.ip = 0x0100007F + (uint32_t(which % kSenders + 1) << 24);
    address.port = 5000;
    return address;
}

void Push(TransportPeer& peer, const BitBuffer& message, const PeerAddress& sender)
{
    TransportPacket* packet = peer.NewPacket(uint32_t(message.GetBytesUsed()));
    if (message.GetBytesUsed() > 0)
        std::memcpy(packet->data, message.GetData(), size_t(message.GetBytesUsed()));
    packet->length = uint32_t(message.GetBytesUsed());
    packet->bitLength = uint32_t(message.GetBitsUsed());
    packet->sender = sender;
    peer.PushPacket(packet, false);
}

void PushCall(TransportPeer& peer, const char* name, const BitBuffer& payload, const PeerAddress& sender)
{
    RemoteCallFields call;
    call.name = name;
    call.parameters = payload.GetBitsUsed() > 0 ? payload.GetData() : nullptr;
    call.bitLength = payload.GetBitsUsed();
    const uint32_t time = 1234;
    call.timeStamp = &time;
    BitBuffer message;
    WriteRemoteCall(call, message);
    Push(peer, message, sender);
}

// The scene, the prefabs and every copy, destroyed before the manager.
class FuzzScene
{
public:
    explicit FuzzScene(NetworkManager& manager)
        : m_Manager(manager)
    {
        // A reliable-delta, an unreliable and an unsynchronised view of the
        // server's, and a reliable-delta one of the joined player's.
        const int synchronisation[] = {NetworkView::kSyncReliableDeltaCompressed, NetworkView::kSyncUnreliable,
                                       NetworkView::kSyncOff, NetworkView::kSyncReliableDeltaCompressed};
        for (int i = 0; i < 4; ++i)
        {
            GameObject* gameObject = MakeGameObjectWithTransform("View");
            m_Objects.push_back(gameObject->GetInstanceID());
            NetworkView& view = AddView(*gameObject, synchronisation[i], &manager);
            view.SetViewID(i < 3 ? NetworkViewID::Scene(uint32_t(i + 1), 0) : PlayerOwnedID());
            m_IDs.push_back(view.GetViewID());
        }

        GameObject* ship = MakeGameObjectWithTransform("Ship");
        AddView(*ship, NetworkView::kSyncReliableDeltaCompressed, nullptr);
        GameObject* mast = MakeGameObjectWithTransform("Mast");
        mast->GetComponent<Transform>()->SetParent(ship->GetComponent<Transform>());
        AddView(*mast, NetworkView::kSyncOff, nullptr);
        GameObject* crate = MakeGameObjectWithTransform("Crate");
        for (GameObject* prefab : {ship, mast, crate})
        {
            prefab->Deactivate();
            m_Objects.push_back(prefab->GetInstanceID());
        }
        m_Ship = ship;
        std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs;
        prefabs[kShipAsset] = PPtr<GameObject>(ship);
        prefabs[kCrateAsset] = PPtr<GameObject>(crate);
        prefabs[kNotAPrefab] = PPtr<GameObject>(ship->GetComponent<Transform>()->GetInstanceID());
        manager.SetAssetToPrefab(prefabs);
        manager.SetInstantiateReceiver(
            [this](Component& component, const NetworkMessageInfo&)
            {
                Transform& root = component.GetGameObject().GetComponent<Transform>()->GetRoot();
                m_Copies.insert(root.GetGameObject().GetInstanceID());
                if (const auto* view = ObjectCast<NetworkView>(&component))
                    m_IDs.push_back(view->GetViewID());
                // A script that destroys its own game object as it is told.
                if (m_ScriptsDestroy)
                    DestroyObject(&component.GetGameObject());
            });
    }

    ~FuzzScene()
    {
        for (InstanceID id : m_Copies)
            DestroyObject(FindObjectByInstanceID(id));
        for (InstanceID id : m_Objects)
            DestroyObject(FindObjectByInstanceID(id));
    }

    // A view id, or ids of any kind.
    NetworkViewID ViewID(uint8_t which) const
    {
        if (which < 0xC0)
            return m_IDs[which % m_IDs.size()];
        return (which & 1) != 0 ? NetworkViewID::Allocated(which * 300u) : NetworkViewID::Scene(which & 0x3F, which);
    }
    GameObject& Ship() { return *m_Ship; }
    void SetScriptsDestroy(bool destroy) { m_ScriptsDestroy = destroy; }
    // The first id the joined player owns.
    NetworkViewID PlayerOwnedID() const
    {
        for (uint32_t id = 1; id < 1000; ++id)
        {
            if (m_Manager.GetViewIDOwner(NetworkViewID::Allocated(id)) == 1)
                return NetworkViewID::Allocated(id);
        }
        return NetworkViewID::Allocated(1);
    }

private:
    // A prefab's views join no manager; their copies join the one that
    // makes them.
    static NetworkView& AddView(GameObject& gameObject, int synchronisation, NetworkManager* manager)
    {
        auto* view = CreateObject<NetworkView>();
        view->SetManager(manager);
        view->SetStateSynchronization(synchronisation);
        gameObject.AttachComponent(*view);
        view->ResetToDefaults();
        return *view;
    }

    NetworkManager& m_Manager;
    std::vector<InstanceID> m_Objects;
    std::set<InstanceID> m_Copies;
    std::vector<NetworkViewID> m_IDs;
    GameObject* m_Ship = nullptr;
    bool m_ScriptsDestroy = false;
};

void WriteState(BitBuffer& message, uint8_t a, const NetworkViewID& id, const uint8_t* block, size_t length)
{
    if ((a & 2) != 0)
    {
        message.Write(uint8_t(MsgTimeStamp));
        message.Write(uint32_t(a) * 1000u);
    }
    message.Write(uint8_t((a & 1) != 0 ? 72 : 71));
    id.Write(message);
    message.WriteBytes(block, int(length));
}

// A payload as an instantiating peer writes it, from the step's arguments:
// any group, component index and view id count, the block's bytes after the
// ids.
void WriteInstantiation(BitBuffer& payload, const FuzzScene& scene, uint8_t a, uint8_t b, const uint8_t* block,
                        size_t length)
{
    static const GUID* const assets[] = {&kShipAsset, &kCrateAsset, &kNotAPrefab, &kMissingAsset};
    InstantiatePayload fields;
    fields.group = (b & 0x80) != 0 ? int32_t(uint32_t(b) * 0x01010101u) : b % 4;
    fields.asset = *assets[a % 4];
    fields.componentIndex = (b & 0x40) != 0 ? uint8_t(b % 5) : InstantiatePayload::kWholeGameObject;
    fields.position = {float(a), -1.0f, 0.5f};
    for (int i = 0; i < int(a / 4 % 4); ++i)
        fields.viewIDs.push_back(scene.ViewID(uint8_t(b + i)));
    fields.Write(payload);
    payload.WriteBytes(block, int(length));
}

void Application(NetworkManager& manager, FuzzScene& scene, uint8_t call, uint8_t argument)
{
    switch (call % 6)
    {
    case 0:
        manager.Instantiate(&scene.Ship(), {1.0f, 2.0f, 3.0f}, kIdentityQuaternionf, argument % 34);
        break;
    case 1:
        manager.Instantiate(scene.Ship().GetComponentAtIndex(argument % 2), {}, kIdentityQuaternionf, 0);
        break;
    case 2:
        manager.DestroyByViewID(scene.ViewID(argument));
        break;
    case 3:
        manager.DestroyPlayerObjects(argument % 3);
        break;
    case 4:
        manager.SetReceivingEnabled(1, argument % 4, (argument & 0x80) == 0);
        manager.SetSendingEnabled(1, argument % 4, (argument & 0x40) == 0);
        break;
    default:
        scene.SetScriptsDestroy((argument & 1) != 0);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    InitializeEngineForNetworkFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeTransportClock clock;
    NetworkManager* manager = StartServerForFuzzing(3);
    if (manager == nullptr)
        return 0;
    auto& peer = static_cast<UdpTransportPeer&>(manager->GetPeer());

    // Sender 0 joins the peer, then the game as player 1.
    JoinPeerForFuzzing(peer, Sender(0));
    BitBuffer initRequest;
    initRequest.Write(uint8_t(75));
    initRequest.Write(int32_t(1));
    Push(peer, initRequest, Sender(0));
    manager->NetworkUpdate();

    // Only instantiations are buffered, each once at most.
    size_t instantiations = 0;
    {
        FuzzScene scene(*manager);
        FuzzStepReader reader(data, size);
        FuzzStep next;
        while (reader.Next(next))
        {
            const uint8_t a = next.a;
            const uint8_t b = next.b;
            BitBuffer message;
            switch (Step(next.kind % kStepKinds))
            {
            case Step::State:
                WriteState(message, a, scene.ViewID(b), next.block, next.length);
                Push(peer, message, Sender(a / 4));
                break;
            case Step::Instantiate:
                WriteInstantiation(message, scene, a, b, next.block, next.length);
                PushCall(peer, kProcedures[0], message, Sender(a / 16));
                ++instantiations;
                break;
            case Step::RawCall:
                message.WriteBytes(next.block, int(next.length));
                instantiations += a % 2 == 0 ? 1 : 0;
                PushCall(peer, kProcedures[a % 2], message, Sender(b));
                break;
            case Step::Destroy:
                scene.ViewID(b).Write(message);
                PushCall(peer, kProcedures[1], message, Sender(a));
                break;
            case Step::Frame:
                clock.AdvanceMilliseconds(uint64_t(a) * 50);
                peer.RunCycle();
                manager->NetworkUpdate();
                break;
            case Step::Application:
                instantiations += a % 6 < 2 ? 1 : 0;
                Application(*manager, scene, a, b);
                break;
            }
        }
        manager->SetMessageQueueRunning(true);
        manager->NetworkUpdate();
        if (manager->GetBufferedRPCCount() > instantiations)
            abort();
    }
    DestroyObject(manager);
    return 0;
}
