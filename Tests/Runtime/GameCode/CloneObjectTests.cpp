/*
 * Clones small object hierarchies and checks the copies against their sources, then checks
 * destruction requested with a delay. The clone tests build a CloneTestHierarchy and clone it
 * through CloneObject, CloneObjectForScript, CloneObjectAtForScript or CloneObjectSet;
 * ExpectMirrors compares the structure, and separate assertions cover names, placement and
 * remapped pointers. CloneObject leaves its copies inactive, while the script forms also activate
 * them and run their after-load calls. The timed tests put a DelayedCallManager in the manager
 * table and move a fake clock, since nothing is destroyed until a pass runs. Each test destroys
 * its own clones, because the hierarchy's destructor knows only the sources.
 */
#include "Runtime/GameCode/CloneObject.h"

#include "Runtime/GameCode/DelayedCallManager.h"
#include "Tests/Runtime/GameCode/CloneTestHierarchy.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/LoadSteps/LoadStepRecorder.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Dereferences the transform without a check, so the game object must have one, as those from
// NewGameObject do.
Transform& TransformOf(GameObject& gameObject)
{
    return CloneTestHierarchy::TransformOf(gameObject);
}

// Children are numbered in the order they were parented: under Enemy, 0 is Arm and 1 is Leg; Hand
// and Foot are each child 0 of their father.
GameObject& ChildOf(GameObject& gameObject, int index)
{
    return TransformOf(gameObject).GetChild(index)->GetGameObject();
}

// Gives null when the game object has no probe. In the clone hierarchy only Enemy and Arm carry
// one.
CloneProbe* ProbeOf(GameObject& gameObject)
{
    return gameObject.GetComponent<CloneProbe>();
}

// The clone hierarchy mirrors the source: names, children and components,
// all of them new objects.
void ExpectMirrors(GameObject& clone, GameObject& source)
{
    // Failures in a recursive call print the chain of source names, which tells the levels apart.
    SCOPED_TRACE(source.GetName());
    EXPECT_NE(clone.GetInstanceID(), source.GetInstanceID());
    // The counts must agree before the loop indexes the source with the clone's index. A fatal
    // failure returns from this level only, so siblings of a bad child are still compared.
    ASSERT_EQ(clone.GetComponentCount(), source.GetComponentCount());
    for (int i = 0; i < clone.GetComponentCount(); ++i)
    {
        Component* component = clone.GetComponentAtIndex(i);
        ASSERT_NE(component, nullptr);
        // Comparing index by index also demands that the components keep their order, not just
        // their number.
        EXPECT_EQ(component->QueryClassID(), source.GetComponentAtIndex(i)->QueryClassID());
        EXPECT_NE(component, source.GetComponentAtIndex(i));
        // The owner has to be the clone itself: a component that still pointed at the source's
        // game object would pass the two checks above.
        EXPECT_EQ(component->GetGameObjectOrNull(), &clone);
    }
    ASSERT_EQ(TransformOf(clone).GetChildrenCount(), TransformOf(source).GetChildrenCount());
    for (int i = 0; i < TransformOf(clone).GetChildrenCount(); ++i)
    {
        EXPECT_EQ(TransformOf(clone).GetChild(i)->GetFather(), &TransformOf(clone));
        ExpectMirrors(ChildOf(clone, i), ChildOf(source, i));
    }
}

// Covers the low-level form, which fills the caller's map and stops before activation. Placement
// applies to the root alone, and each probe pointer is followed according to its cloning flag.
TEST(CloneObject, AThreeLevelHierarchyIsCopiedWithItsInternalReferencesRemapped)
{
    CloneTestHierarchy scene;
    CloneMap map;
    Object* clone = CloneObject(scene.enemy, {0.0f, 5.0f, 0.0f}, kIdentityQuaternionf, map);
    GameObject* enemy = ObjectCast<GameObject>(clone);
    ASSERT_NE(enemy, nullptr);

    EXPECT_EQ(enemy->GetName(), "Enemy(Clone)");
    EXPECT_EQ(ChildOf(*enemy, 0).GetName(), "Arm");
    EXPECT_EQ(ChildOf(ChildOf(*enemy, 0), 0).GetName(), "Hand");
    ExpectMirrors(*enemy, *scene.enemy);
    // Five game objects, their five transforms and two probes make 12 entries. Outsider and the
    // asset are referenced but not cloned, so they add none.
    EXPECT_EQ(map.size(), 12u);
    EXPECT_EQ(TransformOf(*enemy).GetFather(), nullptr);
    EXPECT_EQ(TransformOf(*enemy).GetPosition().y, 5.0f);
    // Arm keeps its local x of 1 although the root was moved, because only the root takes the
    // given position.
    EXPECT_EQ(TransformOf(ChildOf(*enemy, 0)).GetLocalPosition().x, 1.0f);

    // The root probe: asset shared, target inside the clone, cleared target
    // outside it gone.
    CloneProbe* rootProbe = ProbeOf(*enemy);
    EXPECT_EQ(rootProbe->m_Asset.GetInstanceID(), scene.asset->GetInstanceID());
    // The source probe points at Hand, which is part of the cloned set, so the pointer has to lead
    // to the new Hand at child 0 of child 0.
    EXPECT_EQ(rootProbe->m_Target.GetInstanceID(), ChildOf(ChildOf(*enemy, 0), 0).GetInstanceID());
    EXPECT_EQ(rootProbe->m_ClearedTarget.GetInstanceID(), 0);
    // The arm probe: a plain reference outside stays, a cleared one inside
    // follows the copy.
    CloneProbe* armProbe = ProbeOf(ChildOf(*enemy, 0));
    EXPECT_EQ(armProbe->m_Target.GetInstanceID(), scene.outsider->GetInstanceID());
    // Foot lies in another branch than the probe on Arm. The remapping therefore has to cover the
    // whole cloned set, not only what is below the probe's own game object.
    EXPECT_EQ(armProbe->m_ClearedTarget.GetInstanceID(), ChildOf(ChildOf(*enemy, 1), 0).GetInstanceID());

    // Clones wait, inactive and without their after-load call.
    EXPECT_FALSE(enemy->IsActive());
    EXPECT_FALSE(ChildOf(*enemy, 1).IsActive());
    EXPECT_TRUE(rootProbe->afterLoads.empty());
    EXPECT_FALSE(rootProbe->IsAddedToManager());

    // The sources are untouched.
    EXPECT_EQ(scene.enemy->GetName(), "Enemy");
    EXPECT_TRUE(scene.enemy->IsActive());
    EXPECT_EQ(TransformOf(*scene.enemy).GetChildrenCount(), 2);
    EXPECT_EQ(TransformOf(*scene.enemy).GetPosition().x, 10.0f);
    // The clone is a root of its own and no scene member points to it, so the test has to destroy
    // it.
    DestroyObject(enemy);
}

// Activation and after-load calls must be two separate rounds. If each object were activated and
// called in turn, the probe on Enemy would run while Leg and Foot were still inactive.
TEST(CloneObject, ScriptCloneAwakensOnlyAfterEveryCloneIsActive)
{
    CloneTestHierarchy scene;
    GameObject* enemy = ObjectCast<GameObject>(CloneObjectForScript(scene.enemy));
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->GetName(), "Enemy(Clone)");
    // No placement: the root keeps the source's local values.
    EXPECT_EQ(TransformOf(*enemy).GetPosition().x, 10.0f);
    for (CloneProbe* probe : {ProbeOf(*enemy), ProbeOf(ChildOf(*enemy, 0))})
    {
        // Comparing with a one-element list proves that the call came exactly once and in no other
        // mode.
        EXPECT_EQ(probe->afterLoads, std::vector<AfterLoadMode>{kAfterLoadClone});
        // The probe sets this by walking up to the root and checking every object below it, so the
        // one on Arm vouches for Leg and Foot as well.
        EXPECT_TRUE(probe->hierarchyActiveAtCloneAfterLoad);
        EXPECT_TRUE(probe->IsAddedToManager());
        EXPECT_NE(probe->GetFlags() & 3u, 0u);
    }
    // Foot has no probe to report on it, so its activation is checked directly.
    EXPECT_TRUE(ChildOf(ChildOf(*enemy, 1), 0).IsActive());
    DestroyObject(enemy);
}

// The result is the counterpart of the component passed in, not its game object, but the copy
// starts at the game object that owns the component: here Arm and, below it, Hand.
TEST(CloneObject, CloningAComponentCopiesItsWholeGameObjectHierarchy)
{
    CloneTestHierarchy scene;
    Object* clone = CloneObjectAtForScript(scene.armProbe, {0.0f, 0.0f, 7.0f}, kIdentityQuaternionf);
    CloneProbe* probe = ObjectCast<CloneProbe>(clone);
    ASSERT_NE(probe, nullptr);
    GameObject& arm = probe->GetGameObject();
    EXPECT_EQ(arm.GetName(), "Arm(Clone)");
    ExpectMirrors(arm, *scene.arm);
    // A child cloned alone becomes a root.
    EXPECT_EQ(TransformOf(arm).GetFather(), nullptr);
    EXPECT_EQ(TransformOf(arm).GetPosition().z, 7.0f);
    EXPECT_EQ(probe->afterLoads, std::vector<AfterLoadMode>{kAfterLoadClone});
    // Foot was not cloned: the cleared reference is gone.
    EXPECT_EQ(probe->m_ClearedTarget.GetInstanceID(), 0);
    // Destroys the game object rather than the returned probe, since the call created the whole
    // Arm hierarchy.
    DestroyObject(&arm);
}

// Arm's local position is (1, 2, 3) under a father at x = 10, so the source stands at x = 11 in
// the world. Its clone has no father, and the unchanged local values become its world position: x
// is 1, not 11.
TEST(CloneObject, AChildClonedWithoutPlacementTakesItsLocalValuesInTheWorld)
{
    CloneTestHierarchy scene;
    GameObject* arm = ObjectCast<GameObject>(CloneObjectForScript(scene.arm));
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(TransformOf(*arm).GetFather(), nullptr);
    const Vector3f position = TransformOf(*arm).GetPosition();
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(position.z, 3.0f);
    DestroyObject(arm);
}

// The list is rewritten in place: each entry is replaced by its clone at the same index and a null
// entry stays null. Hand's transform already belongs to the Enemy hierarchy, so listing it
// separately must not create a second copy.
TEST(CloneObject, ObjectsOwnedBySeveralListedSourcesAreClonedOnce)
{
    CloneTestHierarchy scene;
    std::vector<Object*> objects{scene.enemy, nullptr, &TransformOf(*scene.hand)};
    CloneMap map;
    CloneObjectSet(objects, map);
    // The same 12 as for Enemy alone, so the extra entry added nothing.
    EXPECT_EQ(map.size(), 12u);
    GameObject* enemy = ObjectCast<GameObject>(objects[0]);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(objects[1], nullptr);
    // The hand's clone is the one inside the cloned hierarchy.
    EXPECT_EQ(objects[2], &TransformOf(ChildOf(ChildOf(*enemy, 0), 0)));
    // No naming in the plain set form.
    EXPECT_EQ(enemy->GetName(), "Enemy");
    DestroyObject(enemy);
}

// A null source is an accepted input: the result is null and the map gets no entry.
TEST(CloneObject, NullClonesToNull)
{
    CloneMap map;
    EXPECT_EQ(CloneObject(nullptr, {}, kIdentityQuaternionf, map), nullptr);
    EXPECT_EQ(CloneObjectForScript(nullptr), nullptr);
    EXPECT_TRUE(map.empty());
}

// A null argument, an object of the wrong class and the ID 0 all give null, so callers can test
// the result instead of checking the class first.
TEST(CloneObject, HelpersAnswerNullForOtherClasses)
{
    CloneTestHierarchy scene;
    EXPECT_EQ(ToComponent(scene.rootProbe), scene.rootProbe);
    EXPECT_EQ(ToComponent(scene.enemy), nullptr);
    EXPECT_EQ(ToComponent(nullptr), nullptr);
    EXPECT_EQ(GameObjectFromInstanceID(scene.enemy->GetInstanceID()), scene.enemy);
    EXPECT_EQ(GameObjectFromInstanceID(scene.asset->GetInstanceID()), nullptr);
    EXPECT_EQ(GameObjectFromInstanceID(0), nullptr);
}

// DestroyObjectAfterDelay takes no manager argument and looks it up, so the fixture has to fill
// the manager's slot before each test.
class TimedDestructionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = CreateObject<DelayedCallManager>();
        GetManagerTable().managers[kDelayedCallManagerSlot] = m_Manager;
    }
    void TearDown() override { DestroyObject(m_Manager); }

    FakeGameClock m_Clock;
    DelayedCallManager* m_Manager = nullptr;
};

// Both requests fall due at 2.0. The update pass at 1.99 is too early, and the end-of-frame pass
// at 2.0 is of the wrong kind, so the object survives both and goes in the fixed pass.
TEST_F(TimedDestructionTest, TheObjectGoesAtTheFirstFixedOrUpdatePassAfterTheDelay)
{
    GameObject* doomed = CloneTestHierarchy::NewGameObject("Doomed", nullptr);
    const InstanceID id = doomed->GetInstanceID();
    DestroyObjectAfterDelay(doomed, 2.0f);
    // A second request for the same object is allowed. It holds an instance ID to look up, so it
    // does no harm once the first has destroyed the object.
    DestroyObjectAfterDelay(doomed, 2.0f);
    m_Clock.SetTime(1.99);
    m_Manager->Update(kDelayedCallUpdatePass);
    EXPECT_NE(FindObjectByInstanceID(id), nullptr);
    m_Clock.SetTime(2.0);
    m_Manager->Update(kDelayedCallEndOfFramePass);
    EXPECT_NE(FindObjectByInstanceID(id), nullptr);
    m_Manager->Update(kDelayedCallFixedPass);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    // The second request finds nothing and is dropped.
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

// The count of 1 afterwards is the transform. Had the probe stayed listed, the game object would
// keep a pointer to a destroyed component, which the scene's destructor would then meet.
TEST_F(TimedDestructionTest, AComponentLeavesItsGameObjectBeforeItGoes)
{
    CloneTestHierarchy scene;
    const InstanceID id = scene.rootProbe->GetInstanceID();
    // A delay of zero still waits for a pass; the call itself destroys nothing.
    DestroyObjectAfterDelay(scene.rootProbe, 0.0f);
    m_Manager->Update(kDelayedCallUpdatePass);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    EXPECT_EQ(scene.enemy->GetComponentCount(), 1);
    EXPECT_EQ(scene.enemy->GetComponent<CloneProbe>(), nullptr);
}

// Uses plain TEST, not the fixture, because the fixture would install a manager.
TEST(TimedDestruction, WithoutAManagerTheRequestIsRefused)
{
    LogCapture log;
    DestroyObjectAfterDelay(nullptr, 1.0f);
    EXPECT_TRUE(log.Contains("no delayed call manager is loaded"));
}
// Two recorders sit on one game object and each logs a line per load step. Grouping the log in
// pairs shows whether a step finished for both before the next one began.
TEST(CloneObject, EachLoadStepRunsOverEveryCloneBeforeTheNextStep)
{
    GameObject* source = MakeGameObjectWithTransform("Pair");
    for (const char* label : {"a", "b"})
    {
        LoadStepRecorder* recorder = CreateObject<LoadStepRecorder>();
        recorder->m_Label = label;
        source->AttachComponent(*recorder);
    }
    // The recorders share one static log, so whatever was logged before cloning has to go.
    LoadStepRecorder::Steps().clear();
    Object* clone = CloneObjectForScript(source);
    ASSERT_NE(clone, nullptr);
    // Clones run in the clone map's order; each step reaches both before the
    // next step starts.
    std::vector<std::string> steps = LoadStepRecorder::Steps();
    // Two recorders times three steps. The fatal check also guards the sorting below, which takes
    // two entries at a time and would run past the end of an odd-sized list.
    ASSERT_EQ(steps.size(), 6u);
    // Sorting inside each pair hides which clone came first but not a step that ran early: "a
    // check", "a post" in the first pair would still fail the comparison.
    for (size_t pass = 0; pass < steps.size(); pass += 2)
        std::sort(steps.begin() + static_cast<long>(pass), steps.begin() + static_cast<long>(pass) + 2);
    EXPECT_EQ(steps, (std::vector<std::string>{"a check", "b check", "a post", "b post", "a after 4", "b after 4"}));
    DestroyObject(clone);
    DestroyObject(source);
}

} // namespace
