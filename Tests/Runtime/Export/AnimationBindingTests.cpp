#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

// Clips, events, animation components and states as scripts use them
// (Scripts/AnimationBindingTests.cs).
namespace
{
TEST(AnimationBindings, SuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ExpectScriptSuitePasses("KorvaEngine.Tests.AnimationBindings");
        });
}
} // namespace
