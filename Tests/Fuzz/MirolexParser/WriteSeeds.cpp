// Writes the engine's own shader texts into the folder given, one file each,
// as the seed corpus of the shader text fuzzer.
#include "Runtime/Shaders/BuiltinShaderTexts.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MirolexParserFuzzSeeds <corpus folder>\n");
        return 2;
    }
    const char* const texts[] = {kBaseStateShaderText,     kErrorShaderText, kBlitCopyShaderText,
                                 kFlareShaderText,         kHaloShaderText,  kGUITexture2DShaderText,
                                 kGUITextureRectShaderText};
    int index = 0;
    for (const char* text : texts)
    {
        const std::string path = std::string(argv[1]) + "/builtin" + std::to_string(index++) + ".shader";
        std::ofstream file(path, std::ios::binary);
        file << text;
        if (!file)
        {
            std::fprintf(stderr, "MirolexParserFuzzSeeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
