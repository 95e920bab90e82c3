#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/Gui/GUIHintList.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The GUI, GUI utility, gizmo and event bindings as the managed GUI reaches
// them (Tests/Runtime/Export/Scripts/GUIBindingTests.cs).
namespace
{
std::vector<std::unique_ptr<GUIHintList>> s_HintLists;

void* NewHintList()
{
    s_HintLists.push_back(std::make_unique<GUIHintList>());
    return s_HintLists.back().get();
}

void SetCaretBlinkTime(int milliseconds)
{
    GetGUIEventDispatcher().SetCaretBlinkTime(milliseconds);
}

TEST(GUIBindings, SuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.GUIBindings::NewHintList", ToBindingFunction(&NewHintList)},
                {"KorvaEngine.Tests.GUIBindings::SetCaretBlinkTime", ToBindingFunction(&SetCaretBlinkTime)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.GUIBindings");
            s_HintLists.clear();
        });
}
} // namespace
