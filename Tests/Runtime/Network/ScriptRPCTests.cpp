// What stops a script call before any script runs, without the scripting
// runtime: a component that is no script, and a script component whose
// class did not load. Scripts that run calls are tested through the script
// bindings (Tests/Runtime/Export/Scripts/NetworkScriptCallTests.cs).
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/ScriptRPC.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(ScriptRPC, AComponentThatCannotTakeACallSaysWhyAndStopsTheCall)
{
    const ObjectPtr<GameObject> gameObject(MakeGameObjectWithTransform("Cube"));
    auto* unloaded = CreateObject<MonoBehaviour>();
    gameObject->AttachComponent(*unloaded);

    const struct
    {
        const char* what;
        Component* component;
        const char* error;
    } rows[] = {
        {"not a script", gameObject->GetComponent<Transform>(),
         "RPC call failed because the observed object is not a script."},
        {"a script whose class did not load", unloaded,
         "RPC call failed because the script couldn't be loaded. The function was 'Hit'."},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        LogCapture log;
        MonoMethod* method = reinterpret_cast<MonoMethod*>(1);
        EXPECT_EQ(FindRPCMethod(*row.component, "Hit", method), RPCMethodSearch::kFailed);
        EXPECT_EQ(method, nullptr);
        EXPECT_TRUE(log.Contains(row.error)) << log.GetText();
    }

    // A script that cannot say whether it has the method stops the call
    // before anything is written; it is not reported as missing.
    LogCapture log;
    BitBuffer stream;
    EXPECT_FALSE(PrepareScriptRPC(*gameObject, "Hit", nullptr, stream));
    EXPECT_EQ(stream.GetBitsUsed(), 0);
    EXPECT_TRUE(log.Contains("The function was 'Hit'.")) << log.GetText();
    EXPECT_FALSE(log.Contains("does not exist")) << log.GetText();
}
} // namespace
