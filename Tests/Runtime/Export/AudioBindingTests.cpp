/*
 * Runs the audio script suite on OpenAL's loopback device, with a native helper that makes a tone
 * clip when a script asks for one. The device opens first, then the script scene and the audio
 * manager; as locals they go in reverse order, so the device outlasts what plays on it.
 */
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/Audio/LoopbackAudio.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Audio clips, sources and the listener as scripts use them, on OpenAL's
// loopback device (Scripts/AudioBindingTests.cs).
namespace
{
// A new 16-bit mono clip of a 441 Hz tone at 22 050 Hz.
MonoObject* ToneClip(float seconds)
{
    constexpr int kRate = 22050;
    // Half a second gives 0.5 * 22050 = 11025 samples.
    std::vector<int16_t> samples(size_t(std::lround(double(seconds) * kRate)));
    // One period is 22050 / 441 = 50 samples, and the peak of 16000 stays within the int16_t limit
    // of 32767.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(16000.0 * std::sin(2.0 * std::numbers::pi * 441.0 * double(i) / kRate));
    auto* clip = CreateObject<AudioClip>();
    clip->SetName("tone");
    // The size is in bytes, two for each sample; if the clip refuses the data, the script gets
    // null.
    if (!clip->InitFromPCM(AudioClip::kFormatMono16, kRate, reinterpret_cast<const uint8_t*>(samples.data()),
                           samples.size() * sizeof(int16_t)))
        return nullptr;
    return GetOrCreateManagedWrapper(clip);
}

TEST(AudioBindings, SuitePasses)
{
    RunInChildProcess(
        []
        {
            LoopbackAudio audio;
            ASSERT_TRUE(audio.IsOpen());
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ManagersInSlots managers({{AudioManager::kClassID, kAudioManagerSlot}});
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.AudioBindings::ToneClip", ToBindingFunction(&ToneClip)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.AudioBindings");
        });
}
} // namespace
