#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Export/GUIUtilityBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/Gui/GUIHintList.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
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

int StyleRecordCount()
{
    return static_cast<int>(GetGUIStyleRecordCount());
}

// Whether the dispatcher holds what a GUI pass starts with: white colours and
// an enabled GUI.
ScriptingBool IsEngineGUIStateReset()
{
    const GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
    const ColorRGBA white{1, 1, 1, 1};
    return ToScriptingBool(dispatcher.GetTint() == white && dispatcher.GetBackgroundColor() == white &&
                           dispatcher.GetContentColor() == white && dispatcher.IsEnabled());
}

TEST(GUIBindings, SuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            // Repaint passes draw.
            ScopedRecordingDevice device;
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.GUIBindings::NewHintList", ToBindingFunction(&NewHintList)},
                {"KorvaEngine.Tests.GUIBindings::SetCaretBlinkTime", ToBindingFunction(&SetCaretBlinkTime)},
                {"KorvaEngine.Tests.GUIBindings::IsEngineGUIStateReset", ToBindingFunction(&IsEngineGUIStateReset)},
                {"KorvaEngine.Tests.GUIBindings::StyleRecordCount", ToBindingFunction(&StyleRecordCount)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.GUIBindings");
            s_HintLists.clear();
            // What the GUI keeps for the whole run: the clip texture and
            // materials, and the built-in styles' backgrounds.
            GUIClip::Release();
            ReleaseGUIMaterials();
            std::vector<Object*> textures;
            Object::FindAllDerivedObjectPointers(Texture2D::kClassID, &textures);
            for (Object* texture : textures)
                DestroyObject(texture);
        });
}
} // namespace
