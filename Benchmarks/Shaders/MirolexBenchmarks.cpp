// Parsing a large shader text (the sub-shaders of every built-in shader,
// repeated) in bytes per second, beside the engine's scanner alone and a
// plain loop over the same bytes that only counts words.
#include "Runtime/Shaders/BuiltinShaderTexts.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MirolexParser.h"
#include "Runtime/Shaders/MirolexScanner.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
// The "SubShader { ... }" blocks of a shader text.
std::string SubShaderBlocks(std::string_view text)
{
    std::string blocks;
    size_t start = text.find("SubShader");
    while (start != std::string_view::npos)
    {
        size_t position = text.find('{', start);
        int depth = 0;
        for (; position < text.size(); ++position)
        {
            depth += text[position] == '{' ? 1 : text[position] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        blocks += std::string(text.substr(start, position + 1 - start)) + "\n";
        start = text.find("SubShader", position);
    }
    return blocks;
}

const std::string& LargeShaderText()
{
    static const std::string text = []
    {
        std::string body;
        for (const char* builtin : {kBaseStateShaderText, kErrorShaderText, kBlitCopyShaderText, kFlareShaderText,
                                    kHaloShaderText, kGUITexture2DShaderText, kGUITextureRectShaderText})
            body += SubShaderBlocks(builtin);
        std::string shader = "Shader \"Large\" {\n";
        for (int i = 0; i < 200; ++i)
            shader += body;
        return shader + "}\n";
    }();
    return text;
}

void DiscardConsole(const char*, size_t)
{
}

void BM_ParseLargeShaderText(benchmark::State& state)
{
    // The blanks after "ZWrite" are printed; they need not reach the terminal.
    const ConsoleWriter previous = SetConsoleWriter(DiscardConsole);
    // The parser asks the device for the combiners of every pass. The device
    // answers as in the tests but writes no line per call: formatting and
    // keeping those lines is work of the test double, not of the parser, and
    // the word count beside it does no device work either.
    ScopedRecordingDevice device;
    device->SetRecording(false);
#if defined(__GLIBC__)
    // Each parse frees everything it made. In an otherwise empty process the
    // C library would then hand the top of its heap back to the system and
    // fault it in again in the next parse, which costs more than the parse
    // itself under load; a running game's heap holds other objects. The
    // heap is kept for the measurement (the recording device's kept lines
    // used to hold it by accident).
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    InitializeMirolex();
    const std::string& text = LargeShaderText();
    for (auto _ : state)
    {
        std::unique_ptr<IntShader> shader = ParseMirolexShader(text);
        benchmark::DoNotOptimize(shader.get());
    }
    CleanupMirolex();
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
#endif
    SetConsoleWriter(previous);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLargeShaderText)->Unit(benchmark::kMillisecond);

void BM_ScanLargeShaderText(benchmark::State& state)
{
    const ConsoleWriter previous = SetConsoleWriter(DiscardConsole);
    const std::string& text = LargeShaderText();
    for (auto _ : state)
    {
        MirolexScanner scanner(text);
        MirolexToken token;
        int tokens = 0;
        for (scanner.Read(token); token.kind != MirolexTokenKind::kEnd; scanner.Read(token))
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    SetConsoleWriter(previous);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanLargeShaderText)->Unit(benchmark::kMillisecond);

// The reference: count the starts of runs of non-blank characters.
void BM_CountWordsOfLargeShaderText(benchmark::State& state)
{
    const std::string& text = LargeShaderText();
    for (auto _ : state)
    {
        int words = 0;
        bool inWord = false;
        for (char c : text)
        {
            const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
            words += !blank && !inWord;
            inWord = !blank;
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountWordsOfLargeShaderText)->Unit(benchmark::kMillisecond);
} // namespace
