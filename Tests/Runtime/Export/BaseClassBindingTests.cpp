/*
 * Runs the script suites for objects, player services, math, text assets, preferences and system
 * information in child processes, each with a script scene. Native helpers give the scripts a text
 * asset made from bytes, a switch between preference stores and control of the device's
 * capabilities; they are registered once the scene runs and before a suite starts. Suites that
 * need no further set-up share one parameterised test.
 */
#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Tests/Runtime/Export/RecordingGraphicsScene.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// The BaseClass, Math and TextAsset bindings as scripts use them, each suite
// in a running game of its own (Tests/Runtime/Export/Scripts).
namespace
{
MonoObject* MakeTextAsset(MonoArray* content)
{
    TextAsset& asset = *CreateObject<TextAsset>();
    // Pointer and length make the view, so a zero byte in the array does not end the text.
    asset.SetScript(std::string_view(GetManagedArrayData<char>(content), GetManagedArrayLength(content)));
    return GetOrCreateManagedWrapper(&asset);
}

// Points at a local string of the preferences test, which must set it before a script calls
// UseStoreOf with a name.
std::string* s_PreferencesFolder = nullptr;

// An empty name leaves the game without a store; another name selects that store in the test's
// folder, so one script can move between several.
void UseStoreOf(MonoString* company)
{
    const std::string name = ManagedStringToString(company);
    if (name.empty())
        ClearPlayerPrefsLocation();
    else
        SetPlayerPrefsLocation(name, "Bindings", *s_PreferencesFolder);
}

// The array must hold at least six one-byte flags in exactly this order, so a change here needs
// the same change in the script.
void SetDeviceCaps(MonoArray* flags, float videoMemoryMB)
{
    const uint8_t* on = GetManagedArrayData<uint8_t>(flags);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = on[0] != 0;
    caps.hasFragmentPrograms = on[1] != 0;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = on[2] != 0;
    caps.hasRenderToRectTexture = on[3] != 0;
    caps.hasRectTextures = on[4] != 0;
    caps.supportsRenderTextureFormat[kRTFormatARGB32] = on[5] != 0;
    caps.videoMemoryMB = videoMemoryMB;
}

// Preferences in a folder of the test's own; system information over a
// recording device whose capabilities the suite sets.
TEST(BaseClassBindings, PreferenceAndSystemInfoSuitesPass)
{
    RunInChildProcess(
        []
        {
            // Declared before the scene, so the folder is still there while the scene shuts down.
            TemporaryFolder preferences;
            std::string folder = preferences.GetPath();
            s_PreferencesFolder = &folder;
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            const char* const suites[] = {"SystemInfoBindings"};
            RecordingGraphicsScene graphics(suites);
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.PlayerPrefsBindings::UseStoreOf", ToBindingFunction(&UseStoreOf)},
                {"KorvaEngine.Tests.SystemInfoBindings::SetDeviceCaps", ToBindingFunction(&SetDeviceCaps)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.PlayerPrefsBindings");
            ExpectScriptSuitePasses("KorvaEngine.Tests.SystemInfoBindings");
        });
}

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
            // The function belongs to the text asset suite but is registered for each parameter,
            // which keeps one body for all of them.
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.TextAssetBindings::MakeTextAsset", ToBindingFunction(&MakeTextAsset)},
            };
            AddScriptTestFunctions(functions);
            // GetParam is static, so the lambda can call it without capturing the test.
            ExpectScriptSuitePasses(GetParam());
        });
}

INSTANTIATE_TEST_SUITE_P(Scripts, BaseClassBindings,
                         testing::Values("KorvaEngine.Tests.ObjectBindings", "KorvaEngine.Tests.PlayerServiceBindings",
                                         "KorvaEngine.Tests.SceneScript", "KorvaEngine.Tests.MathBindings",
                                         "KorvaEngine.Tests.TextAssetBindings"));
} // namespace
