// Parses arbitrary bytes as shader text on a fully capable recording device,
// chooses a sub-shader and dumps what was parsed. Whatever the text, the
// parse ends with a shader or an error, and a second parse of the same text
// gives the same dump.
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MirolexParser.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/shaderdump/ShaderDump.h"
#include "Tools/shaderdump/ShaderDumpDevice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void DiscardConsole(const char*, size_t)
{
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ShaderDumpDevice* device = []
    {
        SetConsoleWriter(DiscardConsole);
        auto* created = new ShaderDumpDevice();
        InitializeMirolex();
        return created;
    }();
    (void)device;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string first = ParseAndDumpShader(text);
    if (ParseAndDumpShader(text) != first)
        abort();
    return 0;
}
