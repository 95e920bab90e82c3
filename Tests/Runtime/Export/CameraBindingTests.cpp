/*
 * Runs the script suites for cameras, lights, immediate drawing, text, renderer components,
 * settings and the screen, each test in a child process. The native functions make objects for the
 * scripts or report engine state as a number or a line of text that a script can compare. Most
 * suites draw on a recording device; the settings suite has only a fake display, and the last one
 * renders on OpenGL. Once its suites are done, a test destroys leftover objects while the scene
 * still runs, those that refer to others before the ones they refer to.
 */
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"
#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Tests/Runtime/Export/RecordingGraphicsScene.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/Window/FakeDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// The bindings of cameras, lights, the level's and the game's settings, the
// screen and immediate drawing as scripts use them
// (Tests/Runtime/Export/Scripts).
namespace
{
// Gathers all pointers before the first object is destroyed, so the search does not run over a set
// that is changing. Objects of derived classes are taken too.
void DestroyObjectsOfClass(ClassID classID)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(classID, &objects);
    for (Object* object : objects)
        DestroyObject(object);
}

// Changes each light counted since the last call for it.
int TakeLightChanges(MonoObject* wrapper)
{
    // Static, so the counts last from one script call to the next; keyed by instance ID, since a
    // light's address could be used again after it is destroyed.
    static std::map<InstanceID, uint32_t> s_Counted;
    const Light* light = GetWrappedObjectChecked<Light>(wrapper);
    if (light == nullptr)
        return 0;
    // A light not seen before starts at 0, so its first call returns the whole count. With a count
    // of 3 and later 5, the calls return 3 and then 2.
    uint32_t& counted = s_Counted[light->GetInstanceID()];
    const int changes = static_cast<int>(light->GetChangeCount() - counted);
    counted = light->GetChangeCount();
    return changes;
}

// Reports the first vertex's colour as four byte values in stored order, such as "255 0 0 255", or
// an empty string if the chunk has no colour or no complete vertex.
MonoString* GetChunkColor()
{
    // Holds only on the recording device, so this function is registered only in a test that has
    // one.
    const auto& vbo = static_cast<const RecordingDynamicVBO&>(*GetGfxDevice().GetDynamicVBO());
    const std::vector<uint8_t> bytes = vbo.GetVertexBytes();
    // Position (three floats), then the colour.
    constexpr size_t kColorOffset = 3 * sizeof(float);
    // Without the colour channel, the bytes after the position would belong to something else.
    // With it, 12 bytes of position and 4 of colour are the least that can be read.
    if ((vbo.GetChannelMask() & kVertexMaskColor) == 0 || bytes.size() < kColorOffset + 4)
        return ToScriptingString("");
    std::string text;
    for (size_t i = 0; i < 4; ++i)
        text += (i == 0 ? "" : " ") + std::to_string(bytes[kColorOffset + i]);
    return ToScriptingString(text);
}

TEST(GraphicsBindings, CameraLightAndGLSuitesPassOnARecordingDevice)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            const char* const suites[] = {"CameraBindings", "LightBindings", "GLBindings"};
            RecordingGraphicsScene graphics(suites);
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.LightBindings::TakeLightChanges", ToBindingFunction(&TakeLightChanges)},
                {"KorvaEngine.Tests.GLBindings::GetChunkColor", ToBindingFunction(&GetChunkColor)},
            };
            AddScriptTestFunctions(functions);
            // The three suites share one scene, so objects left by one are still there for the
            // next; the clean-up comes once, after the last.
            ExpectScriptSuitePasses("KorvaEngine.Tests.CameraBindings");
            ExpectScriptSuitePasses("KorvaEngine.Tests.LightBindings");
            ExpectScriptSuitePasses("KorvaEngine.Tests.GLBindings");
            ReleaseGUIMaterials();
            DestroyObjectsOfClass(ClassIDs::kGameObject);
            DestroyObjectsOfClass(ClassIDs::kTexture);
        });
}

// The fonts of the text suite: the default one lives for the whole suite.
Font* s_DefaultFont = nullptr;
// Lets a script take the default font away and bring it back without destroying it.
bool s_DefaultFontShown = true;
// Installed as a function and not as a font, so that the answer can change while a suite runs.
Font* GetSuiteDefaultFont()
{
    return s_DefaultFontShown ? s_DefaultFont : nullptr;
}

void ShowDefaultFont(ScriptingBool shown)
{
    s_DefaultFontShown = shown != 0;
}

// Serves both the suite's default font and the fonts that scripts ask for through MakeFont.
// Without a material the font's reference stays unset, which is a case the scripts can ask for.
Font* MakeGridFont(const std::string& name, bool withMaterial)
{
    Font* font = CreateObject<Font>();
    font->SetName(name);
    font->SetGrid(16, 16);
    if (withMaterial)
    {
        Material* material = CreateObject<Material>();
        material->SetName(name == "Default" ? "Default Material" : name + " Material");
        // The font refers to its material by instance ID, so the test destroys the two classes
        // separately at the end.
        font->SetMaterial(material->GetInstanceID());
    }
    // Comes last, so that the grid and the material are in place when the font finishes loading.
    font->AfterLoad(kAfterLoadFromFile);
    return font;
}

MonoObject* MakeFont(MonoString* name, ScriptingBool withMaterial)
{
    return GetOrCreateManagedWrapper(MakeGridFont(ManagedStringToString(name), withMaterial != 0));
}

TEST(GraphicsBindings, TextAndGUIElementSuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            const char* const suites[] = {"TextBindings"};
            RecordingGraphicsScene graphics(suites);
            s_DefaultFont = MakeGridFont("Default", true);
            SetDefaultFontSource(&GetSuiteDefaultFont);
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.TextBindings::MakeFont", ToBindingFunction(&MakeFont)},
                {"KorvaEngine.Tests.TextBindings::ShowDefaultFont", ToBindingFunction(&ShowDefaultFont)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.TextBindings");
            // Must come before the fonts are destroyed, as the source would go on handing out
            // s_DefaultFont after its object is gone.
            SetDefaultFontSource(nullptr);
            // Game objects refer to fonts, fonts to materials, and materials to shaders and
            // textures, so each class goes before those it refers to.
            DestroyObjectsOfClass(ClassIDs::kGameObject);
            DestroyObjectsOfClass(ClassIDs::kFont);
            DestroyObjectsOfClass(ClassIDs::kMaterial);
            DestroyObjectsOfClass(ClassIDs::kShader);
            DestroyObjectsOfClass(ClassIDs::kTexture);
        });
}

MonoObject* MakeFlare(MonoString* name)
{
    Flare* flare = CreateObject<Flare>();
    flare->SetName(ManagedStringToString(name));
    return GetOrCreateManagedWrapper(flare);
}

// Joins the values with single spaces; %g drops trailing zeros, so 1.0 and 0.25 become "1 0.25".
// An empty list gives an empty string.
std::string FormatFloats(std::initializer_list<float> values)
{
    std::string text;
    for (float value : values)
    {
        char number[32];
        // %g prints at most six significant digits, so 32 bytes leave ample room for sign and
        // exponent.
        std::snprintf(number, sizeof(number), "%g", static_cast<double>(value));
        text += (text.empty() ? "" : " ") + std::string(number);
    }
    return text;
}

// Looks up the record by the handle that the lens flare or light keeps, and gives the flare's name
// and brightness, such as "Sun 0.5". The name is "none" if the record's flare cannot be resolved;
// without a matching record the answer is "unregistered".
MonoString* DescribeRegisteredFlare(MonoObject* owner)
{
    const Object* object = ResolveManagedWrapper(owner);
    // Zero means no handle. It stays so for an object that is neither a lens flare nor a light,
    // and the loop below then passes over the records.
    int32_t handle = 0;
    if (const LensFlare* lensFlare = ObjectCast<LensFlare>(object))
        handle = lensFlare->GetHandle();
    else if (const Light* light = ObjectCast<Light>(object))
        handle = light->GetFlareHandle();
    for (const FlareRecord& record : GetFlareManager().GetFlares())
    {
        if (handle == 0 || record.handle != handle)
            continue;
        const Flare* flare = PPtr<Flare>(record.flare).Dereference();
        return ToScriptingString((flare != nullptr ? flare->GetName() : std::string("none")) + " " +
                                 FormatFloats({record.brightness}));
    }
    return ToScriptingString("unregistered");
}

// Lists the stored IDs without resolving them, so a bone whose transform no longer exists still
// appears. An object of another class gives the same empty text as a renderer without bones.
MonoString* StoredBoneIDs(MonoObject* renderer)
{
    std::string text;
    if (const SkinnedMeshRenderer* skin = ObjectCast<SkinnedMeshRenderer>(ResolveManagedWrapper(renderer)))
    {
        for (const PPtr<Transform>& bone : skin->GetBones())
            text += (text.empty() ? "" : " ") + std::to_string(bone.GetInstanceID());
    }
    return ToScriptingString(text);
}

// Puts colours, widths and positions on one line, such as "255 0 0 255 / 0 0 255 255 / 1 2 / 0 0
// 0, 1 0 0" for a line of two points.
MonoString* DescribeLine(MonoObject* wrapper)
{
    const LineRenderer* line = ObjectCast<LineRenderer>(ResolveManagedWrapper(wrapper));
    if (line == nullptr)
        return ToScriptingString("");
    const LineParameters& parameters = line->GetParameters();
    std::string text;
    // The channels are converted to float so that the same formatter prints them, 255 as "255".
    for (const ColorRGBA32& color : {parameters.startColor, parameters.endColor})
        text += FormatFloats({float(color.r), float(color.g), float(color.b), float(color.a)}) + " / ";
    text += FormatFloats({parameters.startWidth, parameters.endWidth}) + " /";
    for (const Vector3f& position : line->GetPositions())
        text += " " + FormatFloats({position.x, position.y, position.z}) + ",";
    // Removes the comma after the last position. A line without positions loses the slash instead
    // and ends in a space.
    text.pop_back();
    return ToScriptingString(text);
}

// Describes and then empties a queue, so each call reports what was queued since the one before. A
// camera selects its own queue and null selects the scene's. Each mesh gives one line with its
// layer mask, the ID of its first material and the used size of its property block, or "-" without
// a block.
MonoString* TakeQueuedMeshes(MonoObject* cameraWrapper)
{
    Camera* camera = GetWrappedObjectOrNull<Camera>(cameraWrapper);
    Scene* scene = GetScene();
    // The scene matters only when no camera is given; "no scene" keeps its absence apart from an
    // empty queue, which gives empty text.
    if (camera == nullptr && scene == nullptr)
        return ToScriptingString("no scene");
    IntermediateRendererList renderers =
        camera != nullptr ? camera->GetIntermediateRenderers() : scene->GetIntermediateRenderers();
    std::string text;
    for (BaseRenderer* queued : renderers)
    {
        // The list holds base pointers, and the cast relies on nothing but intermediate renderers
        // being queued in it.
        auto& renderer = static_cast<IntermediateRenderer&>(*queued);
        const MaterialPropertyBlock* block = renderer.GetPropertyBlock();
        text += (text.empty() ? "" : "\n") + std::to_string(renderer.GetLayerMask()) + " " +
                std::to_string(renderer.GetMaterial(0)) + " " +
                (block != nullptr ? std::to_string(block->GetUsedSize()) : std::string("-"));
    }
    if (camera != nullptr)
    {
        // The camera's renderers are deleted here, and its list is cleared straight after, so that
        // it keeps no pointers to them. The scene has a call of its own for this.
        for (BaseRenderer* queued : renderers)
            delete queued;
        camera->GetIntermediateRenderers().clear();
    }
    else
    {
        scene->ClearIntermediateRenderers();
    }
    return ToScriptingString(text);
}

TEST(GraphicsBindings, RendererComponentSuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            const char* const suites[] = {"RendererComponentBindings"};
            RecordingGraphicsScene graphics(suites);
            // Gives GetScene an answer, which TakeQueuedMeshes needs whenever a script names no
            // camera.
            ManagersInSlots level{{Scene::kClassID, kSceneSlot}};
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.RendererComponentBindings::MakeFlare", ToBindingFunction(&MakeFlare)},
                {"KorvaEngine.Tests.RendererComponentBindings::DescribeRegisteredFlare",
                 ToBindingFunction(&DescribeRegisteredFlare)},
                {"KorvaEngine.Tests.RendererComponentBindings::StoredBoneIDs", ToBindingFunction(&StoredBoneIDs)},
                {"KorvaEngine.Tests.RendererComponentBindings::DescribeLine", ToBindingFunction(&DescribeLine)},
                {"KorvaEngine.Tests.RendererComponentBindings::TakeQueuedMeshes", ToBindingFunction(&TakeQueuedMeshes)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.RendererComponentBindings");
            DestroyObjectsOfClass(ClassIDs::kGameObject);
            DestroyObjectsOfClass(ClassIDs::kMesh);
            DestroyObjectsOfClass(ClassIDs::kMaterial);
            DestroyObjectsOfClass(ClassIDs::kShader);
        });
}

int ReadPreference(MonoString* key)
{
    // The fallback of -1 tells a missing key from a stored 0.
    return PlayerPrefs::GetInt(ManagedStringToString(key), -1);
}

MonoObject* MakeMaterial()
{
    return GetOrCreateManagedWrapper(CreateObject<Material>());
}

// No graphics device: the screen switches modes on the fake display alone.
TEST(GraphicsBindings, SettingsSuitePasses)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder preferences;
            // Set before the screen manager and the scripts exist, so that preferences they touch
            // lie in the test's folder.
            SetPlayerPrefsLocation("Test Company", "Bindings", preferences.GetPath());
            FakeDisplay display;
            display.settings = {{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}};
            ScreenManager screen(display);
            screen.SetWindow(&display);
            screen.SetHasFocus(true);
            SetScreenManager(&screen);
            {
                // The inner scope ends the scene while the screen manager is still installed, so
                // shutting down the scripts cannot meet a missing one.
                ScriptScene scene;
                ASSERT_TRUE(scene.IsRunning());
                ManagersInSlots managers{{RenderSettings::kClassID, kRenderSettingsSlot},
                                         {QualitySettings::kClassID, kQualitySettingsSlot},
                                         {LightmapSettings::kClassID, kLightmapSettingsSlot}};
                const ScriptTestFunction functions[] = {
                    {"KorvaEngine.Tests.SettingsBindings::ReadPreference", ToBindingFunction(&ReadPreference)},
                    {"KorvaEngine.Tests.SettingsBindings::MakeMaterial", ToBindingFunction(&MakeMaterial)},
                };
                AddScriptTestFunctions(functions);
                ExpectScriptSuitePasses("KorvaEngine.Tests.SettingsBindings");
                DestroyObjectsOfClass(ClassIDs::kMaterial);
                DestroyObjectsOfClass(ClassIDs::kTexture);
            }
            // The installed pointer refers to a local of this lambda, so it is taken back before
            // that local is destroyed.
            SetScreenManager(nullptr);
            ClearPlayerPrefsLocation();
        });
}
// Set-up runs from the device through the scene and its managers to the engine links, and the
// teardown goes the other way.
TEST(GraphicsBindings, CameraRenderSuitePassesOnOpenGL)
{
    RunInChildProcess(
        []
        {
            // SDL reads this when its video starts, so it must be set before the device is made.
            // The offscreen driver needs no visible display, the 1 replaces a value already in the
            // environment, and the child process keeps the change from other tests.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ASSERT_TRUE(InitializeGfxDevice());
            {
                // The inner scope ends the scene and the managers while the device still exists,
                // since they may hold resources made on it.
                ScriptScene scene;
                ASSERT_TRUE(scene.IsRunning());
                ManagersInSlots managers{{Scene::kClassID, kSceneSlot},
                                         {RenderManager::kClassID, kRenderManagerSlot},
                                         {RenderSettings::kClassID, kRenderSettingsSlot}};
                const EngineLink links[] = {EngineLink::kPropertySheetScopes, EngineLink::kShaderAssets,
                                            EngineLink::kRendererMaterials, EngineLink::kScriptRenderAttachments,
                                            EngineLink::kRenderManagerHosts};
                for (const EngineLink link : links)
                    GetEngineSubsystem(link).install();
                ExpectScriptSuitePasses("KorvaEngine.Tests.CameraRenderBindings");
                // A render texture must not stay active while the textures are destroyed below.
                RenderTexture::SetActive(nullptr);
                DestroyObjectsOfClass(ClassIDs::kGameObject);
                Renderer::UpdateAllSceneNodes();
                // Comes before the textures are destroyed, so that the buffer manager does not
                // hold on to ones that are gone.
                GetRenderBufferManager().Cleanup();
                DestroyObjectsOfClass(ClassIDs::kTexture);
                DestroyObjectsOfClass(ClassIDs::kMaterial);
                DestroyObjectsOfClass(ClassIDs::kShader);
                DestroyObjectsOfClass(ClassIDs::kMonoScript);
                // Uninstalls in the reverse of the installation order, so that a link goes before
                // those it may build on, and only after the objects that used it are destroyed.
                for (auto link = std::rbegin(links); link != std::rend(links); ++link)
                    GetEngineSubsystem(*link).uninstall();
            }
            DestroyGfxDevice();
        });
}
} // namespace
