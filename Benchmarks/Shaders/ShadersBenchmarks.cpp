// Shader property lookups by interned name beside a string-keyed hash map of
// the same entries, and one fixed-function state apply beside a bare loop of
// the device calls it makes.
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kEntryCount = 64;

// Index 3 gives "_Property3". Both lookup benchmarks take their names from here, so they search
// for the same entries.
std::string EntryName(int i)
{
    return "_Property" + std::to_string(i);
}

void BM_PropertySheetFindFloatInterned(benchmark::State& state)
{
    PropertySheet sheet;
    std::vector<FastPropertyName> names;
    for (int i = 0; i < kEntryCount; ++i)
    {
        // The names are built once during setup, so the timed loop contains no string building.
        names.emplace_back(EntryName(i));
        sheet.SetFloat(names.back(), static_cast<float>(i));
    }
    float sum = 0.0f;
    for (auto _ : state)
    {
        // The result is dereferenced without a test, which holds because each of these names was
        // set above.
        for (const FastPropertyName& name : names)
            sum += *sheet.FindFloat(name);
    }
    // Using the sum keeps the lookups from being optimized away. Its value is unimportant, so
    // rounding as it grows does no harm.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kEntryCount);
}
BENCHMARK(BM_PropertySheetFindFloatInterned);

// Reference: the same entries keyed by their name strings.
void BM_HashMapFindFloatByString(benchmark::State& state)
{
    std::unordered_map<std::string, float> map;
    std::vector<std::string> names;
    for (int i = 0; i < kEntryCount; ++i)
    {
        names.push_back(EntryName(i));
        map[names.back()] = static_cast<float>(i);
    }
    float sum = 0.0f;
    for (auto _ : state)
    {
        // Uses find, not the index operator, so a lookup cannot insert. The names are the map's
        // own keys, so the end iterator is not reached.
        for (const std::string& name : names)
            sum += map.find(name)->second;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kEntryCount);
}
BENCHMARK(BM_HashMapFindFloatByString);

// Diffuse and shininess are given as property names, not values, so Apply has to fetch them from
// the current property sheet. The names must match those set in BM_ShaderStateApply.
ShaderState MakeTransparentLitState()
{
    ShaderState shaderState;
    shaderState.m_Lighting = true;
    shaderState.m_SourceBlend = kBlendSrcAlpha;
    shaderState.m_DestinationBlend = kBlendOneMinusSrcAlpha;
    shaderState.m_Diffuse.SetVectorProperty("_Color");
    shaderState.m_Shininess.SetProperty("_Shininess");
    return shaderState;
}

void BM_ShaderStateApply(benchmark::State& state)
{
    ScopedRecordingDevice device;
    PropertySheet sheet;
    sheet.SetVector(FastPropertyName("_Color"), Vector4f{1, 0.5f, 0.5f, 1});
    sheet.SetFloat(FastPropertyName("_Shininess"), 0.7f);
    SetCurrentPropertySheet(&sheet);
    const ShaderState shaderState = MakeTransparentLitState();
    for (auto _ : state)
    {
        shaderState.Apply();
        // Clearing in each pass keeps the recorded calls from piling up. BM_BareDeviceCalls does
        // the same, so this cost is in both timings.
        device->ClearCalls();
    }
    // The sheet is a local variable, so the global pointer to it has to be reset before this
    // function returns.
    SetCurrentPropertySheet(nullptr);
}
BENCHMARK(BM_ShaderStateApply);

// Reference: the same thirteen calls with their values known in advance.
void BM_BareDeviceCalls(benchmark::State& state)
{
    ScopedRecordingDevice device;
    GfxDevice& gfx = *device;
    const ColorRGBA black{0, 0, 0, 1};
    // This colour and the 0.7 passed to SetMaterial repeat the "_Color" and "_Shininess" values of
    // BM_ShaderStateApply; change them together.
    const ColorRGBA diffuse{1, 0.5f, 0.5f, 1};
    const float color[4] = {0, 0, 0, 1};
    for (auto _ : state)
    {
        gfx.SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
        gfx.DisableFog();
        gfx.SetDepthState(kFuncLEqual, kDepthWriteEngine);
        gfx.SetDepthBias(0.0f, 0.0f);
        gfx.SetColorMask(kColorWriteAll);
        gfx.SetAlphaTest(kFuncDisabled, 0.0f, false);
        gfx.SetCullMode(kCullBack);
        gfx.SetBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
        gfx.SetLighting(true, false);
        gfx.SetColorMaterial(kColorMaterialOff);
        gfx.SetMaterial(black, diffuse, black, black, 0.7f);
        gfx.SetColor(color);
        gfx.SetBlendConstantColor(black);
        device->ClearCalls();
    }
}
BENCHMARK(BM_BareDeviceCalls);
} // namespace
