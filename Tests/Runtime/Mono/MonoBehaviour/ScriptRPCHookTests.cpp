#include "Runtime/Mono/MonoScript.h"
#include "Tests/Runtime/Mono/MonoBehaviour/ScriptLevel.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Binding a script tells the network layer, through its hook, about every
// instance method marked as callable from other peers
// (Scripts/RemoteCallScripts.cs); without a hook binding calls nothing.
namespace
{
std::vector<std::string> s_Seen;

void RecordRemoteCall(const char* name, MonoMethod* method)
{
    s_Seen.push_back(method != nullptr ? name : "(no method)");
}

TEST(MonoScript, RebuildHandsTheNetworkHookEveryMarkedMethod)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"MonoBehaviourTestScripts.dll"}));
            {
                ScriptLevel level;
                SetScriptRPCHook(&RecordRemoteCall);
                MonoScript& script = level.Script("RemoteCalls");
                // In name order, the base's method included; neither the
                // unmarked nor the static one.
                EXPECT_EQ(s_Seen, (std::vector<std::string>{"FromBase", "Greet", "Shout"}));

                SetScriptRPCHook(nullptr);
                s_Seen.clear();
                const MonoManager* manager = GetMonoManager();
                EXPECT_TRUE(script.Rebuild(script.FindStoredClass(manager), manager));
                EXPECT_TRUE(s_Seen.empty());
            }
            StopScriptTestRuntime();
        });
}
} // namespace
