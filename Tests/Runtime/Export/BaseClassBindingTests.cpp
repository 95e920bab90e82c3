#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

// The BaseClass bindings as scripts use them, each suite in a running game
// of its own (Tests/Runtime/Export/Scripts).
namespace
{
class BaseClassBindings : public testing::TestWithParam<const char*>
{
};

TEST_P(BaseClassBindings, SuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ExpectScriptSuitePasses(GetParam());
        });
}

INSTANTIATE_TEST_SUITE_P(Scripts, BaseClassBindings,
                         testing::Values("KorvaEngine.Tests.ObjectBindings", "KorvaEngine.Tests.PlayerServiceBindings",
                                         "KorvaEngine.Tests.SceneScript", "KorvaEngine.Tests.ResourceBindings"));
} // namespace
