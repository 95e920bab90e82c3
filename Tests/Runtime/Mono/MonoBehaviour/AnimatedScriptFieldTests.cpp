#include "Player/EngineSubsystems.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Mono/MonoBehaviour/ScriptLevel.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <string>

// A clip that animates a field of a script component and the colour of its
// renderer's material, played by the animation component as the frame loop
// drives it. The script reads its own fields back, so a value written at the
// wrong place of a moved instance shows.
namespace
{
AnimationCurve<float> Ramp(float from, float to)
{
    AnimationCurve<float> curve;
    const float slope = to - from;
    for (const auto& [time, value] : {std::pair{0.0f, from}, std::pair{1.0f, to}})
    {
        Keyframe<float> key;
        key.time = time;
        key.value = value;
        key.inSlope = slope;
        key.outSlope = slope;
        curve.AddKey(key);
    }
    return curve;
}

std::string DescribeFields(MonoBehaviour& behaviour)
{
    MonoObject* exception = nullptr;
    MonoObject* text =
        MonoAPI::mono_runtime_invoke(behaviour.FindMethod("Describe"), behaviour.GetInstance(), nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    return ManagedStringToString(reinterpret_cast<MonoString*>(text));
}

void CheckAnimatedScriptFieldAndColour(ScriptLevel& level)
{
    const ManagersInSlots managers{{ClassIDs::kNotificationManager, kNotificationManagerSlot},
                                   {ClassIDs::kAnimationManager, kAnimationManagerSlot}};
    const EngineLink links[] = {EngineLink::kAnimationClipUsers, EngineLink::kComponentDestroyed};
    for (const EngineLink link : links)
        GetEngineSubsystem(link).install();

    GameObject& lamp = level.Spawn("Lamp", {"AnimatedFields"});
    auto& behaviour = *lamp.GetComponent<MonoBehaviour>();
    auto& renderer = *static_cast<Renderer*>(AddComponentByName(lamp, "MeshRenderer").Value());
    Material* shared = CreateObject<Material>();
    shared->SetColor(FastPropertyName("_Color"), ColorRGBA{0.1f, 0.2f, 0.3f, 1.0f});
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(shared->GetInstanceID(), 0);

    AnimationClip* clip = CreateObject<AnimationClip>();
    clip->SetName("Glow");
    const InstanceID script = level.Script("AnimatedFields").GetInstanceID();
    const AnimationCurve<float> glow = Ramp(0.0f, 2.0f);
    const AnimationCurve<float> lit = Ramp(0.0f, 1.0f);
    const AnimationCurve<float> red = Ramp(0.0f, 1.0f);
    clip->SetCurve("", ClassIDs::kMonoBehaviour, script, "glow", &glow);
    clip->SetCurve("", ClassIDs::kMonoBehaviour, script, "lit", &lit);
    clip->SetCurve("", ClassIDs::kMonoBehaviour, script, "level", &lit);
    clip->SetCurve("", ClassIDs::kMaterial, 0, "_Color.r", &red);

    auto& animation = *static_cast<Animation*>(AddComponentByName(lamp, "Animation").Value());
    animation.SetPlayAutomatically(false);
    animation.SetClips({clip});
    ASSERT_TRUE(animation.Play("Glow", Animation::kPlayAllLayers));

    const struct
    {
        float seconds; // since the previous frame
        const char* fields;
        float red;
    } frames[] = {
        // The script starts lit; the curve's 0 clears it.
        {0.0f, "glow=0.000 lit=False level=7", 0.0f},
        {0.25f, "glow=0.500 lit=True level=7", 0.25f},
        {0.5f, "glow=1.500 lit=True level=7", 0.75f},
    };
    Material* drawn = nullptr;
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.fields);
        level.Frame(frame.seconds);
        GetAnimationManager()->Update();
        EXPECT_EQ(DescribeFields(behaviour), frame.fields);
        // The renderer draws with an instance of its own; the shared
        // material keeps its colour.
        drawn = PPtr<Material>(renderer.GetMaterial(0)).Dereference();
        ASSERT_NE(drawn, nullptr);
        EXPECT_NE(drawn, shared);
        const Vector4f colour = drawn->GetColor(FastPropertyName("_Color"));
        EXPECT_NEAR(colour.x, frame.red, 1e-5f);
        EXPECT_NEAR(colour.y, 0.2f, 1e-6f);
        EXPECT_NEAR(shared->GetColor(FastPropertyName("_Color")).x, 0.1f, 1e-6f);
    }

    // The renderer's own instance is an object of its own, as a game's
    // unused assets are, and is not destroyed with the renderer.
    DestroyObject(&lamp);
    DestroyObject(drawn);
    DestroyObject(clip);
    DestroyObject(shared);
    for (const EngineLink link : links)
        GetEngineSubsystem(link).uninstall();
}

// In the script fields' suite, so it also runs with the collector moving
// managed objects before every allocation.
TEST(ScriptFields, AClipAnimatesAScriptFieldAndAMaterialColour)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"MonoBehaviourTestScripts.dll"}));
            {
                // Materials build their properties from shaders on a device.
                ScopedRecordingDevice device;
                ScriptLevel level;
                CheckAnimatedScriptFieldAndColour(level);
            }
            StopScriptTestRuntime();
        });
}
} // namespace
