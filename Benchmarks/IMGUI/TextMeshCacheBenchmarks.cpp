// Finding the laid-out texts of 500 labels in the GUI's text mesh cache, as
// a repaint does every frame, beside a lookup of the same keys (text, font,
// alignment, wrap and tab widths) in a plain hash map of the entries: the
// cache also keeps the first match in creation order and marks the entry
// used (goal: within 1.5x).
// Run: build/release/Benchmarks/IMGUI/IMGUIBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/IMGUI/TextMeshCache.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kLabelCount = 500;
constexpr float kTabWidth = 16.0f;

struct Label
{
    std::u16string text;
    int alignment;
    float wrapWidth;
};

// Short texts of the kind buttons and labels show, in a few alignments and
// wrap widths.
std::vector<Label> MakeLabels()
{
    std::vector<Label> labels;
    for (int i = 0; i < kLabelCount; ++i)
    {
        std::u16string text = u"Label ";
        for (char c : std::to_string(i * 7919 % 100000))
            text += static_cast<char16_t>(c);
        labels.push_back({std::move(text), i % 9, (i % 4 == 0) ? 120.0f : 0.0f});
    }
    return labels;
}

Font* MakeFont()
{
    std::vector<CharacterInfo> glyphs;
    for (int code = 32; code < 128; ++code)
        glyphs.push_back({code, {0, 0, 1 / 16.0f, 1 / 8.0f}, {0, 0, 7, -12}, 8});
    Font* font = CreateObject<Font>(0, kCreateObjectUnregistered);
    font->SetCharacterRecords(std::move(glyphs));
    font->SetLineSpacing(14);
    font->AfterLoad(kAfterLoadFromFile);
    return font;
}

struct Scene
{
    Font* font;
    std::vector<Label> labels;
};

// Every label is laid out once, before any measurement.
const Scene& GetScene()
{
    static const Scene scene = []
    {
        InitializeEngineForBenchmarks();
        Scene result{MakeFont(), MakeLabels()};
        for (const Label& label : result.labels)
            TextMeshCache::Get(label.text, result.font, label.alignment, label.wrapWidth, kTabWidth);
        return result;
    }();
    return scene;
}

void BM_TextMeshCacheGet(benchmark::State& state)
{
    const Scene& scene = GetScene();
    for (auto _ : state)
    {
        for (const Label& label : scene.labels)
            benchmark::DoNotOptimize(
                TextMeshCache::Get(label.text, scene.font, label.alignment, label.wrapWidth, kTabWidth));
    }
    state.SetItemsProcessed(state.iterations() * kLabelCount);
}
BENCHMARK(BM_TextMeshCacheGet);

struct Key
{
    std::u16string_view text;
    InstanceID font;
    int alignment;
    float wrapWidth;
    float tabWidth;

    bool operator==(const Key&) const = default;
};

struct KeyHash
{
    size_t operator()(const Key& key) const
    {
        size_t hash = std::hash<std::u16string_view>()(key.text);
        for (size_t part : {std::hash<InstanceID>()(key.font), std::hash<int>()(key.alignment),
                            std::hash<float>()(key.wrapWidth), std::hash<float>()(key.tabWidth)})
            hash ^= part + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
        return hash;
    }
};

void BM_HashMapLookup(benchmark::State& state)
{
    const Scene& scene = GetScene();
    const InstanceID fontID = scene.font->GetInstanceID();
    std::unordered_map<Key, TextMeshCache*, KeyHash> map;
    for (const Label& label : scene.labels)
        map[{label.text, fontID, label.alignment, label.wrapWidth, kTabWidth}] =
            TextMeshCache::Get(label.text, scene.font, label.alignment, label.wrapWidth, kTabWidth);
    for (auto _ : state)
    {
        for (const Label& label : scene.labels)
            benchmark::DoNotOptimize(map.find({label.text, fontID, label.alignment, label.wrapWidth, kTabWidth}));
    }
    state.SetItemsProcessed(state.iterations() * kLabelCount);
}
BENCHMARK(BM_HashMapLookup);
} // namespace
