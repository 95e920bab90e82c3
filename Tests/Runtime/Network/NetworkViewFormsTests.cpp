// The state forms of a network view observing a rigid body or an animation:
// what one view packs, another view of the same id unpacks into its own
// component, and a repacked state counts as changed only past the form's
// tolerances.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// A change to the sender's component and whether the next pack counts it.
struct ChangeRow
{
    const char* what;
    // Runs on top of what the earlier rows changed, so reordering the rows alters what each one is
    // compared against.
    std::function<void()> change;
    bool changed;
};

// Both views live under one manager that never starts a server or joins one. Pass hands the packed
// bytes straight from one view to the other, so no peer is stepped.
class NetworkViewFormsTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializePhysicsWorld(std::make_unique<RecordingPhysicsSDK>()); }
    void TearDown() override
    {
        // Fixture members outlive TearDown, so the objects and clips are let go here, while the
        // physics world that the bodies were made in still exists.
        m_Made.clear();
        m_Clips.clear();
        CleanupPhysicsWorld();
    }

    // A view on a game object of its own, observing a component of T.
    template <class T> T& MakeObserved(NetworkView*& view)
    {
        GameObject* gameObject = MakeGameObjectWithTransform("observed");
        m_Made.emplace_back(gameObject);
        T* component = CreateObject<T>();
        component->ResetToDefaults();
        gameObject->AttachComponent(*component);
        view = CreateObject<NetworkView>();
        view->SetManager(&m_Manager);
        gameObject->AttachComponent(*view);
        // Every observed view gets the same id, which is how a message from one suits the other;
        // Pass takes the receiver as an argument and looks nothing up by id.
        view->SetViewID(NetworkViewID::Allocated(7));
        view->SetObserved(component);
        return *component;
    }
    AnimationClip* MakeClip(const char* name)
    {
        auto* clip = CreateObject<AnimationClip>();
        clip->SetName(name);
        // The fixture holds the clip until TearDown; callers get a plain pointer to it.
        m_Clips.emplace_back(clip);
        return clip;
    }

    // Packs `from` against `previous` (the state it keeps replacing it) and
    // unpacks the message into `to`; whether the packer saw a change.
    static bool Pass(NetworkView& from, NetworkView& to, std::vector<uint8_t>& previous, uint8_t id)
    {
        BitBuffer message;
        std::vector<uint8_t> state;
        const bool changed = from.Pack(message, &state, previous, id);
        // Each call is thus compared with the state kept by the call before it, not with the first
        // one. Callers must pass the same vector throughout a sequence.
        previous.swap(state);
        // The view id starts one byte after the time stamp header. It has to be read off first,
        // because Unpack carries on from where that read stops.
        const int offset = kTimeStampHeaderBytes + 1;
        BitBuffer stream(message.GetData() + offset, message.GetBytesUsed() - offset, false);
        NetworkViewID viewID;
        viewID.Read(stream);
        EXPECT_EQ(viewID, from.GetViewID());
        // Done even when nothing changed, so a pack that returns false must still leave a readable
        // message.
        to.Unpack(stream, NetworkMessageInfo{}, id);
        return changed;
    }

    SteppedNetworkManagers m_Net;
    // Initialized from m_Net, so it has to stay declared after it.
    NetworkManager& m_Manager = m_Net.Add();
    std::vector<ObjectPtr<GameObject>> m_Made;
    std::vector<ObjectPtr<AnimationClip>> m_Clips;
};

TEST_F(NetworkViewFormsTest, ARigidBodyCarriesItsPoseAndVelocitiesWithinTheirTolerances)
{
    NetworkView* fromView = nullptr;
    NetworkView* toView = nullptr;
    Rigidbody& from = MakeObserved<Rigidbody>(fromView);
    Rigidbody& to = MakeObserved<Rigidbody>(toView);
    // Unit length, as 0.36 + 0.64 = 1; the later rotation swaps the two values and keeps that
    // length.
    const Quaternionf turned = {0.0f, 0.6f, 0.0f, 0.8f};
    from.SetPosition({1.0f, 2.0f, -3.0f});
    from.SetRotation(turned);
    from.SetVelocity({0.0f, -9.5f, 0.25f});
    from.SetAngularVelocity({4.0f, 0.0f, 0.0f});

    std::vector<uint8_t> previous;
    // There is no earlier state yet: the vector is empty, and the initial pack is expected to
    // count as a change.
    EXPECT_TRUE(Pass(*fromView, *toView, previous, MsgInitialState));
    EXPECT_EQ(to.GetPosition(), (Vector3f{1.0f, 2.0f, -3.0f}));
    EXPECT_EQ(to.GetRotation(), turned);
    EXPECT_EQ(to.GetVelocity(), (Vector3f{0.0f, -9.5f, 0.25f}));
    EXPECT_EQ(to.GetAngularVelocity(), (Vector3f{4.0f, 0.0f, 0.0f}));

    const ChangeRow rows[] = {
        {"nothing moved", [] {}, false},
        {"velocity drift below the tolerance",
         [&] {
             // About four float steps away from -9.5, so the sender really holds a different value
             // and only the tolerance makes this row unchanged.
             from.SetVelocity({0.0f, -9.500004f, 0.25f});
         },
         false},
        {"angular velocity past the tolerance",
         [&] {
             from.SetAngularVelocity({4.001f, 0.0f, 0.0f});
         },
         true},
        {"rotation past the tolerance",
         [&] {
             from.SetRotation({0.0f, 0.8f, 0.0f, 0.6f});
         },
         true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.change();
        // Linear velocity is left out of the checks below, since after the drift row the two
        // bodies differ in it.
        EXPECT_EQ(Pass(*fromView, *toView, previous, MsgStateUpdate), row.changed);
        // Either way the receiver ends where the packed state says.
        EXPECT_EQ(to.GetAngularVelocity(), from.GetAngularVelocity());
        EXPECT_EQ(to.GetRotation(), from.GetRotation());
        EXPECT_EQ(to.GetPosition(), (Vector3f{1.0f, 2.0f, -3.0f}));
    }
    // The drift was never sent: the receiver keeps the value last sent.
    EXPECT_EQ(to.GetVelocity(), (Vector3f{0.0f, -9.5f, 0.25f}));
}

TEST_F(NetworkViewFormsTest, AnAnimationCarriesEachStatesEnabledWeightAndTime)
{
    NetworkView* fromView = nullptr;
    NetworkView* toView = nullptr;
    Animation& from = MakeObserved<Animation>(fromView);
    Animation& to = MakeObserved<Animation>(toView);
    const std::vector<AnimationClip*> clips = {MakeClip("walk"), MakeClip("wave")};
    for (Animation* animation : {&from, &to})
    {
        // Keeps a clip from starting by itself: walk has to stay disabled until the last row
        // enables it.
        animation->SetPlayAutomatically(false);
        animation->SetClips(clips);
    }
    AnimationState& wave = *from.GetState("wave");
    wave.SetEnabled(true);
    // This weight and the times used here are exact in binary, so the receiver's values can be
    // compared with plain equality.
    wave.SetWeight(0.5f);
    wave.SetTime(0.25);

    std::vector<uint8_t> previous;
    EXPECT_TRUE(Pass(*fromView, *toView, previous, MsgInitialState));
    ASSERT_EQ(to.GetStates().size(), 2u);
    const AnimationState& walkThere = *to.GetState("walk");
    const AnimationState& waveThere = *to.GetState("wave");
    EXPECT_FALSE(walkThere.GetEnabled());
    EXPECT_TRUE(waveThere.GetEnabled());
    EXPECT_EQ(waveThere.GetWeight(), 0.5f);
    EXPECT_EQ(waveThere.GetTime(), 0.25);

    // Weight moves by 0.005 and stays under the hundredth; time moves from 0.25 to 0.5, well over
    // it.
    const ChangeRow rows[] = {
        {"nothing moved", [] {}, false},
        {"weight within a hundredth", [&] { wave.SetWeight(0.505f); }, false},
        {"time past a hundredth", [&] { wave.SetTime(0.5); }, true},
        // A bool has no tolerance.
        {"the other state enabled", [&] { from.GetState("walk")->SetEnabled(true); }, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.change();
        EXPECT_EQ(Pass(*fromView, *toView, previous, MsgStateUpdate), row.changed);
    }
    EXPECT_TRUE(walkThere.GetEnabled());
    // The sender is at 0.505 by now. The later rows did send changes, yet the weight stayed
    // behind, so each value is held to its own tolerance.
    EXPECT_EQ(waveThere.GetWeight(), 0.5f);
    EXPECT_EQ(waveThere.GetTime(), 0.5);
}
} // namespace
