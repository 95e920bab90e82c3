/*
 * Checks how objects are gathered and copied for cloning. The first tests walk ownership from a
 * start object and compare the reached instance IDs as sets, so the order of visits does not
 * matter. Others fill a map from source ID to copy ID, or ask a remapper over such a map for
 * answers. The last ones carry an object's state through serialized memory into another object of
 * its class. An object made with plain CreateObject is destroyed by its test, while ObjectPtr and
 * the scene look after theirs.
 */
#include "Runtime/GameCode/RemapPointers.h"

#include "Runtime/GameCode/ObjectMemoryCopy.h"
#include "Tests/Runtime/GameCode/CloneTestHierarchy.h"
#include "Tests/Support/LoadSteps/LoadStepRecorder.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Each pointer is dereferenced, so none may be null; an object listed twice gives one entry.
std::set<InstanceID> IDsOf(std::initializer_list<Object*> objects)
{
    std::set<InstanceID> ids;
    for (Object* object : objects)
        ids.insert(object->GetInstanceID());
    return ids;
}

// A game object and every component it holds.
std::set<InstanceID> WholeGameObject(GameObject& gameObject)
{
    std::set<InstanceID> ids{gameObject.GetInstanceID()};
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        ids.insert(gameObject.GetComponentAtIndex(i)->GetInstanceID());
    return ids;
}

std::set<InstanceID> Union(std::initializer_list<std::set<InstanceID>> sets)
{
    std::set<InstanceID> all;
    for (const auto& set : sets)
        all.insert(set.begin(), set.end());
    return all;
}

// A component leads to its game object and from there to siblings and children, so starting at
// rootProbe gives the same set as starting at the enemy. The parent is not reached: the arm yields
// arm and hand, without enemy or leg.
TEST(CollectOwnedObjects, FollowsOwnedLinksDownAndAroundButNeverUp)
{
    CloneTestHierarchy scene;
    const std::set<InstanceID> everything =
        Union({WholeGameObject(*scene.enemy), WholeGameObject(*scene.arm), WholeGameObject(*scene.hand),
               WholeGameObject(*scene.leg), WholeGameObject(*scene.foot)});
    const std::set<InstanceID> armDown = Union({WholeGameObject(*scene.arm), WholeGameObject(*scene.hand)});
    const struct
    {
        const char* name;
        Object* start;
        std::set<InstanceID> expected;
    } cases[] = {
        {"root transform", &CloneTestHierarchy::TransformOf(*scene.enemy), everything},
        {"root game object", scene.enemy, everything},
        {"a component of the root", scene.rootProbe, everything},
        {"middle game object", scene.arm, armDown},
        {"middle transform", &CloneTestHierarchy::TransformOf(*scene.arm), armDown},
        {"leaf", scene.foot, WholeGameObject(*scene.foot)},
        // Nothing owns through a plain reference or a shared asset.
        {"asset", scene.asset, IDsOf({scene.asset})},
    };
    // Guards the expectation itself: a shared ID or a missing component would change the union's
    // size, and the cases below would compare against a wrong set.
    EXPECT_EQ(everything.size(), 12u);
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::set<InstanceID> collected;
        CollectOwnedObjects(*test.start, collected);
        EXPECT_EQ(collected, test.expected);
    }
}

TEST(CollectOwnedObjects, ForCloneGivesEveryNewSourceAnEmptyCopyOfItsClass)
{
    CloneTestHierarchy scene;
    CloneMap map;
    // A pair already present is reused.
    map[scene.hand->GetInstanceID()] = scene.outsider->GetInstanceID();
    CollectOwnedObjectsForClone(*scene.arm, map);
    // One pair was there before the call, so it added four.
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map[scene.hand->GetInstanceID()], scene.outsider->GetInstanceID());
    for (const auto& [sourceID, copyID] : map)
    {
        // The outsider was not made by the call. Destroying it below would take an object away
        // from the scene.
        if (sourceID == scene.hand->GetInstanceID())
            continue;
        Object* copy = FindObjectByInstanceID(copyID);
        ASSERT_NE(copy, nullptr);
        EXPECT_LT(copyID, 0);
        EXPECT_EQ(copy->QueryClassID(), FindObjectByInstanceID(sourceID)->QueryClassID());
        // Constructor defaults: a fresh game object has no components.
        if (GameObject* gameObject = ObjectCast<GameObject>(copy))
        {
            EXPECT_EQ(gameObject->GetComponentCount(), 0);
        }
        // The map holds IDs and not pointers, so destroying a copy does not disturb the loop, and
        // its entry is not looked up again.
        DestroyObject(copy);
    }
}

TEST(CloneRemapper, AnswersByFlagsAndMap)
{
    constexpr InstanceID kCopied = -100;
    constexpr InstanceID kCopy = -200;
    constexpr InstanceID kOutside = 300;
    const CloneMap map{{kCopied, kCopy}};
    CloneRemapper remapper(map);
    // No objects exist behind these IDs; the answer comes from map and flags alone. 300 has no
    // copy, so it stays 300 without flags but becomes 0 as a father link, while -100 becomes -200
    // in both cases. The fourth row shows that keeping also wins over clearing.
    const struct
    {
        InstanceID id;
        uint32_t flags;
        InstanceID expected;
    } cases[] = {
        {kCopied, kFieldFlagsNone, kCopy},
        {kOutside, kFieldFlagsNone, kOutside},
        // Keeping the reference wins over a copy.
        {kCopied, kFieldFlagKeepReferenceOnClone, kCopied},
        {kOutside, kFieldFlagKeepReferenceOnClone | kFieldFlagClearWithoutClone, kOutside},
        {kCopied, kFieldFlagsFatherLink, kCopy},
        {kOutside, kFieldFlagsFatherLink, 0},
        {0, kFieldFlagsNone, 0},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.id << " flags " << test.flags);
        EXPECT_EQ(remapper.Remap(test.id, test.flags), test.expected);
    }
}

TEST(ObjectMemoryCopy, ACopiedComponentIsDetachedChangedAndAfterLoaded)
{
    CloneTestHierarchy scene;
    CloneProbe* copy = CreateObject<CloneProbe>();
    scene.rootProbe->SetEnabled(false);
    ASSERT_TRUE(CopyObjectBySerialization(*scene.rootProbe, *copy));
    EXPECT_EQ(copy->GetGameObjectOrNull(), nullptr);
    EXPECT_FALSE(copy->GetEnabled());
    // A plain copy remaps nothing: both references still name the objects the source names.
    EXPECT_EQ(copy->m_Asset.GetInstanceID(), scene.asset->GetInstanceID());
    EXPECT_EQ(copy->m_Target.GetInstanceID(), scene.hand->GetInstanceID());
    // Exactly one entry, so the after-load step ran once and in the default mode.
    EXPECT_EQ(copy->afterLoads, std::vector<AfterLoadMode>{kAfterLoadDefault});
    // Either of the two lowest flag bits satisfies this check.
    EXPECT_NE(copy->GetFlags() & 3u, 0u);
    // The source's game object still lists two components, so the copy was not attached to it.
    EXPECT_EQ(scene.enemy->GetComponentCount(), 2);
    DestroyObject(copy);
}

TEST(ObjectMemoryCopy, ObjectsOfDifferentClassesAreNotCopied)
{
    CloneTestHierarchy scene;
    LogCapture log;
    EXPECT_FALSE(CopyObjectBySerialization(*scene.rootProbe, *scene.asset));
    // The message names the source class first and the destination class second.
    EXPECT_TRUE(log.Contains("Cannot copy a CloneProbe into a TextAsset"));
}

TEST(ObjectMemoryCopy, AGameObjectCopyKeepsItsNameAndListsNoComponents)
{
    CloneTestHierarchy scene;
    GameObject* copy = CreateObject<GameObject>();
    ASSERT_TRUE(CopyObjectBySerialization(*scene.arm, *copy));
    EXPECT_EQ(copy->GetName(), "Arm");
    // If the list were copied, two game objects would name the same components.
    EXPECT_EQ(copy->GetComponentCount(), 0);
    DestroyObject(copy);
}

TEST(ObjectMemoryCopy, ReadingPastTheBufferIsReportedAndTheRestReadsAsZero)
{
    CloneTestHierarchy scene;
    std::vector<uint8_t> buffer;
    WriteObjectToMemory(*scene.rootProbe, buffer, kTransferNoOptions);
    // Sizes are unsigned, so cutting 8 from a shorter buffer would wrap round to a huge size.
    ASSERT_GT(buffer.size(), 8u);
    buffer.resize(buffer.size() - 8);
    CloneProbe* copy = CreateObject<CloneProbe>();
    // Opened after the write, so that only messages from reading count.
    LogCapture log;
    ReadObjectFromMemory(*copy, buffer, kTransferNoOptions);
    EXPECT_FALSE(log.GetText().empty());
    EXPECT_EQ(copy->m_Asset.GetInstanceID(), scene.asset->GetInstanceID());
    EXPECT_EQ(copy->m_ClearedTarget.GetInstanceID(), 0);
    DestroyObject(copy);
}
TEST(ObjectMemoryCopy, TheDestinationRunsTheLoadStepsWithTheCopiedState)
{
    ObjectPtr<LoadStepRecorder> source = CreateOwnedObject<LoadStepRecorder>();
    source->m_Label = "a";
    ObjectPtr<LoadStepRecorder> destination = CreateOwnedObject<LoadStepRecorder>();
    // The list of steps is shared by all recorders. It is emptied after both objects exist, so
    // steps from their creation are not counted.
    LoadStepRecorder::Steps().clear();
    ASSERT_TRUE(CopyObjectBySerialization(*source, *destination));
    // Only the source was given the label, so a step run on the destination before its state
    // arrived would not log "a".
    EXPECT_EQ(LoadStepRecorder::Steps(), (std::vector<std::string>{"a check", "a post", "a after 0"}));
}

} // namespace
