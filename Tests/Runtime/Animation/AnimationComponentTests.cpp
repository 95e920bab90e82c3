/*
 * Drives animation components step by step under a test clock and checks what reaches the scene:
 * transforms, and the probe fields that clips write. A test builds nodes and clips, adds the
 * component, starts plays and lets Frame move time on and update; where the phase or moment of an
 * update matters, it moves the clock by hand. Many clips hold or ramp one field, so the value read
 * back tells which clip wrote it and how far it had played. States, queued clones and list
 * membership are checked too, since they must follow what is playing.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationBlending.h"
#include "Tests/Runtime/Animation/AnimationFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr ClassID kProbe = AnimatedProbe::kClassID;

using AnimationComponentTest = AnimationFixture;

// States of given layers and weights, only for the weight computation.
struct WeightedStates
{
    explicit WeightedStates(const std::vector<std::pair<int32_t, float>>& layersAndWeights)
    {
        for (const auto& [layer, weight] : layersAndWeights)
        {
            auto* state = new AnimationState;
            state->SetLayer(layer);
            state->SetWeight(weight);
            states.push_back(state);
        }
    }
    ~WeightedStates()
    {
        for (AnimationState* state : states)
            state->ReleaseOwner();
    }
    // Builds a new vector because a vector of pointers to non-const does not convert to one of
    // pointers to const. When its data is passed straight into a call, as in the weight test, the
    // temporary lives until that call returns.
    std::vector<const AnimationState*> Const() const { return {states.begin(), states.end()}; }
    std::vector<AnimationState*> states;
};

TEST(AnimationLayerWeights, TheTopLayerTakesFirstAndLowerLayersShareTheRest)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<int32_t, float>> states;
        // Two top states of 0.6 sum to 1.2, so each becomes 0.6 / 1.2 = 0.5 and nothing is left
        // below. A top state of 0.3 leaves 0.7. With three layers, 0.5 leaves 0.5, the next takes
        // 0.5 * 0.5 = 0.25, and the lowest gets the remaining 0.25. With no weight at all the
        // results are 0, so the normalising must not divide by a zero sum.
        std::vector<float> weights;
    } cases[] = {
        {"two top states over full", {{1, 0.6f}, {1, 0.6f}, {0, 1.0f}}, {0.5f, 0.5f, 0.0f}},
        {"light top state over full", {{1, 0.3f}, {0, 1.0f}}, {0.3f, 0.7f}},
        {"one layer normalised", {{0, 0.2f}, {0, 0.2f}}, {0.5f, 0.5f}},
        {"each lower state takes of what is left", {{2, 0.5f}, {1, 0.5f}, {0, 1.0f}}, {0.5f, 0.25f, 0.25f}},
        {"nothing weighs", {{0, 0.0f}, {0, 0.0f}}, {0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WeightedStates states(c.states);
        std::vector<float> weights(c.states.size());
        // The states go in from the highest layer down, and the third argument is the layer of the
        // first one, so each case has to list its states in that order.
        ComputeLayerWeights(states.Const().data(), weights.size(), c.states.front().first, weights.data());
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.weights[i], 1e-5f) << i;
    }
}

TEST_F(AnimationComponentTest, RotationsOnOppositeHemispheresBlendWithoutFlipping)
{
    Transform* root = MakeNode("Root");
    Transform* bone = MakeNode("Bone", root);
    const Quaternionf near = RotationAboutZ(10.0f);
    // All four parts are negated, which is the same 30 degree rotation written with the other
    // sign. Summed at half weight as it stands, z would be (0.087 - 0.259) / 2 = -0.086 and w
    // (0.996 - 0.966) / 2 = 0.015, a rotation near -160 degrees instead of 20.
    const Quaternionf negatedFar = {-0.0f, -0.0f, -RotationAboutZ(30.0f).z, -RotationAboutZ(30.0f).w};
    AnimationClip* a = ClipBuilder("A").Rotation("Bone", near).Build();
    AnimationClip* b = ClipBuilder("B").Rotation("Bone", negatedFar).Build();
    Animation* animation = AddAnimation(*root, {a, b});
    animation->Blend("A", 0.5f, 0.0f);
    animation->Blend("B", 0.5f, 0.0f);
    Frame(0.1);
    // Halfway between 10 and 30 degrees, not a half turn away.
    ExpectRotationNear(bone->GetLocalRotation(), RotationAboutZ(20.0f), 1e-3f);
}

TEST_F(AnimationComponentTest, ACrossFadeOnThreeBonesBlendsTheirLocalRotations)
{
    Transform* root = MakeNode("Root");
    Transform* b1 = MakeNode("B1", root);
    Transform* b2 = MakeNode("B2", b1);
    Transform* b3 = MakeNode("B3", b2);
    Transform* bones[] = {b1, b2, b3};
    const char* paths[] = {"B1", "B1/B2", "B1/B2/B3"};
    ClipBuilder bend("Bend");
    ClipBuilder twist("Twist");
    for (int i = 0; i < 3; ++i)
    {
        // The bones turn by 30, 60 and 90 degrees about z in one clip and by 20, 40 and 60 about x
        // in the other, so curves bound to the wrong bone, or a blend of world rotations, would
        // give a wrong pose.
        bend.Rotation(paths[i], RotationAboutZ(30.0f * float(i + 1)));
        twist.Rotation(paths[i], RotationAboutX(20.0f * float(i + 1)));
    }
    Animation* animation = AddAnimation(*root, {bend.Build(), twist.Build()});
    // Looping, so no automatic fade-out before the clips' end joins in.
    animation->SetWrapMode(kWrapModeLoop);
    ASSERT_TRUE(animation->Play("Bend", Animation::kPlayAllLayers));
    Frame(0.1);
    for (int i = 0; i < 3; ++i)
        ExpectRotationNear(bones[i]->GetLocalRotation(), RotationAboutZ(30.0f * float(i + 1)));

    animation->CrossFade("Twist", 1.0f, Animation::kPlayAllLayers);
    const struct
    {
        // The fade lasts one second: after 0.25 the twist weighs 0.25, and another 0.5 brings it
        // to 0.75. The step of 0.5 after the loop goes past the end of the fade.
        double step;
        float twistWeight;
    } frames[] = {{0.25, 0.25f}, {0.5, 0.75f}};
    for (const auto& frame : frames)
    {
        Frame(frame.step);
        SCOPED_TRACE(frame.twistWeight);
        EXPECT_NEAR(animation->GetState("Twist")->GetWeight(), frame.twistWeight, 1e-4f);
        for (int i = 0; i < 3; ++i)
        {
            const Quaternionf z = RotationAboutZ(30.0f * float(i + 1));
            const Quaternionf x = RotationAboutX(20.0f * float(i + 1));
            const float w = frame.twistWeight;
            // The expected pose is the weighted sum of the two quaternions, scaled back to unit
            // length. No sign has to be turned first, because both quaternions of each pair have a
            // positive dot product.
            ExpectRotationNear(bones[i]->GetLocalRotation(), NormalizeSafe(z * (1.0f - w) + x * w));
        }
    }
    // The fade ends: only the twist remains and the bend is stopped.
    Frame(0.5);
    EXPECT_FALSE(animation->GetState("Bend")->GetEnabled());
    for (int i = 0; i < 3; ++i)
        ExpectRotationNear(bones[i]->GetLocalRotation(), RotationAboutX(20.0f * float(i + 1)));
}

TEST_F(AnimationComponentTest, FloatAndBoolFieldsAreWrittenAndTheirComponentHearsOnce)
{
    Transform* root = MakeNode("Root", nullptr, true);
    // Over the 2 seconds m_Glow equals the time and m_Lit equals the time minus 1. A bool is set
    // when its curve is more than 0.001 away from zero on either side, so -0.5 gives true and
    // -0.0005, at time 0.9995, gives false.
    AnimationClip* clip = ClipBuilder("Pulse", 2.0f)
                              .Ramp("", kProbe, "m_Glow", 0.0f, 2.0f)
                              .Ramp("", kProbe, "m_Lit", -1.0f, 1.0f)
                              .Build();
    Animation* animation = AddAnimation(*root, {clip});
    AnimatedProbe* probe = ProbeOf(*root);
    ASSERT_TRUE(animation->Play("Pulse", Animation::kPlayAllLayers));
    const struct
    {
        double step;
        float glow;
        bool lit;
    } frames[] = {
        {0.5, 0.5f, true},        // lit -0.5
        {0.4995, 0.9995f, false}, // lit -0.0005, inside +-0.001
        {0.5005, 1.5f, true},     // lit 0.5
    };
    for (const auto& frame : frames)
    {
        // Read before the frame because AfterLoad may have run during setup or earlier frames;
        // only the call added by this frame is of interest.
        const int calls = probe->afterLoadCalls;
        Frame(frame.step);
        EXPECT_NEAR(probe->glow, frame.glow, 1e-4f);
        EXPECT_EQ(probe->lit, frame.lit);
        EXPECT_EQ(probe->afterLoadCalls, calls + 1) << "one notice for both fields";
    }
}

TEST_F(AnimationComponentTest, AdditiveStatesAddTheirMotionFromTheFirstKey)
{
    Transform* root = MakeNode("Root");
    Transform* bone = MakeNode("Bone", root);
    AnimationClip* base = ClipBuilder("Base").Position("Bone", {1.0f, 0.0f, 0.0f}).Build();
    AnimationClip* nod =
        ClipBuilder("Nod", 1.0f).Ramp("Bone", ClassIDs::kTransform, "m_LocalPosition.y", 5.0f, 7.0f).Build();
    Animation* animation = AddAnimation(*root, {base, nod});
    AnimationState* nodState = animation->GetState("Nod");
    nodState->SetBlendMode(AnimationState::kAdditive);
    // The nod sits in a layer above the base yet takes no share from it. As a normal state at
    // weight 0.5 it would leave the base only half, and x would not stay at 1.
    nodState->SetLayer(1);
    animation->Play("Base", Animation::kPlayLayer);
    animation->Blend("Nod", 0.5f, 0.0f);
    Frame(0.5);
    // Base: (1, 0, 0); additive: (6 - 5) * 0.5 on y. The nod's x and z
    // curves are flat, so they add nothing.
    EXPECT_NEAR(bone->GetLocalPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(bone->GetLocalPosition().y, 0.5f, 1e-3f);
}

TEST_F(AnimationComponentTest, QueuedPlaysWaitForTheirLayer)
{
    Transform* root = MakeNode("Root", nullptr, true);
    AnimationClip* walk = ClipBuilder("Walk", 0.5f).Constant("", kProbe, "m_Glow", 1.0f).Build();
    AnimationClip* jump = ClipBuilder("Jump", 0.5f).Constant("", kProbe, "m_Glow", 2.0f).Build();
    Animation* animation = AddAnimation(*root, {walk, jump});
    // Playing once lets each state end after its 0.5 seconds. A looping walk would never free its
    // layer, and the waiting plays would not start.
    animation->SetWrapMode(kWrapModeOnce);
    ASSERT_TRUE(animation->Play("Walk", Animation::kPlayLayer));
    // Play(name, queued) and PlayQueued twice: clones wait in the queue.
    ASSERT_TRUE(animation->Play("Jump", Animation::kPlayQueued));
    AnimationState* second = animation->PlayQueuedByName("Walk", 0.0f, Animation::kQueueWait, Animation::kPlayLayer);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "Walk - Queued Clone");
    EXPECT_EQ(animation->GetQueuedCount(), 2u);

    const struct
    {
        // The steps add up to 0.25, 0.55, 0.85 and 1.15. The walk is over at 0.55, so the jump
        // clone starts in that frame. It has played 0.3 at 0.85 and is past its 0.5 at 1.15, where
        // the walk clone takes over within the same frame.
        double step;
        float glow;
        size_t queued;
    } frames[] = {
        {0.25, 1.0f, 2}, // walking
        {0.3, 2.0f, 1},  // walk ended; the jump clone starts
        {0.3, 2.0f, 1},  // the jump clone plays from where it started
        {0.3, 1.0f, 0},  // the jump clone ended; the walk clone starts
    };
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.glow);
        Frame(frame.step);
        EXPECT_EQ(animation->GetQueuedCount(), frame.queued);
        EXPECT_FLOAT_EQ(ProbeOf(*root)->glow, frame.glow);
    }
    // Stopped clones leave the states.
    Frame(0.6);
    // The frame before ends the walk clone, and this one gives the component a further update to
    // drop it, so only the two clips' own states remain.
    Frame(0.1);
    EXPECT_EQ(animation->GetStates().size(), 2u);
}

TEST_F(AnimationComponentTest, StoppingByNameStopsItsClonesAndDropsThemFromTheQueue)
{
    Transform* root = MakeNode("Root", nullptr, true);
    AnimationClip* walk = ClipBuilder("Walk").Constant("", kProbe, "m_Glow", 1.0f).Build();
    AnimationClip* run = ClipBuilder("Run").Constant("", kProbe, "m_Glow", 2.0f).Build();
    Animation* animation = AddAnimation(*root, {walk, run});
    animation->Play("Walk", Animation::kPlayLayer);
    animation->PlayQueuedByName("Walk", 0.0f, Animation::kQueueWait, Animation::kPlayLayer);
    animation->PlayQueuedByName("Run", 0.0f, Animation::kQueueWait, Animation::kPlayLayer);
    AnimationState* startedClone =
        animation->PlayQueuedByName("Walk", 0.0f, Animation::kQueueNow, Animation::kPlayAllLayers);
    ASSERT_NE(startedClone, nullptr);
    // Starting at once cleared the queue of every layer.
    EXPECT_EQ(animation->GetQueuedCount(), 0u);
    // Now one Walk clone plays and another waits, beside a waiting Run. Stopping by the name Walk
    // has to reach both Walk clones, although a clone's own name carries a suffix.
    animation->PlayQueuedByName("Walk", 0.0f, Animation::kQueueWait, Animation::kPlayLayer);
    animation->PlayQueuedByName("Run", 0.0f, Animation::kQueueWait, Animation::kPlayLayer);
    EXPECT_TRUE(animation->IsPlayingByName("Walk"));

    animation->StopByName("Walk");
    EXPECT_FALSE(animation->IsPlayingByName("Walk"));
    EXPECT_EQ(animation->GetQueuedCount(), 1u) << "the run clone stays queued";
    Frame(0.1);
    EXPECT_TRUE(animation->IsPlayingByName("Run"));
}

// A combo cancelled before its queued part starts, over and over: the clones
// of the dropped plays leave the states, whichever stop dropped them.
TEST_F(AnimationComponentTest, QueuedPlaysDroppedByAStopLeaveNoClonesBehind)
{
    const struct
    {
        const char* stop;
        void (*run)(Animation& animation);
    } stops[] = {
        {"Stop", [](Animation& animation) { animation.Stop(); }},
        {"StopByName", [](Animation& animation) { animation.StopByName("Kick"); }},
    };
    for (const auto& c : stops)
    {
        SCOPED_TRACE(c.stop);
        Transform* root = MakeNode("Root", nullptr, true);
        AnimationClip* punch = ClipBuilder("Punch", 0.5f).Constant("", kProbe, "m_Glow", 1.0f).Build();
        AnimationClip* kick = ClipBuilder("Kick", 0.5f).Constant("", kProbe, "m_Glow", 2.0f).Build();
        Animation* animation = AddAnimation(*root, {punch, kick});
        animation->SetWrapMode(kWrapModeOnce);
        // Three rounds make leftovers add up: one clone kept per round would give five states at
        // the end instead of two.
        for (int combo = 0; combo < 3; ++combo)
        {
            ASSERT_TRUE(animation->Play("Punch", Animation::kPlayLayer));
            ASSERT_NE(animation->PlayQueuedByName("Kick", 0.0f, Animation::kQueueWait, Animation::kPlayLayer), nullptr);
            Frame(0.1);
            c.run(*animation);
            EXPECT_EQ(animation->GetQueuedCount(), 0u);
            Frame(0.6);
            EXPECT_FALSE(animation->IsPlayingByName("Kick"));
        }
        EXPECT_EQ(animation->GetStates().size(), 2u);
    }
}

// A clip removed while a play of it waits in the queue, by its name or as
// the clip: the waiting play goes with it and never starts.
TEST_F(AnimationComponentTest, RemovingAClipDropsItsQueuedPlays)
{
    const struct
    {
        const char* how;
        bool byName;
    } removals[] = {{"by name", true}, {"as the clip", false}};
    for (const auto& c : removals)
    {
        SCOPED_TRACE(c.how);
        Transform* root = MakeNode("Root", nullptr, true);
        AnimationClip* punch = ClipBuilder("Punch", 0.5f).Constant("", kProbe, "m_Glow", 1.0f).Build();
        AnimationClip* kick = ClipBuilder("Kick", 0.5f).Constant("", kProbe, "m_Glow", 2.0f).Build();
        Animation* animation = AddAnimation(*root, {punch, kick});
        animation->SetWrapMode(kWrapModeOnce);
        ASSERT_TRUE(animation->Play("Punch", Animation::kPlayLayer));
        ASSERT_NE(animation->PlayQueuedByName("Kick", 0.0f, Animation::kQueueWait, Animation::kPlayLayer), nullptr);
        if (c.byName)
            animation->RemoveClipByName("Kick");
        else
            animation->RemoveClip(*kick);
        EXPECT_EQ(animation->GetQueuedCount(), 0u);
        EXPECT_EQ(animation->GetStates().size(), 1u);
        // Time passes the end of the punch, when the kick would have started. The glow staying at
        // 1 shows that the kick never wrote its 2.
        Frame(0.6);
        Frame(0.1);
        EXPECT_FALSE(animation->IsPlayingByName("Kick"));
        EXPECT_FLOAT_EQ(ProbeOf(*root)->glow, 1.0f);
    }
}

// A clip that plays as a queued play is rewound by its name like the clip
// itself.
TEST_F(AnimationComponentTest, RewindingByNameRewindsItsQueuedPlays)
{
    Transform* root = MakeNode("Root", nullptr, true);
    AnimationClip* knock = ClipBuilder("Knock", 0.2f).Constant("", kProbe, "m_Glow", 5.0f).Build();
    AnimationClip* open = ClipBuilder("Open").Ramp("", kProbe, "m_Glow", 0.0f, 1.0f).Build();
    Animation* animation = AddAnimation(*root, {knock, open});
    animation->SetWrapMode(kWrapModeOnce);
    ASSERT_TRUE(animation->Play("Knock", Animation::kPlayLayer));
    AnimationState* clone = animation->PlayQueuedByName("Open", 0.0f, Animation::kQueueWait, Animation::kPlayLayer);
    ASSERT_NE(clone, nullptr);
    // This step ends the knock, which lasts 0.2, and starts the clone at time 0, not at the 0.1
    // left over. The next step of 0.5 therefore brings the clone to 0.5.
    Frame(0.3);
    Frame(0.5);
    ASSERT_TRUE(clone->GetEnabled());
    EXPECT_NEAR(clone->GetTime(), 0.5, 1e-6);
    animation->RewindByName("Open");
    EXPECT_EQ(clone->GetTime(), 0.0);
    Frame(0.1);
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.1f, 1e-4f);
}

TEST_F(AnimationComponentTest, UnknownNamesAndForeignStatesAreReported)
{
    Transform* root = MakeNode("Root", nullptr, true);
    Transform* other = MakeNode("Other", nullptr, true);
    AnimationClip* walk = ClipBuilder("Walk").Constant("", kProbe, "m_Glow", 1.0f).Build();
    Animation* animation = AddAnimation(*root, {walk});
    Animation* otherAnimation = AddAnimation(*other, {ClipBuilder("Walk").Build()});
    LogCapture log;
    EXPECT_FALSE(animation->Play("Run", Animation::kPlayLayer));
    EXPECT_TRUE(log.Contains("The animation state Run could not be played because it couldn't be found!"));
    // Both components have a state called Walk, so a check by name would accept this one. The
    // refusal has to look at which component the state belongs to.
    EXPECT_EQ(animation->QueueState(*otherAnimation->GetState("Walk"), 0.0f, Animation::kQueueWait, 0), nullptr);
    EXPECT_TRUE(log.Contains("could not be played because it is not attached to the animation component!"));
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationComponentTest, AStateThatFadedOutIsSampledOnceMoreWhereItStopped)
{
    Transform* root = MakeNode("Root", nullptr, true);
    AnimationClip* clip = ClipBuilder("Rise").Ramp("", kProbe, "m_Glow", 0.0f, 1.0f).Build();
    Animation* animation = AddAnimation(*root, {clip});
    animation->SetWrapMode(kWrapModeOnce);
    animation->Play("Rise", Animation::kPlayLayer);
    Frame(0.5);
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.5f, 1e-4f);
    // Past the end the state stops; the end pose is written at full weight.
    Frame(0.75);
    // The state is stopped and sampled within the same frame: nothing is playing any more, yet the
    // glow goes from 0.5 to 1. If a stopped state were simply skipped, the glow would stay at 0.5
    // and the last key would not be shown.
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_NEAR(ProbeOf(*root)->glow, 1.0f, 1e-4f);
}

TEST_F(AnimationComponentTest, ADisabledComponentStandsStillAndGoesOnFromThere)
{
    Transform* root = MakeNode("Root", nullptr, true);
    Animation* animation =
        AddAnimation(*root, {ClipBuilder("Rise", 2.0f).Ramp("", kProbe, "m_Glow", 0.0f, 2.0f).Build()});
    animation->Play("Rise", Animation::kPlayLayer);
    Frame(0.25);
    animation->SetEnabled(false);
    Frame(0.5);
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.25f, 1e-4f) << "switched off: stands still";
    animation->SetEnabled(true);
    // The ramp rises by 1 a second, so the glow equals the time played. Counting the 0.5 seconds
    // switched off would give 1.0 here instead of 0.5.
    Frame(0.25);
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.5f, 1e-4f) << "switched on: goes on without the time it was off";
    EXPECT_NEAR(animation->GetState("Rise")->GetTime(), 0.5, 1e-6);
}

TEST_F(AnimationComponentTest, AnimatePhysicsStepsOncePerFixedStepOnly)
{
    Transform* root = MakeNode("Root", nullptr, true);
    Transform* other = MakeNode("Other", nullptr, true);
    Animation* physics = AddAnimation(*root, {ClipBuilder("Swing").Ramp("", kProbe, "m_Glow", 0.0f, 1.0f).Build()});
    Animation* normal = AddAnimation(*other, {ClipBuilder("Swing").Ramp("", kProbe, "m_Glow", 0.0f, 1.0f).Build()});
    physics->SetAnimatePhysics(true);
    physics->Play("Swing", Animation::kPlayLayer);
    normal->Play("Swing", Animation::kPlayLayer);
    AnimationManager* manager = GetAnimationManager();
    EXPECT_TRUE(manager->IsInPhysicsList(*physics));
    EXPECT_TRUE(manager->IsInNormalList(*normal));

    // Two fixed steps of 0.1, then the frame's update pass at 0.2.
    clock.SetInsideFixedStep(true);
    clock.Advance(0.1);
    manager->Update();
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.1f, 1e-4f);
    clock.Advance(0.1);
    manager->Update();
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.2f, 1e-4f);
    // Updates inside a fixed step pass over the normal list, so this component has not moved
    // although the clock is at 0.2.
    EXPECT_EQ(ProbeOf(*other)->glow, 0.0f);
    clock.SetInsideFixedStep(false);
    // The clock has not moved, only the phase: the normal component takes the full 0.2 in one
    // step, and the physics one must not be advanced a second time.
    manager->Update();
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.2f, 1e-4f);
    EXPECT_NEAR(ProbeOf(*other)->glow, 0.2f, 1e-4f);
}

TEST_F(AnimationComponentTest, ComponentsLeavingOrMovingDuringTheWalkDoNotDisturbIt)
{
    // Three components in the normal list; while the first samples, it
    // moves itself to the physics list and takes the second out. The third
    // still advances.
    Transform* roots[3];
    Animation* animations[3];
    for (int i = 0; i < 3; ++i)
    {
        roots[i] = MakeNode("Root", nullptr, true);
        // The rotation curve is what sets off the transform-changed message, and with it the hook;
        // the glow ramp shows how far each component was advanced.
        animations[i] = AddAnimation(
            *roots[i],
            {ClipBuilder("Spin").Rotation("", RotationAboutZ(10.0f)).Ramp("", kProbe, "m_Glow", 0.0f, 1.0f).Build()});
        animations[i]->Play("Spin", Animation::kPlayLayer);
    }
    // Runs while the manager is walking its normal list. Moving component 0 and disabling
    // component 1 both change that list under the walk, and releasing the states takes away what
    // component 1 would have sampled next.
    ProbeOf(*roots[0])->onTransformChanged = [&]
    {
        animations[0]->SetAnimatePhysics(true);
        animations[1]->SetEnabled(false);
        animations[1]->ReleaseStates();
    };
    Frame(0.25);
    AnimationManager* manager = GetAnimationManager();
    EXPECT_TRUE(manager->IsInPhysicsList(*animations[0]));
    EXPECT_FALSE(manager->IsInNormalList(*animations[1]));
    EXPECT_NEAR(ProbeOf(*roots[2])->glow, 0.25f, 1e-4f);
    EXPECT_EQ(ProbeOf(*roots[1])->glow, 0.0f);
    // The transform heard it was moved by an animation of physics.
    EXPECT_EQ(ProbeOf(*roots[2])->lastChangeFlags, kAnimatedRotationBit);
}

TEST_F(AnimationComponentTest, VisibilityCullingStopsUpdatesUntilARendererIsSeen)
{
    Transform* root = MakeNode("Tentacle", nullptr, true);
    Animation* animation =
        AddAnimation(*root, {ClipBuilder("Sway", 2.0f).Ramp("", kProbe, "m_Glow", 0.0f, 2.0f).Build()});
    animation->Play("Sway", Animation::kPlayLayer);
    Frame(0.25);
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.25f, 1e-4f);

    animation->EnableVisibilityCulling();
    EXPECT_EQ(animation->GetVisibleRendererCount(), 0);
    EXPECT_FALSE(GetAnimationManager()->IsInNormalList(*animation));
    Frame(0.25);
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.25f, 1e-4f) << "off screen: not updated";

    // Seen: it catches up at once, without waiting for the next frame.
    clock.Advance(0.25);
    animation->OnRendererVisibilityChanged(true);
    // The sum is 0.25 played on screen, 0.25 unseen and 0.25 since: time off screen counts, unlike
    // time spent disabled. No manager update has run in between, so the visibility call itself
    // samples the clip.
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.75f, 1e-4f);
    EXPECT_TRUE(GetAnimationManager()->IsInNormalList(*animation));
    // A second renderer, then both leave.
    animation->OnRendererVisibilityChanged(true);
    // Visible renderers are counted: the count goes from 1 to 2 and back to 1, where the component
    // stays in the list, and it leaves only when the count reaches 0.
    animation->OnRendererVisibilityChanged(false);
    EXPECT_TRUE(GetAnimationManager()->IsInNormalList(*animation));
    animation->OnRendererVisibilityChanged(false);
    EXPECT_FALSE(GetAnimationManager()->IsInNormalList(*animation));
}

TEST_F(AnimationComponentTest, ADestroyedClipLeavesItsStateSilent)
{
    Transform* root = MakeNode("Root", nullptr, true);
    AnimationClip* clip = ClipBuilder("Glow").Ramp("", kProbe, "m_Glow", 0.0f, 1.0f).Build();
    Animation* animation = AddAnimation(*root, {clip});
    animation->Play("Glow", Animation::kPlayLayer);
    Frame(0.25);
    // The clip goes while its state is playing and its curves are bound, so both have to let go of
    // it before the next frame samples them.
    DestroyObject(clip);
    // The state stays, without a clip and without writing anything (ASan).
    Frame(0.25);
    ASSERT_EQ(animation->GetStates().size(), 1u);
    EXPECT_EQ(animation->GetStates()[0]->GetClip(), nullptr);
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.25f, 1e-4f);
}

TEST_F(AnimationComponentTest, DeactivationDropsStatesAndBinding)
{
    Transform* root = MakeNode("Root", nullptr, true);
    Animation* animation = AddAnimation(*root, {ClipBuilder("Glow").Ramp("", kProbe, "m_Glow", 0.0f, 1.0f).Build()});
    animation->Play("Glow", Animation::kPlayLayer);
    Frame(0.25);
    // The states, the binding records and the place in the manager's list must all go together, or
    // the next update would still visit the inactive component.
    animation->Deactivate(kActivateNormal);
    EXPECT_TRUE(animation->GetStates().empty());
    EXPECT_TRUE(animation->GetBindings().records.empty());
    EXPECT_FALSE(GetAnimationManager()->IsInNormalList(*animation));
}
TEST_F(AnimationComponentTest, AKeptObjectComesBackFromALevelLoadWithWhatItPlayed)
{
    Transform* root = MakeNode("Root", nullptr, true);
    Animation* animation = AddAnimation(*root, {ClipBuilder("Idle").Ramp("", kProbe, "m_Glow", 0.0f, 0.0f).Build(),
                                                ClipBuilder("Glow").Ramp("", kProbe, "m_Glow", 0.0f, 1.0f).Build()});
    // Idle is the first clip and so the default. With automatic play on, a normal activation
    // starts it, so the clip that plays afterwards tells whether the old plays were brought back
    // or the default was started.
    animation->SetPlayAutomatically(true);
    animation->Play("Glow", Animation::kPlayLayer);
    Frame(0.25);
    GameObject& gameObject = root->GetGameObject();

    // A level load switches the kept object off and on in its own mode.
    gameObject.Deactivate(kActivateFromLoad);
    gameObject.Activate(kActivateFromLoad);
    EXPECT_TRUE(animation->IsPlayingByName("Glow"));
    EXPECT_FALSE(animation->IsPlayingByName("Idle"));
    // The glow goes on from 0.25 to 0.5. Idle, whose ramp stays flat, would have written 0.
    Frame(0.25);
    EXPECT_NEAR(ProbeOf(*root)->glow, 0.5f, 1e-4f);

    // A script's switching starts the default clip again.
    gameObject.Deactivate(kActivateNormal);
    gameObject.Activate(kActivateNormal);
    EXPECT_TRUE(animation->IsPlayingByName("Idle"));
    EXPECT_FALSE(animation->IsPlayingByName("Glow"));
}
// A move made while the game runs, added under a name of its own (which
// copies it) and let go of again, round after round: the component's clips
// and states come back to what they were and its copy of the move is gone,
// while the move itself stays its maker's. A game adding a move every half
// second kept every one of them before.
TEST_F(AnimationComponentTest, AClipAddedUnderANameAndLetGoOfLeavesNothingBehind)
{
    enum class LetGo
    {
        ByTheClip,
        ByTheName,
        ByAnotherUnderTheName,
    };
    const struct
    {
        const char* name;
        // Frames 0 to 10 ask for a part of the move, so the copy need not hold the same keys as
        // the move; removing by the move must still find that copy.
        int firstFrame;
        int lastFrame;
        LetGo letGo;
    } cases[] = {
        {"the whole move, removed by the move", Animation::kWholeClipFirst, Animation::kWholeClipLast,
         LetGo::ByTheClip},
        {"its first frames, removed by the move", 0, 10, LetGo::ByTheClip},
        {"the whole move, removed by its name", Animation::kWholeClipFirst, Animation::kWholeClipLast,
         LetGo::ByTheName},
        {"the whole move, another added under its name", Animation::kWholeClipFirst, Animation::kWholeClipLast,
         LetGo::ByAnotherUnderTheName},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* root = MakeNode("Root", nullptr, true);
        Animation* animation = AddAnimation(*root, {ClipBuilder("Idle").Constant("", kProbe, "m_Glow", 0.0f).Build()});
        ASSERT_TRUE(animation->Play("Idle", Animation::kPlayLayer));
        const int clipsBefore = animation->GetClipCount();
        const size_t statesBefore = animation->GetStates().size();
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            AnimationClip* move = ClipBuilder("").Ramp("", kProbe, "m_Glow", 0.0f, 1.0f + float(round)).Build();
            clips.push_back(move->GetInstanceID());
            animation->AddClip(*move, "Hop", c.firstFrame, c.lastFrame);
            AnimationState* hop = animation->GetState("Hop");
            ASSERT_NE(hop, nullptr);
            ASSERT_NE(hop->GetClip(), nullptr);
            // The ID is kept rather than the pointer, since the copy should be destroyed by the
            // time it is looked up again.
            const InstanceID copy = hop->GetClip()->GetInstanceID();
            ASSERT_NE(copy, move->GetInstanceID());
            // Played for a frame, so that the move is let go of while its state is playing and its
            // curves are in use.
            ASSERT_TRUE(animation->Play("Hop", Animation::kPlayLayer));
            Frame(0.1);

            int clipsAfter = clipsBefore;
            size_t statesAfter = statesBefore;
            switch (c.letGo)
            {
            case LetGo::ByTheClip:
                animation->RemoveClip(*move);
                break;
            case LetGo::ByTheName:
                animation->RemoveClipByName("Hop");
                break;
            case LetGo::ByAnotherUnderTheName:
            {
                AnimationClip* other = ClipBuilder("").Constant("", kProbe, "m_Glow", 5.0f).Build();
                clips.push_back(other->GetInstanceID());
                animation->AddClip(*other, "Hop");
                // The other clip takes over the name Hop, so the component holds one clip and one
                // state more than at the start, while the first copy has to go.
                ++clipsAfter;
                ++statesAfter;
                break;
            }
            }
            EXPECT_EQ(animation->GetClipCount(), clipsAfter);
            EXPECT_EQ(animation->GetStates().size(), statesAfter);
            EXPECT_EQ(FindObjectByInstanceID(copy), nullptr) << "the copy is kept";
            // The component destroys only its own copy; the move handed to AddClip survives all
            // three ways of letting go.
            EXPECT_EQ(FindObjectByInstanceID(move->GetInstanceID()), move);
            Frame(0.1);
            // The replacement is removed as well, so the next round starts from the same counts.
            if (c.letGo == LetGo::ByAnotherUnderTheName)
                animation->RemoveClipByName("Hop");
        }
        EXPECT_EQ(animation->GetClipCount(), clipsBefore);
        EXPECT_EQ(animation->GetStates().size(), statesBefore);
    }
}
} // namespace
