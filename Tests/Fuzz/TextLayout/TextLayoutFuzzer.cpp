// Lays arbitrary bytes out as UTF-8 text. The first byte picks the font (a
// grid font or a per-character font with high glyphs and pair kerning), the
// anchor, the alignment and pixel rounding; the next four are the tab width
// as a float; the rest is the text. The geometry must fit the buffers sized
// for the text, keep one group of four vertices per code unit, and every
// index must name a vertex that was written.
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextGenerator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
Font* s_GridFont = nullptr;
Font* s_PixelFont = nullptr;

void DiscardConsole(const char* /*text*/, size_t /*length*/)
{
}

Font* MakePixelFont()
{
    std::vector<CharacterInfo> records;
    for (int code : {-1, -1, 32, 65, 66, 300, 300, 0x4E2D, 0xFFFF, -5})
    {
        CharacterInfo record;
        record.index = code;
        record.uv = {0.1f, 0.2f, 0.3f, 0.4f};
        record.vert = {-1, 2, 7.5f, -12.25f};
        record.width = 8.5f;
        records.push_back(record);
    }
    Font* font = CreateObject<Font>();
    font->SetCharacterRecords(records);
    font->SetAsciiStartOffset(-3);
    font->SetConvertCase(1);
    font->SetLineSpacing(14.5f);
    font->SetKerningValues({{{'A', 'V'}, -1.5f}, {{0xD800, 0xDC00}, 2.0f}});
    font->AfterLoad(kAfterLoadFromFile);
    return font;
}

Font* MakeGridFont()
{
    Font* font = CreateObject<Font>();
    font->SetGrid(16, 8);
    font->SetAsciiStartOffset(32);
    font->SetPerCharacterKerning({{9, 0.5f}, {'i', 0.25f}});
    font->SetLineSpacing(1.25f);
    font->AfterLoad(kAfterLoadFromFile);
    return font;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    RegisterEngineClasses();
    InitializeEngineClasses();
    SetConsoleWriter(DiscardConsole);
    s_GridFont = MakeGridFont();
    s_PixelFont = MakePixelFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const uint8_t settings = data[0];
    float tabWidth = 0;
    std::memcpy(&tabWidth, data + 1, sizeof(tabWidth));
    TextGenerator generator;
    generator.SetFont((settings & 1) != 0 ? s_PixelFont : s_GridFont);
    generator.SetAnchor((settings >> 1) % 11 - 1);
    generator.SetAlignment((settings >> 5) & 3);
    generator.SetPixelCorrect((settings & 0x80) != 0);
    generator.SetCharacterSize((settings & 0x40) != 0 ? 0.1f : 1.0f);
    generator.SetLineSpacing(1.0f);
    generator.SetTabWidth(tabWidth);
    generator.SetText(std::string_view(reinterpret_cast<const char*>(data + 5), size - 5));

    const size_t length = generator.GetText().size();
    if (length > TextGenerator::kMaxTextLength)
        __builtin_trap();
    std::vector<TextVertex> vertices(length * 4);
    std::vector<uint16_t> indices(length * 6);
    const TextGenerator::Generated generated = generator.GenerateMesh(vertices.data(), indices.data());
    if (generated.vertexCount != static_cast<int>(length * 4) || generated.indexCount > static_cast<int>(length * 6) ||
        generated.indexCount % 6 != 0)
        __builtin_trap();
    for (int i = 0; i < generated.indexCount; ++i)
    {
        if (indices[static_cast<size_t>(i)] >= generated.vertexCount)
            __builtin_trap();
    }
    generator.GetBounds();
    size_t next = 0;
    for (int lines = 0; next < length; ++lines)
    {
        const size_t start = next;
        next = generator.MeasureLine(start).next;
        if (next <= start || lines > static_cast<int>(length))
            __builtin_trap();
    }
    return 0;
}
