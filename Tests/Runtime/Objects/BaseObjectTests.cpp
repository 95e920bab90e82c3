/*
 * Follows engine objects from creation by class ID to destruction, checking how instance IDs are
 * handed out, how flags change and how the handle to a script wrapper is kept. The tests get
 * objects from CreateObjectOfClass and give them back through DestroyObject, delete or a
 * unique_ptr. The ID counter and the table of registered objects belong to the whole process.
 * Runtime IDs are therefore compared with a neighbour's, and an object left alive by one test
 * would upset the exact counts in the last one.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Objects/BaseObject.h"
#include "Tests/Support/FakeManagedWrapperHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Ids are process-wide; each test checks ids relative to the last one handed out.
InstanceID NextRuntimeIDAfter(InstanceID id)
{
    // Runtime IDs are negative and even, so the next one lies two lower: after -10 comes -12.
    return id - 2;
}

TEST(InstanceIDs, RuntimeObjectsCountDownByTwoInCreationOrder)
{
    Object* first = CreateObjectOfClass(EditorExtension::kClassID);
    Object* second = CreateObjectOfClass(EditorExtension::kClassID);
    Object* third = CreateObjectOfClass(EditorExtension::kClassID);
    ASSERT_NE(first, nullptr);
    EXPECT_LT(first->GetInstanceID(), 0);
    EXPECT_EQ(first->GetInstanceID() % 2, 0);
    // Holds only while nothing else takes a runtime ID between the three creations.
    EXPECT_EQ(second->GetInstanceID(), NextRuntimeIDAfter(first->GetInstanceID()));
    EXPECT_EQ(third->GetInstanceID(), NextRuntimeIDAfter(second->GetInstanceID()));
    // A registered object keeps only the second changed marker.
    EXPECT_EQ(first->GetFlags(), 2u);
    DestroyObject(first);
    DestroyObject(second);
    DestroyObject(third);
}

// The objects made before and after bracket the failing calls. Had one of those taken a runtime
// ID, the second object would lie at least four below the first instead of two.
TEST(InstanceIDs, AbstractOrUnknownClassesYieldNullWithoutUsingAnID)
{
    Object* before = CreateObjectOfClass(EditorExtension::kClassID);
    EXPECT_EQ(CreateObjectOfClass(NamedObject::kClassID), nullptr); // abstract
    EXPECT_EQ(CreateObjectOfClass(Object::kClassID), nullptr);      // abstract, no factory
    EXPECT_EQ(CreateObjectOfClass(10), nullptr);                    // not assigned to any class
    EXPECT_EQ(CreateObjectOfClass(10, 5000), nullptr);              // preset dropped with it
    Object* after = CreateObjectOfClass(EditorExtension::kClassID);
    EXPECT_EQ(after->GetInstanceID(), NextRuntimeIDAfter(before->GetInstanceID()));
    DestroyObject(before);
    DestroyObject(after);
}

TEST(InstanceIDs, FileObjectsTakeExactlyThePresetID)
{
    Object* stored = CreateObjectOfClass(EditorExtension::kClassID, 1234);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetInstanceID(), 1234);
    EXPECT_EQ(FindObjectByInstanceID(1234), stored);

    // The object carries its ID although the lookup table does not know it, so the lookup gives
    // null while the object is still alive.
    Object* unregistered = CreateObjectOfClass(EditorExtension::kClassID, 1236, kCreateObjectUnregistered);
    EXPECT_EQ(unregistered->GetInstanceID(), 1236);
    EXPECT_EQ(FindObjectByInstanceID(1236), nullptr);
    delete unregistered;

    DestroyObject(stored);
    EXPECT_EQ(FindObjectByInstanceID(1234), nullptr);
}

TEST(Object, FlagsAndHideFlags)
{
    std::unique_ptr<Object> object(CreateObjectOfClass(EditorExtension::kClassID));
    // Bits outside the hide flags are dropped: of 0xF3 only the low two bits remain, which gives
    // 3.
    object->SetHideFlags(0xF3);
    EXPECT_EQ(object->GetHideFlags(), 3u);
    object->SetDirty();
    // SetDirty raises both changed markers, 1 and 2, whereas a newly registered object has only 2.
    EXPECT_EQ(object->GetFlags() & 3u, 3u);
    object->ClearHideFlags();
    EXPECT_EQ(object->GetHideFlags(), 0u);
    object->SetPersistent(true);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetClassName(), "EditorExtension");
}

class RenamableObject : public NamedObject
{
    KORVA_CLASS(RenamableObject, NamedObject, 1030)
};
KORVA_IMPLEMENT_CLASS(RenamableObject);

TEST(NamedObject, SettingTheSameNameDoesNotMarkChanged)
{
    std::unique_ptr<Object> object(CreateObjectOfClass(RenamableObject::kClassID));
    object->SetName("Sky");
    EXPECT_EQ(object->GetName(), "Sky");
    // Marker 1 has to be down before the name is repeated, or the check could not tell an old
    // change from a new one.
    object->ClearDirtyAfterRead();
    object->SetName("Sky");
    EXPECT_EQ(object->GetFlags() & 1u, 0u);
    object->SetName("Sea");
    EXPECT_EQ(object->GetFlags() & 1u, 1u);
}

TEST(ManagedWrapper, DestroyingAnObjectClearsItsWrapperAndFreesTheHandle)
{
    FakeManagedWrapperHost host;
    Object* object = CreateObjectOfClass(EditorExtension::kClassID);
    ManagedObject* wrapper = host.NewWrapper(object->GetInstanceID(), object);
    object->SetScriptObject(wrapper);
    EXPECT_EQ(object->GetScriptObject(), wrapper);
    EXPECT_EQ(host.GetLiveHandleCount(), 1u);

    // Read before the destruction, since the object's memory may not be touched afterwards.
    const InstanceID id = object->GetInstanceID();
    DestroyObject(object);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    // The wrapper outlives the object, so its cached pointer must be null or scripts would reach
    // freed memory.
    EXPECT_EQ(host.GetWrapper(wrapper)->cachedObject, nullptr);
    EXPECT_EQ(host.GetLiveHandleCount(), 0u);
}

TEST(ManagedWrapper, WeakThenStrongSurvivesOnlyIfNotCollected)
{
    FakeManagedWrapperHost host;
    std::unique_ptr<Object> kept(CreateObjectOfClass(EditorExtension::kClassID));
    std::unique_ptr<Object> lost(CreateObjectOfClass(EditorExtension::kClassID));
    ManagedObject* keptWrapper = host.NewWrapper(kept->GetInstanceID(), kept.get());
    ManagedObject* lostWrapper = host.NewWrapper(lost->GetInstanceID(), lost.get());
    kept->SetScriptObject(keptWrapper);
    lost->SetScriptObject(lostWrapper);

    kept->MakeScriptObjectWeak();
    lost->MakeScriptObjectWeak();
    // A weak handle still exists and can be queried, but the object no longer gives out its
    // wrapper, and the wrapper no longer points back.
    EXPECT_EQ(kept->GetScriptObject(), nullptr);
    EXPECT_TRUE(host.IsHandleWeak(kept->GetScriptHandle()));
    EXPECT_EQ(host.GetWrapper(keptWrapper)->cachedObject, nullptr);

    // Only the second wrapper is collected, so the same call to make the handle strong succeeds
    // for one object and fails for the other.
    host.Collect(lostWrapper);
    EXPECT_TRUE(kept->MakeScriptObjectStrong());
    EXPECT_EQ(kept->GetScriptObject(), keptWrapper);
    EXPECT_FALSE(host.IsHandleWeak(kept->GetScriptHandle()));
    EXPECT_FALSE(lost->MakeScriptObjectStrong());
    // The failed attempt also frees the dead handle and resets it to 0, which leaves the first
    // object's handle as the one still live.
    EXPECT_EQ(lost->GetScriptHandle(), 0u);
    EXPECT_EQ(host.GetLiveHandleCount(), 1u);

    kept->SetScriptObject(nullptr);
    EXPECT_EQ(host.GetLiveHandleCount(), 0u);
}

TEST(Object, FindAllDerivedObjectsSeesOnlyLiveObjectsOfTheClass)
{
    std::unique_ptr<Object> plain(CreateObjectOfClass(EditorExtension::kClassID));
    std::unique_ptr<Object> named(CreateObjectOfClass(RenamableObject::kClassID));
    std::vector<InstanceID> ids;
    // The query names an abstract class and finds the instance of its concrete subclass.
    EXPECT_EQ(Object::FindAllDerivedObjects(NamedObject::kClassID, &ids), 1u);
    EXPECT_EQ(ids, std::vector<InstanceID>{named->GetInstanceID()});
    // With no list to fill, the call only counts. Both objects derive from EditorExtension, hence
    // 2.
    EXPECT_EQ(Object::FindAllDerivedObjects(EditorExtension::kClassID, nullptr), 2u);
}
} // namespace
