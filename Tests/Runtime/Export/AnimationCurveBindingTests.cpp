/*
 * Runs two script suites on animation curves, each in a child process with a script scene of its
 * own, so that neither sees objects left by the other.
 */
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

// Curves as scripts use them (Scripts/AnimationCurveBindingTests.cs).
namespace
{
TEST(AnimationCurveBindings, SuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            // A fatal assertion returns from this lambda, so no suite starts without a runtime.
            ASSERT_TRUE(scene.IsRunning());
            ExpectScriptSuitePasses("KorvaEngine.Tests.AnimationCurveBindings");
        });
}

TEST(AnimationCurveBindings, ManyCurvesKeepTheirKeysWhileOthersAreFreed)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ExpectScriptSuitePasses("KorvaEngine.Tests.ManyAnimationCurves");
        });
}
} // namespace
