// Feeds a server's network manager, with a small scene of network views and
// two listed prefabs, what a connected player may send about that scene:
// view states (71 and 72) for the scene's views, for a view the player owns,
// for copies and for ids of any kind; network instantiations, from well
// formed to any bytes, of a prefab, of a prefab without views and of assets
// that are missing or no prefab, with any component index, group and view id
// count; destructions by view id; and script calls, well formed from the
// input's values or of any bytes, in any mode. Between them: frames, and the
// manager's and the scripts' own calls.
//
// Everything reaches real scripts (NetworkSceneScripts.cs): the views carry
// scripts with a call of every parameter kind, a view of the server's, one
// of the player's and the prefab's observe a script that sends and reads its
// state through the stream, and the prefab's root script is told of its
// copies. Scripts may destroy their own game object in
// a call, while reading a state and as they are told of a copy.
//
// The peer is stepped on a fake clock and sends through a link that loses
// everything, so nothing leaves the process. Nothing may crash or read out
// of bounds, and nothing is buffered but what came buffered, each at most
// once.
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/InstantiatePayload.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateSerializer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Transport/RemoteCallMessage.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzNetworkServer.h"
#include "Tests/Fuzz/FuzzSteps.h"
#include "Tests/Fuzz/NetworkScene/NetworkSceneSteps.h"
#include "Tests/Fuzz/ScriptFuzzRuntime.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr const char* kScriptAssembly = "NetworkSceneScripts.dll";
constexpr int kSenders = 3;

const GUID kShipAsset = {{1, 2, 3, 4}};
const GUID kCrateAsset = {{5, 6, 7, 8}};
const GUID kNotAPrefab = {{9, 9, 9, 9}};
const GUID kMissingAsset = {{7, 7, 7, 7}};

// The scripts, made once: the runtime lives as long as the process.
std::map<std::string, InstanceID>& Scripts()
{
    static std::map<std::string, InstanceID> scripts;
    return scripts;
}

bool MakeScripts()
{
    MonoManager* manager = GetMonoManager();
    for (const char* className : {"CallTarget", "SecondTarget", "StateScript", "SpawnScript", "WrongSpawnScript"})
    {
        MonoScript* script = CreateObject<MonoScript>();
        script->Init("", className, kScriptAssembly, false);
        script->Rebuild(script->FindStoredClass(manager), manager);
        manager->AddScript(script->GetInstanceID());
        if (script->FindStoredClass(manager) == nullptr)
            return false;
        Scripts()[className] = script->GetInstanceID();
    }
    return true;
}

// At exit, before the leak check: the scripts are the only objects the
// target keeps between inputs.
void DestroyScripts()
{
    for (const auto& [className, id] : Scripts())
        DestroyObject(FindObjectByInstanceID(id));
    Scripts().clear();
}

MonoBehaviour& AddScript(GameObject& gameObject, const char* className)
{
    auto* behaviour = CreateObject<MonoBehaviour>();
    gameObject.AttachComponent(*behaviour);
    behaviour->SetScript(Scripts()[className]);
    return *behaviour;
}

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

// The scene and the prefabs; every object made while it lives is destroyed
// with it, before the manager.
class FuzzScene
{
public:
    explicit FuzzScene(NetworkManager& manager)
        : m_Manager(manager)
    {
        Object::FindAllDerivedObjects(GameObject::kClassID, &m_Before);
        std::sort(m_Before.begin(), m_Before.end());

        // A reliable-delta, an unreliable and an unsynchronised view of the
        // server's, and a reliable-delta one of the joined player's. The
        // unreliable one and the player's observe a script's state; two
        // carry a second script with calls of the same names.
        const int synchronisation[] = {NetworkView::kSyncReliableDeltaCompressed, NetworkView::kSyncUnreliable,
                                       NetworkView::kSyncOff, NetworkView::kSyncReliableDeltaCompressed};
        for (int i = 0; i < kSceneViews; ++i)
        {
            GameObject* gameObject = MakeGameObjectWithTransform("View");
            NetworkView& view = AddView(*gameObject, synchronisation[i], &manager);
            view.SetViewID(i < 3 ? NetworkViewID::Scene(uint32_t(i + 1), 0) : PlayerOwnedID());
            m_SceneIDs.push_back(view.GetViewID());
            AddScript(*gameObject, "CallTarget");
            if (i % 2 == 1)
                view.SetObserved(&AddScript(*gameObject, "StateScript"));
            if (i >= 2)
                AddScript(*gameObject, "SecondTarget");
        }
        m_IDs = m_SceneIDs;

        GameObject* ship = MakeGameObjectWithTransform("Ship");
        AddView(*ship, NetworkView::kSyncReliableDeltaCompressed, nullptr)
            .SetObserved(&AddScript(*ship, "StateScript"));
        AddScript(*ship, "SpawnScript");
        GameObject* mast = MakeGameObjectWithTransform("Mast");
        mast->GetComponent<Transform>()->SetParent(ship->GetComponent<Transform>());
        AddView(*mast, NetworkView::kSyncOff, nullptr);
        AddScript(*mast, "WrongSpawnScript");
        GameObject* crate = MakeGameObjectWithTransform("Crate");
        for (GameObject* prefab : {ship, mast, crate})
            prefab->Deactivate();
        m_Ship = ship->GetInstanceID();
        std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs;
        prefabs[kShipAsset] = PPtr<GameObject>(ship);
        prefabs[kCrateAsset] = PPtr<GameObject>(crate);
        prefabs[kNotAPrefab] = PPtr<GameObject>(ship->GetComponent<Transform>()->GetInstanceID());
        manager.SetAssetToPrefab(prefabs);
    }

    ~FuzzScene()
    {
        m_Manager.SetAssetToPrefab({});
        std::vector<InstanceID> after;
        Object::FindAllDerivedObjects(GameObject::kClassID, &after);
        std::sort(after.begin(), after.end());
        // Roots first: a child goes with its root.
        for (bool roots : {true, false})
        {
            for (InstanceID id : after)
            {
                auto* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(id));
                if (gameObject == nullptr || std::binary_search(m_Before.begin(), m_Before.end(), id))
                    continue;
                Transform* transform = gameObject->GetComponent<Transform>();
                if (!roots || transform == nullptr || transform->GetFather() == nullptr)
                    DestroyObject(gameObject);
            }
        }
    }

    // A view id, or ids of any kind.
    NetworkViewID ViewID(uint8_t which) const
    {
        if (which < 0xC0)
            return m_IDs[which % m_IDs.size()];
        return (which & 1) != 0 ? NetworkViewID::Allocated(which * 300u) : NetworkViewID::Scene(which & 0x3F, which);
    }

    // The scene's views and the copies' that live now, in id order.
    void FindViews()
    {
        std::vector<InstanceID> views;
        Object::FindAllDerivedObjects(NetworkView::kClassID, &views);
        std::sort(views.begin(), views.end());
        m_IDs = m_SceneIDs;
        for (InstanceID id : views)
        {
            const auto* view = ObjectCast<NetworkView>(FindObjectByInstanceID(id));
            if (view != nullptr && view->GetManager() == &m_Manager &&
                std::find(m_IDs.begin(), m_IDs.end(), view->GetViewID()) == m_IDs.end())
                m_IDs.push_back(view->GetViewID());
        }
    }

    GameObject* Ship() const { return ObjectCast<GameObject>(FindObjectByInstanceID(m_Ship)); }

    // The call script on view `which`, when the view still lives.
    MonoBehaviour* CallScript(uint8_t which) const
    {
        NetworkView* view = m_Manager.ViewIDToNetworkView(ViewID(which));
        GameObject* gameObject = view != nullptr ? view->GetGameObjectOrNull() : nullptr;
        if (gameObject == nullptr)
            return nullptr;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            auto* behaviour = ObjectCast<MonoBehaviour>(gameObject->GetComponentAtIndex(i));
            if (behaviour != nullptr && behaviour->GetInstance() != nullptr && behaviour->FindMethod("SendEvery"))
                return behaviour;
        }
        return nullptr;
    }

private:
    static constexpr int kSceneViews = 4;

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

    NetworkManager& m_Manager;
    std::vector<InstanceID> m_Before;
    std::vector<NetworkViewID> m_SceneIDs;
    std::vector<NetworkViewID> m_IDs;
    InstanceID m_Ship = 0;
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

// Takes values from a block in order; zeros once it is used up.
class BlockValues
{
public:
    BlockValues(const uint8_t* block, size_t length)
        : m_Block(block)
        , m_Length(length)
    {
    }

    uint8_t Byte() { return m_At < m_Length ? m_Block[m_At++] : 0; }
    template <class T> T Take()
    {
        T value{};
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& byte : bytes)
            byte = Byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    size_t Left() const { return m_Length - std::min(m_At, m_Length); }

private:
    const uint8_t* m_Block;
    size_t m_Length;
    size_t m_At = 0;
};

// One argument of `kind` as a sending script writes it, its value from the
// block; a byte array or string takes a length from the block too.
void WriteArgument(StateSerializer& serializer, ArgumentKind kind, BlockValues& values, const FuzzScene& scene)
{
    switch (kind)
    {
    case ArgumentKind::kBool:
    {
        bool flag = (values.Byte() & 1) != 0;
        serializer.Serialize(flag);
        break;
    }
    case ArgumentKind::kInt:
    case ArgumentKind::kPlayer:
    {
        int32_t number = values.Take<int32_t>();
        serializer.Serialize(number);
        break;
    }
    case ArgumentKind::kFloat:
    {
        float number = values.Take<float>();
        serializer.Serialize(number, 0.0f);
        break;
    }
    case ArgumentKind::kString:
    {
        std::string text(std::min<size_t>(values.Byte(), values.Left()), '\0');
        for (char& character : text)
            character = char(values.Byte());
        serializer.Serialize(text);
        break;
    }
    case ArgumentKind::kViewID:
    {
        NetworkViewID id = scene.ViewID(values.Byte());
        serializer.Serialize(id);
        break;
    }
    case ArgumentKind::kVector3:
    {
        Vector3f vector{values.Take<float>(), values.Take<float>(), values.Take<float>()};
        serializer.Serialize(vector, 0.0f);
        break;
    }
    case ArgumentKind::kQuaternion:
    {
        Quaternionf rotation{values.Take<float>(), values.Take<float>(), values.Take<float>(), values.Take<float>()};
        serializer.Serialize(rotation, 0.0f);
        break;
    }
    case ArgumentKind::kBytes:
    {
        // Now and then a length the bytes do not back.
        const uint8_t claimed = values.Byte();
        int32_t length = (claimed & 0x80) != 0 ? int32_t(claimed) << 20 : int32_t(claimed);
        std::vector<uint8_t> bytes(std::min<size_t>(claimed & 0x7F, values.Left()));
        for (uint8_t& byte : bytes)
            byte = values.Byte();
        serializer.Serialize(length);
        if (!bytes.empty())
            serializer.Serialize(bytes.data(), int(bytes.size()));
        break;
    }
    }
}

// A script call's payload: the view's id, the mode (and for a targeted
// call the relay bit and the target), then the arguments `call` lists,
// written from the block.
void WriteScriptCall(BitBuffer& payload, const FuzzScene& scene, const ScriptCall& call, uint8_t view,
                     const uint8_t* block, size_t length)
{
    BlockValues values(block, length);
    scene.ViewID(view).Write(payload);
    const uint8_t mode = values.Byte();
    payload.WriteBits(&mode, 3);
    if ((mode & 3) == 3)
    {
        const bool relay = (mode & 8) != 0;
        payload.WriteBit(relay);
        if (relay)
            payload.Write(int32_t(mode >> 4) - 1);
    }
    StateSerializer serializer(payload, nullptr, nullptr, 0, false);
    for (ArgumentKind kind : call.arguments)
        WriteArgument(serializer, kind, values, scene);
}

// A script on a view sends "Every" with `mode` and "Label" with a string
// of `length` characters.
void ScriptSends(const FuzzScene& scene, uint8_t view, uint8_t mode, uint8_t length)
{
    MonoBehaviour* behaviour = scene.CallScript(view);
    if (behaviour == nullptr)
        return;
    MonoMethod* send = behaviour->FindMethod("SendEvery");
    int32_t sentMode = mode % 8;
    // Past the longest string a call carries, now and then.
    int32_t textLength = (length & 0x80) != 0 ? 4096 + length : length;
    void* arguments[] = {&sentMode, &textLength};
    MonoObject* exception = nullptr;
    MonoAPI::mono_runtime_invoke(send, behaviour->GetInstance(), arguments, &exception);
}

// Returns how many calls it may have buffered.
size_t Application(NetworkManager& manager, FuzzScene& scene, uint8_t call, uint8_t argument)
{
    switch (call % 6)
    {
    case 0:
        if (GameObject* ship = scene.Ship())
            manager.Instantiate(ship, {1.0f, 2.0f, 3.0f}, kIdentityQuaternionf, argument % 34);
        return 1;
    case 1:
        if (GameObject* ship = scene.Ship())
            manager.Instantiate(ship->GetComponentAtIndex(argument % 4), {200.0f, 0, 0}, kIdentityQuaternionf, 0);
        return 1;
    case 2:
        manager.DestroyByViewID(scene.ViewID(argument));
        return 0;
    case 3:
        manager.DestroyPlayerObjects(argument % 3);
        return 0;
    case 4:
        manager.SetReceivingEnabled(1, argument % 4, (argument & 0x80) == 0);
        manager.SetSendingEnabled(1, argument % 4, (argument & 0x40) == 0);
        return 0;
    default:
        ScriptSends(scene, argument, call / 6, uint8_t(call * 37 + argument));
        return 2;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    InitializeEngineForNetworkFuzzing();
    if (!StartFuzzScriptRuntime(kScriptAssembly) || !MakeScripts())
        std::abort();
    std::atexit(&DestroyScripts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeTransportClock clock;
    NetworkManager* manager = StartServerForFuzzing(3);
    if (manager == nullptr)
        return 0;
    // Scripts reach the manager through its slot.
    GetManagerTable().managers[kNetworkManagerSlot] = manager;
    auto& peer = static_cast<UdpTransportPeer&>(manager->GetPeer());

    // Sender 0 joins the peer, then the game as player 1.
    JoinPeerForFuzzing(peer, Sender(0));
    BitBuffer initRequest;
    initRequest.Write(uint8_t(75));
    initRequest.Write(int32_t(1));
    Push(peer, initRequest, Sender(0));
    manager->NetworkUpdate();

    // Instantiations and buffered script calls, each at most once.
    size_t mayBuffer = 0;
    {
        FuzzScene scene(*manager);
        FuzzStepReader reader(data, size);
        FuzzStep next;
        while (reader.Next(next))
        {
            const uint8_t a = next.a;
            const uint8_t b = next.b;
            BitBuffer message;
            switch (SceneStep(next.kind % kSceneStepKinds))
            {
            case SceneStep::State:
                WriteState(message, a, scene.ViewID(b), next.block, next.length);
                Push(peer, message, Sender(a / 4));
                break;
            case SceneStep::Instantiate:
                WriteInstantiation(message, scene, a, b, next.block, next.length);
                PushCall(peer, "__RPCNetworkInstantiate", message, Sender(a / 16));
                ++mayBuffer;
                break;
            case SceneStep::RawCall:
            {
                const char* name = kRawCallNames[a % kRawCallNameCount];
                message.WriteBytes(next.block, int(next.length));
                mayBuffer += std::strcmp(name, "__RPCNetworkDestroy") != 0 ? 1 : 0;
                PushCall(peer, name, message, Sender(b));
                break;
            }
            case SceneStep::Destroy:
                scene.ViewID(b).Write(message);
                PushCall(peer, "__RPCNetworkDestroy", message, Sender(a));
                break;
            case SceneStep::Frame:
                clock.AdvanceMilliseconds(uint64_t(a) * 50);
                peer.RunCycle();
                manager->NetworkUpdate();
                scene.FindViews();
                break;
            case SceneStep::Application:
                mayBuffer += Application(*manager, scene, a, b);
                scene.FindViews();
                break;
            case SceneStep::ScriptCall:
            {
                // The high bit of `a` writes another call's arguments under
                // the name.
                const ScriptCall& call = kScriptCalls[a % kScriptCallCount];
                const ScriptCall& written = (a & 0x80) != 0 ? kScriptCalls[(a >> 3) % kScriptCallCount] : call;
                WriteScriptCall(message, scene, written, b, next.block, next.length);
                PushCall(peer, call.name, message, Sender(b >> 6));
                ++mayBuffer;
                break;
            }
            }
        }
        manager->SetMessageQueueRunning(true);
        manager->NetworkUpdate();
        if (manager->GetBufferedRPCCount() > mayBuffer)
            std::abort();
    }
    GetManagerTable().managers[kNetworkManagerSlot] = nullptr;
    DestroyObject(manager);
    return 0;
}
