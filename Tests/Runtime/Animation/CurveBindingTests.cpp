/*
 * Checks how clip curves are matched to transforms, component fields and material properties below
 * a root object. Several tests build a small hierarchy and its clips, rebuild the bound curves,
 * and then compare the animation's shared record list with the curve array of each state. The two
 * run in parallel: entry i of a state's array belongs to record i and is null where that state
 * does not drive it. The remaining tests parse material attribute names directly, destroy a bound
 * component between frames, and pose objects from a clip with no Animation at all.
 */
#include "Runtime/Animation/CurveBinder.h"

#include "Runtime/Animation/SampleAnimationClip.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Tests/Runtime/Animation/AnimationFixture.h"

#include <gtest/gtest.h>

namespace
{
// The probe's class ID sorts after the transform's 4, so its records follow the transform records
// in the tests that index them.
constexpr ClassID kProbe = AnimatedProbe::kClassID;

using CurveBindingTest = AnimationFixture;

TEST_F(CurveBindingTest, KeysBindToRecordsWithoutGapsAndUnboundOnesLeave)
{
    Transform* root = MakeNode("Root");
    Transform* arm = MakeNode("Arm", root, true);
    Transform* hand = MakeNode("Hand", arm);
    AnimationClip* clip = ClipBuilder("Wave")
                              .Rotation("Arm", RotationAboutZ(30.0f))
                              .Rotation("Arm/Hand", RotationAboutZ(10.0f))
                              .Position("Missing", {1.0f, 0.0f, 0.0f})
                              .Constant("Arm", kProbe, "m_Glow", 2.0f)
                              .Constant("Arm", kProbe, "m_Lit", 1.0f)
                              // Neither an int field nor a field that is not there binds.
                              .Constant("Arm", kProbe, "m_Count", 3.0f)
                              .Constant("Arm", kProbe, "m_Nothing", 3.0f)
                              .Build();
    Animation* animation = AddAnimation(*root, {clip});
    animation->BuildAnimationStates();
    animation->RebuildBoundCurves();

    const CurveBindings& bindings = animation->GetBindings();
    // Seven curves go in and four records come out: no node matches the path "Missing", and
    // m_Count and m_Nothing do not bind. None of the three leaves an empty slot, so the indices
    // below are consecutive.
    ASSERT_EQ(bindings.records.size(), 4u);
    AnimatedProbe* probe = ProbeOf(*arm);
    // Key order: the transform (class 4) records first, by path.
    EXPECT_EQ(bindings.records[0].Kind(), kBindTransformRotation);
    EXPECT_EQ(bindings.records[0].targetObject, arm);
    EXPECT_EQ(bindings.records[1].Kind(), kBindTransformRotation);
    EXPECT_EQ(bindings.records[1].targetObject, hand);
    EXPECT_EQ(bindings.records[2].Kind(), kBindFloat);
    // The record holds the address of the field inside the probe itself, so it can be used only
    // while that component lives.
    EXPECT_EQ(bindings.records[2].address, &probe->glow);
    EXPECT_EQ(bindings.records[3].Kind(), kBindBool);
    EXPECT_EQ(bindings.records[3].address, &probe->lit);
    // The arm is the top-most animated transform; the hand below it is not
    // told separately.
    EXPECT_EQ(bindings.affectedTransforms, std::vector<Transform*>{arm});
    // The clip's only position curve names a path that does not exist, so it must not add its bit
    // to the mask.
    EXPECT_EQ(bindings.changeMask, kAnimatedRotationBit);
    // The state's array has one entry per record, each its clip's curve.
    const BoundClipCurves* curves = animation->GetStates()[0]->GetCurveArray();
    ASSERT_NE(curves, nullptr);
    ASSERT_EQ(curves->curves.size(), 4u);
    for (void* curve : curves->curves)
        EXPECT_NE(curve, nullptr);
}

TEST_F(CurveBindingTest, TwoClipsOnOneTargetShareARecordEachWithItsOwnCurve)
{
    Transform* root = MakeNode("Root", nullptr, true);
    AnimationClip* low = ClipBuilder("Low").Constant("", kProbe, "m_Glow", 1.0f).Build();
    AnimationClip* high =
        ClipBuilder("High").Constant("", kProbe, "m_Glow", 5.0f).Rotation("", RotationAboutZ(20.0f)).Build();
    Animation* animation = AddAnimation(*root, {low, high});
    animation->BuildAnimationStates();
    animation->RebuildBoundCurves();

    // Three curves give two records, because both clips animate the same path, class and
    // attribute.
    ASSERT_EQ(animation->GetBindings().records.size(), 2u);
    const AnimationState* lowState = animation->GetState("Low");
    const AnimationState* highState = animation->GetState("High");
    // Record 0 is the rotation (class 4 first), record 1 the shared field.
    EXPECT_EQ(lowState->GetCurveArray()->curves[0], nullptr);
    EXPECT_NE(highState->GetCurveArray()->curves[0], nullptr);
    // The entries point at the curves inside each clip's own list, not at copies, so they hold
    // only while that list keeps its storage.
    EXPECT_EQ(lowState->GetCurveArray()->curves[1], &low->GetFloatCurves()[0].curve);
    EXPECT_EQ(highState->GetCurveArray()->curves[1], &high->GetFloatCurves()[0].curve);
}

TEST_F(CurveBindingTest, AMixingTransformKeepsOnlyItsOwnTransformCurves)
{
    Transform* root = MakeNode("Root", nullptr, true);
    Transform* upper = MakeNode("Upper", root);
    Transform* arm = MakeNode("Arm", upper);
    MakeNode("Leg", root);
    AnimationClip* clip = ClipBuilder("Reach")
                              .Rotation("Upper/Arm", RotationAboutZ(40.0f))
                              .Rotation("Leg", RotationAboutZ(10.0f))
                              .Constant("", kProbe, "m_Glow", 1.0f)
                              .Build();
    Animation* animation = AddAnimation(*root, {clip});
    AnimationState* state = animation->GetState("Reach");
    // The mixing transform is set before the rebuild, because the rebuild decides which entries of
    // this state's array stay null.
    state->AddMixingTransform(*upper, true);
    animation->RebuildBoundCurves();

    const std::vector<BoundCurve>& records = animation->GetBindings().records;
    // Mixing filters the state's entries, not the shared records: the leg keeps its record
    // although this state no longer drives it.
    ASSERT_EQ(records.size(), 3u);
    for (size_t i = 0; i < records.size(); ++i)
    {
        // Arm is kept because it lies below Upper, and Leg is dropped as its sibling branch. The
        // glow sits on the root, outside Upper, yet stays because mixing leaves float curves
        // alone.
        const bool kept = records[i].targetObject == arm || records[i].Kind() == kBindFloat;
        EXPECT_EQ(state->GetCurveArray()->curves[i] != nullptr, kept) << i;
    }
}

TEST_F(CurveBindingTest, MaterialAttributesNameSlotPropertyAndComponent)
{
    const struct
    {
        const char* attribute;
        bool binds;
        // The slot comes from the leading "[n]." and is 0 when the attribute has no such prefix.
        int slot;
        const char* property;
        int kind;
        // Colour and vector letters count from 0, so r is 0, z is 2 and a is 3. Texture scale and
        // offset share one four-part value: scale x and y are 0 and 1, offset x and y are 2 and 3.
        int component;
    } cases[] = {
        {"[1]._Color.a", true, 1, "_Color", kBindMaterialColor, 3},
        {"_Color.r", true, 0, "_Color", kBindMaterialColor, 0},
        {"_Color.g", true, 0, "_Color", kBindMaterialColor, 1},
        {"_TintVector.z", true, 0, "_TintVector", kBindMaterialColor, 2},
        {"_Shininess", true, 0, "_Shininess", kBindMaterialFloat, 0},
        {"[2]._Cutoff", true, 2, "_Cutoff", kBindMaterialFloat, 0},
        {"_MainTex.rotation", true, 0, "_MainTex", kBindMaterialTextureRotation, 0},
        {"_MainTex.offset.x", true, 0, "_MainTex", kBindMaterialScaleOffset, 2},
        {"_MainTex.offset.y", true, 0, "_MainTex", kBindMaterialScaleOffset, 3},
        {"_MainTex.scale.x", true, 0, "_MainTex", kBindMaterialScaleOffset, 0},
        {"_MainTex.scale.y", true, 0, "_MainTex", kBindMaterialScaleOffset, 1},
        {"[1_Color", false, 0, "", 0, 0},
        {"_Color.q", false, 0, "", 0, 0},
    };
    Transform* root = MakeNode("Root");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        CurveTarget target;
        ASSERT_EQ(CurveBinder::BindProperty(ClassIDs::kMaterial, *root, c.attribute, target), c.binds);
        // The rejected names, one with an unclosed bracket and one with an unknown component
        // letter, promise nothing about the target's contents.
        if (!c.binds)
            continue;
        EXPECT_EQ(target.materialSlot, c.slot);
        // The packed value keeps the kind in bits 0 to 3, the property name's index in bits 4 to
        // 23 and the component in bits 28 to 31. For "[1]._Color.a" the top four bits hold 3,
        // while slot 1 is stored apart in materialSlot.
        EXPECT_EQ(target.packedKind & 0xF, c.kind);
        EXPECT_STREQ(FastPropertyName::GetName((target.packedKind >> 4) & 0xFFFFF), c.property);
        EXPECT_EQ((target.packedKind >> 28) & 0xF, c.component);
    }
}

TEST_F(CurveBindingTest, DestroyingAWrittenComponentDropsTheBindingUntilTheNextSample)
{
    Transform* root = MakeNode("Root");
    Transform* arm = MakeNode("Arm", root, true);
    AnimationClip* clip =
        ClipBuilder("Glow").Ramp("Arm", kProbe, "m_Glow", 0.0f, 1.0f).Rotation("Arm", RotationAboutZ(30.0f)).Build();
    Animation* animation = AddAnimation(*root, {clip});
    ASSERT_TRUE(animation->Play("Glow", Animation::kPlayAllLayers));
    // Nothing is built by hand here: playing the clip and running a frame must create the states
    // and the bindings.
    Frame(0.5);
    EXPECT_EQ(animation->GetBindings().records.size(), 2u);

    ASSERT_TRUE(DestroyComponentChecked(*ProbeOf(*arm)));
    // The whole list is dropped, including the arm's rotation, whose target still exists.
    EXPECT_TRUE(animation->GetBindings().records.empty());
    // The next frame binds again, without the probe (ASan: nothing writes
    // into it).
    Frame(0.1);
    ASSERT_EQ(animation->GetBindings().records.size(), 1u);
    EXPECT_EQ(animation->GetBindings().records[0].targetObject, arm);
}

TEST_F(CurveBindingTest, SampleAnimationClipPosesWithoutStates)
{
    Transform* root = MakeNode("Root", nullptr, true);
    Transform* arm = MakeNode("Arm", root);
    AnimationClip* clip = ClipBuilder("Pose", 2.0f)
                              .Ramp("", kProbe, "m_Glow", 0.0f, 4.0f)
                              .Ramp("", kProbe, "m_Lit", 0.0f, 0.0f)
                              .Rotation("Arm", RotationAboutZ(50.0f))
                              .Position("Arm", {0.0f, 2.0f, 0.0f})
                              .Build();
    clips.push_back(clip->GetInstanceID());
    AnimatedProbe* probe = ProbeOf(*root);
    // Starting from true shows that the sample really writes the field, since its curve is 0
    // throughout.
    probe->lit = true;
    // Repeat wraps 3 s into the 2 s clip: 1 s.
    SampleAnimationClip(root->GetGameObject(), *clip, 3.0f, kWrapModeLoop);
    // The ramp climbs from 0 to 4 over 2 s, so at the wrapped time of 1 s it gives 2.
    EXPECT_NEAR(probe->glow, 2.0f, 1e-4f);
    EXPECT_FALSE(probe->lit);
    ExpectRotationNear(arm->GetLocalRotation(), RotationAboutZ(50.0f));
    EXPECT_NEAR(arm->GetLocalPosition().y, 2.0f, 1e-5f);
    EXPECT_GT(probe->afterLoadCalls, 0);
}
} // namespace
