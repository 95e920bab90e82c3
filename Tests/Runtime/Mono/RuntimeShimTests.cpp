/*
 * Exercises the runtime shim's allocation functions against a loaded Mono: a block from
 * GC_malloc_uncollectable has to act as a root for the objects stored in it, and text from
 * g_strdup has to pair with g_free. Each test runs its body in a child process and brings the
 * runtime up there itself. The first needs a manager and the engine assembly because it creates
 * script objects, while the second only binds the functions.
 */
#include "PlatformDependent/RuntimeLibraries/LoadMono.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Player/PlayerStartup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace MonoAPI;

// The shim's scanned memory: what it holds stays alive through collections,
// and a freed block comes back cleared.
TEST(RuntimeShim, UncollectableMemoryKeepsObjectsAliveAndIsClearedWhenFreed)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(LoadMonoFromTestDataFolder());
            MonoManager* manager = CreateObject<MonoManager>();
            GetManagerTable().managers[kMonoManagerSlot] = manager;
            manager->AfterLoad(kAfterLoadFromFile);
            ASSERT_NE(manager->GetAssemblyImage(0), nullptr);

            constexpr size_t kCount = 16;
            MonoObject** kept = static_cast<MonoObject**>(GC_malloc_uncollectable(kCount * sizeof(MonoObject*)));
            ASSERT_NE(kept, nullptr);
            // A weak handle does not keep its target alive, so a target that survives the
            // collections was held by the block alone.
            uint32_t weakHandles[kCount];
            for (size_t i = 0; i < kCount; ++i)
            {
                kept[i] = manager->NewObject("WaitForEndOfFrame", "KorvaEngine");
                weakHandles[i] = mono_gchandle_new_weakref(kept[i], 0);
            }
            for (int pass = 0; pass < 3; ++pass)
                mono_gc_collect(mono_gc_max_generation());
            for (size_t i = 0; i < kCount; ++i)
                EXPECT_NE(mono_gchandle_get_target(weakHandles[i]), nullptr) << i;

            GC_free(kept);
            // Asking for the same size lets the allocator hand back the block just freed, where
            // leftover pointers would show up as non-null entries.
            MonoObject** reused = static_cast<MonoObject**>(GC_malloc_uncollectable(kCount * sizeof(MonoObject*)));
            ASSERT_NE(reused, nullptr);
            for (size_t i = 0; i < kCount; ++i)
                EXPECT_EQ(reused[i], nullptr) << i;
            GC_free(reused);
            for (uint32_t handle : weakHandles)
                mono_gchandle_free(handle);

            StopScriptingRuntime();
            UnloadMono();
            DestroyObject(manager);
        });
}

TEST(RuntimeShim, TextCopiesUseTheRuntimeAllocator)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(BindMonoFromTestDataFolder());
            char* copy = g_strdup("Data/lib");
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy, "Data/lib");
            g_free(copy);
            // Null in gives null out, and freeing null does nothing, so callers need no check of
            // their own.
            EXPECT_EQ(g_strdup(nullptr), nullptr);
            g_free(nullptr);
        });
}
} // namespace
