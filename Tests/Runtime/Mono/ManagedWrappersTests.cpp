/*
 * Checks the link between an engine object and the managed wrapper that stands for it in scripts.
 * A wrapper carries the object's instance id and native pointer, while the object holds a handle
 * to its wrapper, and the tests follow that pair through creation, destruction, an assembly reload
 * and garbage collection. Destroying the object clears the pointer but leaves the id, which is why
 * such a wrapper compares equal to null. The remaining tests map managed classes to engine class
 * ids and read boxed booleans.
 */
#include "Runtime/Mono/ManagedWrappers.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace MonoAPI;

// Gives "Namespace.Class"; a class outside a namespace would come out with a leading dot. The
// object must not be null.
std::string ManagedClassName(MonoObject* object)
{
    MonoClass* klass = mono_object_get_class(object);
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
}

// Texture2D stands for an engine class with a managed class.
TEST(ManagedWrappers, OneObjectHasOneWrapperThatNamesIt)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            Object* texture = CreateObjectOfClass(ClassIDs::kTexture2D);
            MonoObject* wrapper = GetOrCreateManagedWrapper(texture);
            ASSERT_NE(wrapper, nullptr);
            // Asking again returns the same object, by pointer and by instance id alike, so
            // scripts can compare references.
            EXPECT_EQ(GetOrCreateManagedWrapper(texture), wrapper);
            EXPECT_EQ(GetOrCreateManagedWrapperByID(texture->GetInstanceID()), wrapper);
            EXPECT_EQ(mono_object_get_class(wrapper), runtime.GetManager().GetClassForClassID(ClassIDs::kTexture2D));
            EXPECT_EQ(GetInstanceIDFromManagedWrapper(wrapper), texture->GetInstanceID());
            EXPECT_EQ(GetNativeFromManagedWrapper(wrapper), texture);
            EXPECT_EQ(ResolveManagedWrapper(wrapper), texture);
            EXPECT_NE(texture->GetScriptHandle(), 0u);

            // The managed side reads the same instance id through its field.
            MonoMethod* getInstanceID =
                mono_class_get_method_from_name(runtime.GetManager().GetCommonClasses().object, "GetInstanceID", 0);
            MonoObject* exception = nullptr;
            // GetInstanceID is an instance method without parameters, so the wrapper is passed as
            // its "this" and the argument list is null.
            MonoObject* id = mono_runtime_invoke(getInstanceID, wrapper, nullptr, &exception);
            // After an exception there is no result to unbox, so the test must stop here.
            ASSERT_EQ(exception, nullptr);
            // The invoke returns the Int32 boxed; unboxing gives a pointer to the value inside
            // that object.
            EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(id)), texture->GetInstanceID());

            // A class without a managed class of its own or of a nearer base
            // gets a plain KorvaEngine.Object.
            EXPECT_EQ(ManagedClassName(GetOrCreateManagedWrapper(&runtime.GetManager())), "KorvaEngine.Object");
            // Both a null object and instance id 0 stand for "no object" and answer null without
            // creating a wrapper.
            EXPECT_EQ(GetOrCreateManagedWrapper(nullptr), nullptr);
            EXPECT_EQ(GetOrCreateManagedWrapperByID(0), nullptr);
            DestroyObject(texture);
        });
}

// The wrapper outlives its object: it keeps the id, loses the pointer, and
// counts as null from then on, also through collections.
TEST(ManagedWrappers, WrapperOfADestroyedObjectComparesEqualToNull)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            Object* texture = CreateObjectOfClass(ClassIDs::kTexture2D);
            // Stays alive throughout, to show that a wrapper whose object is gone equals null but
            // not the wrapper of a living object.
            Object* other = CreateObjectOfClass(ClassIDs::kTexture2D);
            // Copied now because the object cannot be asked for its id once it has been destroyed.
            const InstanceID id = texture->GetInstanceID();
            MonoObject* wrapper = GetOrCreateManagedWrapper(texture);
            MonoObject* otherWrapper = GetOrCreateManagedWrapper(other);
            // The test's own hold on the wrapper once the object lets go.
            const uint32_t handle = mono_gchandle_new(wrapper, 1);

            // The same comparisons are made while the object lives, so the change after
            // DestroyObject can be put down to the destruction.
            EXPECT_FALSE(CompareManagedObjects(wrapper, nullptr));
            EXPECT_FALSE(CompareManagedObjects(wrapper, otherWrapper));
            EXPECT_TRUE(CompareManagedObjects(wrapper, wrapper));
            EXPECT_TRUE(CompareManagedObjects(nullptr, nullptr));

            DestroyObject(texture);
            mono_gc_collect(mono_gc_max_generation());
            EXPECT_EQ(GetInstanceIDFromManagedWrapper(wrapper), id);
            EXPECT_EQ(GetNativeFromManagedWrapper(wrapper), nullptr);
            EXPECT_EQ(ResolveManagedWrapper(wrapper), nullptr);
            // Null is tried on both sides, since a script may write the comparison either way
            // round.
            EXPECT_TRUE(CompareManagedObjects(wrapper, nullptr));
            EXPECT_TRUE(CompareManagedObjects(nullptr, wrapper));
            EXPECT_FALSE(CompareManagedObjects(wrapper, otherWrapper));
            // Released after the last use of wrapper; from here on nothing in the test keeps it
            // alive.
            mono_gchandle_free(handle);
            DestroyObject(other);
        });
}

// A reload unbinds every wrapper; the object then gets a fresh one bound to
// it, while the old one keeps only the id.
TEST(ManagedWrappers, ReloadUnbindsWrappersAndObjectsGetNewOnes)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            Object* texture = CreateObjectOfClass(ClassIDs::kTexture2D);
            MonoObject* before = GetOrCreateManagedWrapper(texture);
            const uint32_t handle = mono_gchandle_new(before, 1);
            // The remaining checks look classes up in the reloaded assemblies, so a failed reload
            // has to end the test.
            ASSERT_EQ(runtime.GetManager().ReloadAllAssemblies(), kAssembliesLoaded);
            // Looked at before asking for a wrapper again, because that request would bind a new
            // one and hide a stale pointer or handle.
            EXPECT_EQ(texture->GetScriptObject(), nullptr);
            EXPECT_EQ(texture->GetScriptHandle(), 0u);

            MonoObject* after = GetOrCreateManagedWrapper(texture);
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(GetNativeFromManagedWrapper(after), texture);
            // The class is fetched again after the reload, so the new wrapper is compared with the
            // class now registered for the id.
            EXPECT_EQ(mono_object_get_class(after), runtime.GetManager().GetClassForClassID(ClassIDs::kTexture2D));
            mono_gchandle_free(handle);
            DestroyObject(texture);
        });
}

// The pinned handle is the only thing keeping a wrapper alive: collections
// while no script holds it leave it in place and intact.
TEST(ManagedWrappers, BoundWrapperSurvivesCollections)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            Object* texture = CreateObjectOfClass(ClassIDs::kTexture2D);
            // The returned pointer is dropped on purpose, so the test itself does not hold on to
            // the wrapper.
            GetOrCreateManagedWrapper(texture);
            // A weak handle does not keep its target alive and yields null once the target is
            // collected, so it can watch the wrapper without affecting the result.
            const uint32_t weak =
                mono_gchandle_new_weakref(reinterpret_cast<MonoObject*>(texture->GetScriptObject()), 0);
            for (int pass = 0; pass < 3; ++pass)
                mono_gc_collect(mono_gc_max_generation());
            MonoObject* wrapper = mono_gchandle_get_target(weak);
            ASSERT_NE(wrapper, nullptr);
            // An unchanged address shows that the wrapper was not moved either, which matters
            // because the object hands it out as a raw pointer.
            EXPECT_EQ(wrapper, reinterpret_cast<MonoObject*>(texture->GetScriptObject()));
            EXPECT_EQ(GetNativeFromManagedWrapper(wrapper), texture);
            mono_gchandle_free(weak);
            DestroyObject(texture);
        });
}

TEST(ManagedWrappers, ManagedClassesMapToEngineClasses)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            MonoManager& manager = runtime.GetManager();
            struct Case
            {
                MonoClass* klass;
                ClassID expected;
            };
            // A class without an engine counterpart takes the id of its nearest base that has one:
            // TestTexture gets the same 27 as Texture. CallTarget and the string class have no
            // such base and end at kNoClassID.
            const Case cases[] = {
                {runtime.GetScriptClass("TestTexture"), 27}, // a script class below KorvaEngine.Texture
                {manager.FindClass("Texture", "KorvaEngine"), 27},
                {manager.GetCommonClasses().object, Object::kClassID},
                {manager.GetCommonClasses().vector3, kNoClassID}, // no engine class of that name, no base
                {manager.GetCommonClasses().string, kNoClassID},
                {runtime.GetScriptClass("CallTarget"), kNoClassID},
            };
            for (const Case& c : cases)
                EXPECT_EQ(QueryClassIDForManagedClass(c.klass), c.expected) << mono_class_get_name(c.klass);

            MonoClass* testTexture = runtime.GetScriptClass("TestTexture");
            // Goes from the class to its type and on to the System.Type object a script would
            // pass, so the next check covers the whole way back.
            MonoObject* type = mono_type_get_object(mono_domain_get(), mono_class_get_type(testTexture));
            EXPECT_EQ(GetClassFromSystemType(type), testTexture);
            EXPECT_EQ(GetClassFromSystemType(nullptr), nullptr);
        });
}

TEST(ManagedWrappers, OnlyABoxedTrueIsTrue)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            MonoClass* booleanClass = mono_class_from_name(mono_get_corlib(), "System", "Boolean");
            // A managed Boolean is one byte wide, and boxing copies just that much from the
            // address it is given.
            uint8_t yes = 1;
            uint8_t no = 0;
            // Boxed as Int32, a 1 has the same first byte as a true on a little-endian machine, so
            // looking at the value alone would accept it; the class has to be checked too.
            int32_t one = 1;
            EXPECT_TRUE(IsManagedTrue(mono_value_box(mono_domain_get(), booleanClass, &yes)));
            EXPECT_FALSE(IsManagedTrue(mono_value_box(mono_domain_get(), booleanClass, &no)));
            EXPECT_FALSE(
                IsManagedTrue(mono_value_box(mono_domain_get(), runtime.GetManager().GetCommonClasses().int32, &one)));
            EXPECT_FALSE(IsManagedTrue(nullptr));
        });
}
} // namespace
