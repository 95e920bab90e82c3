// Laying out 10 000 glyphs (100 lines of 100 letters and spaces) with a
// per-character font, beside a plain loop that writes the same quads from a
// flat glyph table: the same vertices, uv and indices, no anchor, alignment,
// measurement or kerning (goal: within 1.5x).
// Run: build/release/Benchmarks/Filters/FiltersBenchmarks --benchmark_filter=Text
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextGenerator.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Builds one fixed text and one fixed glyph table, then times two ways of turning them into quads.
// The first goes through a Font and a TextGenerator, the second walks the characters itself and
// looks glyphs up directly. Both fill buffers allocated before timing with four vertices and six
// indices of room per character. Both report the same item count, so their per-item rates compare
// directly.
constexpr int kLines = 100;
constexpr int kLineLength = 100;

std::string MakeText()
{
    std::string text;
    for (int line = 0; line < kLines; ++line)
    {
        // Every seventh character is a space, 14 in each line of 100, and the other 86 are letters
        // shifted by one from line to line.
        for (int i = 0; i < kLineLength; ++i)
            text += (i % 7 == 6) ? ' ' : static_cast<char>('A' + (i * 5 + line) % 26);
        text += '\n';
    }
    return text;
}

std::vector<CharacterInfo> MakeGlyphs()
{
    std::vector<CharacterInfo> glyphs(128);
    for (int code = 0; code < 128; ++code)
    {
        CharacterInfo& glyph = glyphs[static_cast<size_t>(code)];
        glyph.index = code;
        // The glyphs form a 16 by 8 grid, and code / 16 must stay an integer division to give the
        // row: 'A' (65) is column 1, row 4, so its uv starts at 0.0625, 0.5.
        glyph.uv = {(code % 16) / 16.0f, (code / 16) / 8.0f, 1 / 16.0f, 1 / 8.0f};
        // The height is negative, so a quad hangs down from the pen; the advance below is one unit
        // more than the quad's width.
        glyph.vert = {0, 0, 7.0f + code % 3, -12};
        glyph.width = 8.0f + code % 3;
    }
    return glyphs;
}

void BM_TextGeneratorLayout(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    Font* font = CreateObject<Font>(0, kCreateObjectUnregistered);
    font->SetCharacterRecords(MakeGlyphs());
    font->SetLineSpacing(14);
    font->AfterLoad(kAfterLoadFromFile);
    TextGenerator generator;
    generator.SetFont(font);
    generator.SetLineSpacing(1);
    generator.SetText(MakeText());
    const size_t length = generator.GetText().size();
    // The text is 10 100 characters with its newlines, so there are 40 400 vertices, which 16-bit
    // indices can still address.
    std::vector<TextVertex> vertices(length * 4);
    std::vector<uint16_t> indices(length * 6);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(generator.GenerateMesh(vertices.data(), indices.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * kLineLength);
    DestroyObject(font);
}
BENCHMARK(BM_TextGeneratorLayout)->Unit(benchmark::kMicrosecond);

void BM_PlainQuadLoop(benchmark::State& state)
{
    const std::vector<CharacterInfo> glyphs = MakeGlyphs();
    const std::string text = MakeText();
    std::vector<TextVertex> vertices(text.size() * 4);
    std::vector<uint16_t> indices(text.size() * 6);
    for (auto _ : state)
    {
        float penX = 0;
        float penY = 0;
        int vertexCount = 0;
        int indexCount = 0;
        for (char c : text)
        {
            // Blanks write four collapsed vertices but no indices, so character n always starts at
            // vertex 4n. A newline moves the pen before writing them, a space after.
            if (c == '\n' || c == ' ')
            {
                if (c == '\n')
                {
                    penX = 0;
                    penY -= 14;
                }
                for (int k = 0; k < 4; ++k)
                    vertices[static_cast<size_t>(vertexCount++)] = {{penX, penY, 0}, {0, 0}};
                if (c == ' ')
                    penX += glyphs[32].width;
                continue;
            }
            // The code is the index into the table, so the text must stay within codes 0 to 127.
            const CharacterInfo& glyph = glyphs[static_cast<size_t>(c)];
            const Rectf& v = glyph.vert;
            const Rectf& uv = glyph.uv;
            const uint16_t b = static_cast<uint16_t>(vertexCount);
            vertices[static_cast<size_t>(vertexCount++)] = {{penX + v.x, penY + v.y, 0}, {uv.x, uv.y + uv.height}};
            vertices[static_cast<size_t>(vertexCount++)] = {{penX + v.x + v.width, penY + v.y, 0},
                                                            {uv.x + uv.width, uv.y + uv.height}};
            vertices[static_cast<size_t>(vertexCount++)] = {{penX + v.x + v.width, penY + v.y + v.height, 0},
                                                            {uv.x + uv.width, uv.y}};
            vertices[static_cast<size_t>(vertexCount++)] = {{penX + v.x, penY + v.y + v.height, 0}, {uv.x, uv.y}};
            // Two triangles share the diagonal from corner b to corner b + 2.
            const uint16_t quad[6] = {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                      static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b};
            for (uint16_t index : quad)
                indices[static_cast<size_t>(indexCount++)] = index;
            penX += glyph.width;
        }
        benchmark::DoNotOptimize(vertexCount);
        benchmark::DoNotOptimize(indexCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * kLineLength);
}
BENCHMARK(BM_PlainQuadLoop)->Unit(benchmark::kMicrosecond);
} // namespace
