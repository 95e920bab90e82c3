/*
 * Sets up a recording graphics device for script suites and registers the native functions through
 * which they read it. Those functions are free functions with no object to work on, so they reach
 * the device through s_Device, which is valid only while a RecordingGraphicsScene lives.
 */
#include "Tests/Runtime/Export/RecordingGraphicsScene.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <deque>
#include <string>
#include <vector>

namespace
{
constexpr int kDeviceLights = 8;

RecordingGfxDevice* s_Device = nullptr;

MonoString* TakeDeviceCalls()
{
    std::string text;
    for (const std::string& call : s_Device->GetCalls())
        text += (text.empty() ? "" : "\n") + call;
    // Cleared once copied, so the next call returns just what was recorded in between.
    s_Device->ClearCalls();
    return ToScriptingString(text);
}

Matrix4x4f GetDeviceProjection()
{
    return s_Device->GetProjectionMatrix();
}

void SetDeviceInvertsProjection(ScriptingBool invert)
{
    s_Device->SetInvertProjectionMatrix(invert != 0);
    // Drops whatever the change recorded, along with older calls not yet taken, so a suite should
    // take those first.
    s_Device->ClearCalls();
}
} // namespace

RecordingGraphicsScene::RecordingGraphicsScene(std::span<const char* const> suiteClasses)
    : m_Managers{{RenderManager::kClassID, kRenderManagerSlot}, {RenderSettings::kClassID, kRenderSettingsSlot}}
{
    s_Device = &*m_Device;
    m_SavedMaxLights = GetGraphicsCaps().maxLights;
    GetGraphicsCaps().maxLights = kDeviceLights;
    // The names stay where they are for as long as the process runs.
    static std::deque<std::string> names;
    std::vector<ScriptTestFunction> functions;
    const auto add = [&](const char* suite, const char* member, const void* function)
    {
        // A deque's push_back leaves its elements in place, so the c_str() pointers handed out
        // earlier stay valid; a growing vector could move its strings.
        names.push_back(std::string("KorvaEngine.Tests.") + suite + "::" + member);
        functions.push_back({names.back().c_str(), function});
    };
    for (const char* suite : suiteClasses)
    {
        add(suite, "TakeDeviceCalls", ToBindingFunction(&TakeDeviceCalls));
        add(suite, "GetDeviceProjection", ToBindingFunction(&GetDeviceProjection));
        add(suite, "SetDeviceInvertsProjection", ToBindingFunction(&SetDeviceInvertsProjection));
    }
    AddScriptTestFunctions(functions);
}

RecordingGraphicsScene::~RecordingGraphicsScene()
{
    // The caps outlive this object, so the saved limit is put back.
    GetGraphicsCaps().maxLights = m_SavedMaxLights;
    s_Device = nullptr;
}
