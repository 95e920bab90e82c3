/*
 * Exercises animation clips on their own, with no component playing them. Curves are set and
 * removed by path, class, script and property name, events are added, the clip is cropped, and the
 * result is read back through its lists. A recorder installed as the clip-changed function shows
 * whether an edit told the clip's users, so it is created after any setup edits that should not
 * count. The last tests check the stored layout, turn a clip into bytes with a hand-written event
 * list, and load it from a built file in both byte orders.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Animation/AnimationCurveTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr ClassID kLightClassID = ClassIDs::kLight;

// Records every call of the clip-changed function while it lives.
struct ClipNotifications
{
    // The lists are static and outlive each recorder, so they are emptied here or a test would see
    // calls left by an earlier one. Only one recorder may live at a time: a second would clear the
    // first one's lists, and its destructor would uninstall the function for both.
    ClipNotifications()
    {
        calls.clear();
        insertedEvents.clear();
        AnimationClip::SetChangedFunction(
            [](AnimationClip* clip, AnimationClip::UserList&, int32_t insertedEvent)
            {
                calls.push_back(clip);
                insertedEvents.push_back(insertedEvent);
            });
    }
    ~ClipNotifications() { AnimationClip::SetChangedFunction(nullptr); }
    static inline std::vector<AnimationClip*> calls;
    static inline std::vector<int32_t> insertedEvents;
};

AnimationEvent MakeEvent(float time, const char* functionName, const char* data = "", int32_t options = 0)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = functionName;
    event.data = data;
    event.messageOptions = options;
    return event;
}

// One component curve becomes a whole vector or quaternion curve: for localPosition.y the values 1
// and 2 land in y, while x and z read 0 at both keys. Names with and without the m_ prefix reach
// the same list.
TEST(AnimationClip, AComponentOfATransformPropertyMakesItsCurve)
{
    const struct
    {
        const char* property;
        int list; // 0 rotation, 1 position, 2 scale
        int component;
    } cases[] = {
        {"localPosition.y", 1, 1}, {"m_LocalPosition.z", 1, 2}, {"m_LocalRotation.w", 0, 3},
        {"localRotation.x", 0, 0}, {"m_LocalScale.x", 2, 0},    {"localScale.y", 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.property);
        ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
        // Cleared first, so that non-zero flags after SetCurve come from that call and not from
        // creating the clip.
        clip->ClearDirtyAfterRead();
        ClipNotifications notifications;
        const AnimationCurve<float> curve =
            MakeCurve({{0.0f, 1.0f}, {1.0f, 2.0f}}, kCurveInfinityRepeat, kCurveInfinityPingPong);
        clip->SetCurve("Arm/Hand", ClassIDs::kTransform, 0, c.property, &curve);
        EXPECT_EQ(notifications.calls, std::vector<AnimationClip*>{clip.get()});
        EXPECT_NE(clip->GetFlags(), 0u) << "marked changed";
        EXPECT_TRUE(clip->GetFloatCurves().empty());

        std::vector<Keyframe<float>> component;
        auto collect = [&](const auto& entries)
        {
            // A failed ASSERT leaves only this lambda, not the test, so the size check after the
            // call is what keeps the test from indexing an empty list.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].path, "Arm/Hand");
            EXPECT_EQ(entries[0].curve.GetPreInfinity(), kCurveInfinityRepeat);
            EXPECT_EQ(entries[0].curve.GetPostInfinity(), kCurveInfinityPingPong);
            for (const auto& key : entries[0].curve.GetKeys())
            {
                using Traits = CurveValueTraits<std::decay_t<decltype(key.value)>>;
                for (int i = 0; i < Traits::kComponentCount; ++i)
                {
                    if (i != c.component)
                    {
                        EXPECT_EQ(Traits::Component(key.value, i), 0.0f);
                    }
                }
                component.push_back({key.time, Traits::Component(key.value, c.component), 0.0f, 0.0f});
            }
        };
        if (c.list == 0)
            collect(clip->GetRotationCurves());
        else if (c.list == 1)
            collect(clip->GetPositionCurves());
        else
            collect(clip->GetScaleCurves());
        ASSERT_EQ(component.size(), 2u);
        EXPECT_EQ(component[0].value, 1.0f);
        EXPECT_EQ(component[1].value, 2.0f);
    }
}

// Two kinds of request are refused: removing a single component, since the components share the
// keys of one curve, and setting a property that names no transform component. Each must log its
// own text, tell nobody and leave the three curves standing.
TEST(AnimationClip, RefusedTransformRequestsLogAndChangeNothing)
{
    const AnimationCurve<float> curve = MakeCurve({{0.0f, 1.0f}, {1.0f, 2.0f}});
    const struct
    {
        const char* property;
        // Without a curve the request is a removal. With one it is an assignment:
        // m_LocalPosition.w fails because a position has no fourth component, and bare
        // localRotation because a float curve has to name the component it fills.
        bool withCurve;
        const char* error;
    } cases[] = {
        {"m_LocalScale.x", false,
         "Can't remove individual scale animation curve m_LocalScale.x you must remove the entire animation curve "
         "with m_LocalScale."},
        {"localPosition.y", false,
         "Can't remove individual position animation curve localPosition.y you must remove the entire animation "
         "curve with m_LocalPosition."},
        {"m_LocalRotation.z", false,
         "Can't remove individual animation rotation curve m_LocalRotation.z you must remove the entire animation "
         "curve with m_LocalRotation."},
        {"m_LocalPosition.w", true, "Can't assign curve because m_LocalPosition.w is not a valid Transform property."},
        {"localRotation", true, "Can't assign curve because localRotation is not a valid Transform property."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.property);
        ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
        // One curve goes into each list before the recorder exists, so the counts of 1 below show
        // that nothing was removed, and the empty call list covers the refused request alone.
        for (const char* property : {"m_LocalRotation.w", "m_LocalPosition.y", "m_LocalScale.x"})
            clip->SetCurve("", ClassIDs::kTransform, 0, property, &curve);
        ClipNotifications notifications;
        LogCapture log;
        clip->SetCurve("", ClassIDs::kTransform, 0, c.property, c.withCurve ? &curve : nullptr);
        EXPECT_TRUE(log.Contains(c.error)) << log.GetText();
        EXPECT_TRUE(notifications.calls.empty());
        EXPECT_EQ(clip->GetRotationCurves().size(), 1u);
        EXPECT_EQ(clip->GetPositionCurves().size(), 1u);
        EXPECT_EQ(clip->GetScaleCurves().size(), 1u);
        EXPECT_EQ(clip->GetPositionCurves()[0].curve.GetKeyCount(), 2);
    }
}

TEST(AnimationClip, WholeTransformCurvesAndFloatCurvesAreRemovedByName)
{
    const AnimationCurve<float> curve = MakeCurve({{0.0f, 1.0f}, {1.0f, 2.0f}});
    ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    clip->SetCurve("", ClassIDs::kTransform, 0, "localScale.z", &curve);
    clip->SetCurve("", kLightClassID, 0, "m_Intensity", &curve);
    clip->SetCurve("", kLightClassID, 0, "m_Range", &curve);

    ClipNotifications notifications;
    LogCapture log;
    // Missing entries: no change, nobody told.
    clip->SetCurve("Other", ClassIDs::kTransform, 0, "m_LocalScale", nullptr);
    // The same attribute with script 7 instead of 0, then with camera instead of light: path,
    // class, attribute and script must all match before a curve is removed.
    clip->SetCurve("", kLightClassID, 7, "m_Intensity", nullptr);
    clip->SetCurve("", ClassIDs::kCamera, 0, "m_Intensity", nullptr);
    EXPECT_TRUE(notifications.calls.empty());
    EXPECT_EQ(clip->GetFloatCurves().size(), 2u);

    // The curve was made through localScale.z, but the bare name removes the entire scale curve,
    // with or without the m_ prefix.
    clip->SetCurve("", ClassIDs::kTransform, 0, "localScale", nullptr);
    clip->SetCurve("", kLightClassID, 0, "m_Intensity", nullptr);
    EXPECT_TRUE(clip->GetScaleCurves().empty());
    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip->GetFloatCurves()[0].attribute, "m_Range");
    EXPECT_EQ(notifications.calls.size(), 2u);
    EXPECT_EQ(log.GetText(), "");
}

// Path, class, attribute and script together identify a float curve. The four calls give three
// entries: the second call replaces the first one's curve in place, script 42 makes a new entry,
// and the transform property makes another.
TEST(AnimationClip, AFloatCurveIsCopiedWholeUnderItsTarget)
{
    ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    const AnimationCurve<float> first = MakeCurve({{0.0f, 1.0f}}, kCurveInfinityRepeat, kCurveInfinityRepeat);
    const AnimationCurve<float> second =
        MakeCurve({{0.0f, 5.0f}, {2.0f, 6.0f}}, kCurveInfinityPingPong, kCurveInfinityClamp);
    clip->SetCurve("Lamp", kLightClassID, 0, "m_Intensity", &first);
    clip->SetCurve("Lamp", kLightClassID, 0, "m_Intensity", &second);
    clip->SetCurve("Lamp", kLightClassID, 42, "m_Intensity", &first);
    // A transform property other than the three animated ones is a float
    // curve too.
    clip->SetCurve("", ClassIDs::kTransform, 0, "m_Father", &first);
    const std::vector<AnimationClip::FloatCurve>& curves = clip->GetFloatCurves();
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].curve.GetKeys(), second.GetKeys());
    EXPECT_EQ(curves[0].curve.GetPreInfinity(), kCurveInfinityPingPong);
    EXPECT_EQ(curves[0].path, "Lamp");
    EXPECT_EQ(curves[0].classID, kLightClassID);
    EXPECT_EQ(curves[1].script.GetInstanceID(), 42);
    EXPECT_EQ(curves[2].classID, ClassIDs::kTransform);
}

TEST(AnimationClip, EventsStaySortedWithTheLaterAddedFirstAtEqualTimes)
{
    ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    ClipNotifications notifications;
    // B goes to index 0, A at 0.5 goes before it at 0, C at 1.0 goes before the equal B at 1, and
    // D goes behind all three at 3. Inserting after equal times would put C at 2 instead.
    clip->AddEvent(MakeEvent(1.0f, "B"));
    clip->AddEvent(MakeEvent(0.5f, "A"));
    clip->AddEvent(MakeEvent(1.0f, "C"));
    clip->AddEvent(MakeEvent(2.0f, "D"));
    std::vector<std::string> order;
    for (const AnimationEvent& event : clip->GetEvents())
        order.push_back(event.functionName);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "B", "D"}));
    // Each notice names where the event went, so playing states can keep
    // their place among the events.
    EXPECT_EQ(notifications.insertedEvents, (std::vector<int32_t>{0, 0, 1, 3}));
}

TEST(AnimationClip, TheRangeSpansEveryCurveAndEvent)
{
    ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    // With nothing in the clip the range is inverted, from plus to minus infinity. That is the
    // neutral start for a minimum and a maximum: the first time merged into it becomes both ends.
    EXPECT_EQ(clip->GetRange().start, kInf);
    EXPECT_EQ(clip->GetRange().end, -kInf);
    EXPECT_EQ(clip->GetWrappedRange().end, -kInf);
    EXPECT_EQ(clip->GetSampleRate(), 60.0f);

    const AnimationCurve<float> position = MakeCurve({{0.5f, 1.0f}, {1.0f, 2.0f}});
    const AnimationCurve<float> intensity =
        MakeCurve({{0.25f, 1.0f}, {0.75f, 2.0f}}, kCurveInfinityClamp, kCurveInfinityRepeat);
    clip->SetCurve("", ClassIDs::kTransform, 0, "m_LocalPosition.x", &position);
    clip->SetCurve("", kLightClassID, 0, "m_Intensity", &intensity);
    EXPECT_EQ(clip->GetRange().start, 0.25f);
    EXPECT_EQ(clip->GetRange().end, 1.0f);
    EXPECT_EQ(clip->GetWrappedRange().start, 0.25f);
    // The intensity curve repeats after its last key and so never ends, which makes the wrapped
    // end infinite. It clamps before its first key, so the start stays at 0.25.
    EXPECT_EQ(clip->GetWrappedRange().end, kInf);
    clip->AddEvent(MakeEvent(3.0f, "Late"));
    clip->AddEvent(MakeEvent(-1.0f, "Early"));
    EXPECT_EQ(clip->GetRange().start, -1.0f);
    EXPECT_EQ(clip->GetRange().end, 3.0f);
}

TEST(AnimationClip, CropCutsEveryCurveClampsItAndClosesTheLoop)
{
    ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    // At 10 frames a second, frames 5 and 15 are the times 0.5 and 1.5.
    clip->SetSampleRate(10.0f);
    const AnimationCurve<float> ramp =
        MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}}, kCurveInfinityRepeat, kCurveInfinityRepeat);
    clip->SetCurve("", ClassIDs::kTransform, 0, "m_LocalPosition.x", &ramp);
    clip->SetCurve("", ClassIDs::kTransform, 0, "m_LocalRotation.w", &ramp);
    clip->SetCurve("", kLightClassID, 0, "m_Intensity", &ramp);
    clip->AddEvent(MakeEvent(1.7f, "Kept"));

    ClipNotifications notifications;
    // The frames come in the wrong order and are exchanged: 5 .. 15.
    clip->Crop(15, 5, true);
    EXPECT_EQ(notifications.calls.size(), 1u);
    const AnimationCurve<float>& intensity = clip->GetFloatCurves()[0].curve;
    // Keys at the cut (0.5), the key inside (1.0), the cut (1.5), then the
    // loop key 11 frames after the first.
    ASSERT_EQ(intensity.GetKeyCount(), 4);
    // The keys are moved so that the cut starts at 0: 0.5 becomes 0, 1.0 becomes 0.5 and 1.5
    // becomes 1.0. The loop key sits at frame 11, which is 1.1 seconds.
    const float times[] = {0.0f, 0.5f, 1.0f, 1.1f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(intensity.GetKey(i).time, times[i], 1.0e-6f) << i;
    // The loop key repeats the first value, so a looping clip returns to its start without a jump.
    EXPECT_EQ(intensity.GetKey(3).value, intensity.GetKey(0).value);
    // The ramp was set to repeat on both sides, so the clamping found here is the crop's doing.
    EXPECT_EQ(intensity.GetPreInfinity(), kCurveInfinityClamp);
    EXPECT_EQ(intensity.GetPostInfinity(), kCurveInfinityClamp);
    EXPECT_EQ(clip->GetPositionCurves()[0].curve.GetKeyCount(), 4);
    EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKeyCount(), 4);
    EXPECT_EQ(clip->GetPositionCurves()[0].curve.GetPostInfinity(), kCurveInfinityClamp);
    // Events are not cropped: 1.7 lies past the cut at 1.5, yet the event is neither dropped nor
    // moved back by the 0.5 that the keys were.
    EXPECT_EQ(clip->GetEvents()[0].time, 1.7f);

    ObjectPtr<AnimationClip> noLoop = CreateOwnedObject<AnimationClip>();
    noLoop->SetSampleRate(10.0f);
    noLoop->SetCurve("", kLightClassID, 0, "m_Intensity", &ramp);
    noLoop->Crop(5, 15, false);
    EXPECT_EQ(noLoop->GetFloatCurves()[0].curve.GetKeyCount(), 3);
}

TEST(AnimationClip, QuaternionContinuityTurnsEveryRotationCurve)
{
    ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    // The quaternions (0, 0, 0, 1) and (0, 0, 0, -1) are the same rotation with opposite signs,
    // and a straight blend between them would pass through zero. The first key is the one expected
    // to change its sign.
    const AnimationCurve<float> w = MakeCurve({{0.0f, 1.0f}, {1.0f, -1.0f}});
    clip->SetCurve("", ClassIDs::kTransform, 0, "m_LocalRotation.w", &w);
    ClipNotifications notifications;
    clip->EnsureQuaternionContinuity();
    EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKey(0).value.w, -1.0f);
    EXPECT_EQ(notifications.calls.size(), 1u);
    clip->ClearCurves();
    EXPECT_TRUE(clip->GetRotationCurves().empty());
    EXPECT_EQ(notifications.calls.size(), 2u);
}

TEST(AnimationClip, TheDestructorTellsTheUsersWithoutAClip)
{
    // Declared outside the inner block so that it still listens when the clip is destroyed. The
    // single call carries null instead of the dying clip, so a changed function has to accept a
    // null clip; creating the clip makes no call.
    ClipNotifications notifications;
    {
        ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    }
    EXPECT_EQ(notifications.calls, std::vector<AnimationClip*>{nullptr});
}

TEST(AnimationClip, TheStoredLayoutListsTheFieldsInStreamOrder)
{
    ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    TypeTree tree;
    BuildObjectTypeTree(*clip, tree, kTransferBuildingForFile);
    EXPECT_EQ(tree.m_Type, "AnimationClip");
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> fields;
    // Each field becomes name:type:bit, where the last part is the lowest bit of the meta flag. It
    // is set on the string and the vectors here and clear on m_SampleRate.
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_MetaFlag & 1u));
    EXPECT_EQ(fields,
              (std::vector<std::string>{"m_Name:string:1", "m_RotationCurves:vector:1", "m_PositionCurves:vector:1",
                                        "m_ScaleCurves:vector:1", "m_FloatCurves:vector:1", "m_SampleRate:float:0",
                                        "m_Events:vector:1"}));
    const struct
    {
        const char* path;
        const char* type;
    } nodes[] = {
        {"m_RotationCurves.Array.data", "QuaternionCurve"},
        {"m_RotationCurves.Array.data.curve", "AnimationCurve"},
        {"m_RotationCurves.Array.data.path", "string"},
        {"m_ScaleCurves.Array.data", "Vector3Curve"},
        {"m_FloatCurves.Array.data", "FloatCurve"},
        {"m_FloatCurves.Array.data.attribute", "string"},
        {"m_FloatCurves.Array.data.classID", "int"},
        {"m_FloatCurves.Array.data.script", "PPtr<MonoScript>"},
        {"m_FloatCurves.Array.data.script.m_PathID", "SInt32"},
        {"m_Events.Array.data", "AnimationEvent"},
        {"m_Events.Array.data.functionName", "string"},
        {"m_Events.Array.data.messageOptions", "int"},
    };
    for (const auto& node : nodes)
    {
        const TypeTree* found = FindTypeTreeNodeByPath(tree, node.path);
        // Stops before a null node is used. The table includes m_FloatCurves.Array.data, so the
        // same search after the loop is known to find its node.
        ASSERT_NE(found, nullptr) << node.path;
        EXPECT_EQ(found->m_Type, node.type) << node.path;
    }
    std::vector<std::string> floatCurveFields;
    for (const TypeTree& child : FindTypeTreeNodeByPath(tree, "m_FloatCurves.Array.data")->m_Children)
        floatCurveFields.push_back(child.m_Name);
    EXPECT_EQ(floatCurveFields, (std::vector<std::string>{"curve", "attribute", "path", "classID", "script"}));
}

// A clip as a tool writes it: curves of every list, a script reference, and
// events stored out of time order (the tool does not sort them).
Bytes WriterMadeClip(TypeTree& tree, std::map<InstanceID, FileReference>& references)
{
    ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    clip->SetName("Wave");
    clip->SetSampleRate(30.0f);
    // A key is time, value, in slope and out slope. The numbers differ by place so that mixed-up
    // fields are noticed: the load test looks for value 3 in the second key and out slope 2 in the
    // first.
    const AnimationCurve<float> curve =
        MakeCurve({{0.0f, 1.0f, 0.0f, 2.0f}, {1.0f, 3.0f, -1.0f, 0.0f}}, kCurveInfinityRepeat, kCurveInfinityClamp);
    clip->SetCurve("Arm", ClassIDs::kTransform, 0, "m_LocalRotation.y", &curve);
    clip->SetCurve("Arm", ClassIDs::kTransform, 0, "m_LocalPosition.x", &curve);
    clip->SetCurve("", ClassIDs::kTransform, 0, "m_LocalScale.z", &curve);
    clip->SetCurve("", ClassIDs::kMonoBehaviour, 0, "speed", &curve);
    BuildObjectTypeTree(*clip, tree, kTransferBuildingForFile);
    Bytes bytes = WriteObjectBytes(*clip, references);
    // The stored event list replaces the empty one the clip wrote last.
    bytes.resize(bytes.size() - 4);
    StoredBytes events;
    // An empty list is stored as its four-byte count alone, which is why four bytes were cut
    // above. The new count must equal the number of events that follow, and each event gives time,
    // function name, data and options in that order.
    events.Int(4);
    events.Float(2.0f).String("Last").String("").Int(0);
    events.Float(0.5f).String("First").String("x").Int(1);
    events.Float(1.0f).String("SecondA").String("").Int(0);
    events.Float(1.0f).String("SecondB").String("yy").Int(2);
    bytes.insert(bytes.end(), events.Get().begin(), events.Get().end());
    return bytes;
}

TEST(AnimationClip, ClipsReadFromFilesHoldTheirCurvesAndSortedEvents)
{
    for (bool bigEndian : {false, true})
    {
        for (bool byName : {false, true})
        {
            SCOPED_TRACE(testing::Message()
                         << (bigEndian ? "big" : "little") << "-endian" << (byName ? ", by name" : ""));
            TypeTree tree;
            std::map<InstanceID, FileReference> references;
            Bytes bytes = WriterMadeClip(tree, references);
            // An additional field makes the stored tree differ from the class's own layout, so the
            // fields have to be matched by name. Its one byte of data goes at the end of the
            // stream because the node is the last child.
            if (byName)
            {
                TypeTree& extra = tree.AddChild();
                extra.m_Name = "m_Compressed";
                extra.m_Type = "bool";
                extra.m_ByteSize = 1;
                bytes.push_back(1);
            }
            SerializedFileWriter writer(6, bigEndian);
            writer.AddObject(1, AnimationClip::kClassID, AnimationClip::kClassID, tree, bytes);
            // Started only now, so the notices from building the source clip inside
            // WriterMadeClip, and from its destruction there, are not counted.
            ClipNotifications notifications;
            LogCapture log;
            ObjectPtr<AnimationClip> clip(ObjectCast<AnimationClip>(LoadObjectOfBuiltFile(writer.Build(), 1)));
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(log.GetText(), "");
            EXPECT_EQ(notifications.calls, std::vector<AnimationClip*>{clip.get()}) << "told once after loading";

            EXPECT_EQ(clip->GetName(), "Wave");
            EXPECT_EQ(clip->GetSampleRate(), 30.0f);
            ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
            EXPECT_EQ(clip->GetRotationCurves()[0].path, "Arm");
            EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetKey(1).value, (Quaternionf{0, 3, 0, 0}));
            EXPECT_EQ(clip->GetRotationCurves()[0].curve.GetPreInfinity(), kCurveInfinityRepeat);
            ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
            EXPECT_EQ(clip->GetPositionCurves()[0].curve.GetKey(0).outSlope, (Vector3f{2, 0, 0}));
            ASSERT_EQ(clip->GetScaleCurves().size(), 1u);
            ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
            EXPECT_EQ(clip->GetFloatCurves()[0].attribute, "speed");
            EXPECT_EQ(clip->GetFloatCurves()[0].classID, ClassIDs::kMonoBehaviour);
            // Repeating before its first key, clamped after its last.
            AnimationCurve<float> speed = clip->GetFloatCurves()[0].curve;
            // The keys span 0 to 1, so repeating maps -0.75 to 0.25, while 1.25 is held at the
            // last value, 3.
            EXPECT_NEAR(speed.Evaluate(-0.75f), speed.EvaluateClamped(0.25f), 1.0e-6f);
            EXPECT_EQ(speed.Evaluate(1.25f), 3.0f);

            std::vector<std::string> order;
            for (const AnimationEvent& event : clip->GetEvents())
                order.push_back(event.functionName + "(" + event.data + "," + std::to_string(event.messageOptions) +
                                ")");
            // The stored order is Last, First, SecondA, SecondB. Loading sorts by time and keeps
            // the stored order at equal times, so SecondA stays ahead of SecondB, the opposite of
            // what AddEvent does with a later event.
            EXPECT_EQ(order, (std::vector<std::string>{"First(x,1)", "SecondA(,0)", "SecondB(yy,2)", "Last(,0)"}));
            EXPECT_EQ(clip->GetRange().start, 0.0f);
            EXPECT_EQ(clip->GetRange().end, 2.0f);
        }
    }
}
} // namespace
