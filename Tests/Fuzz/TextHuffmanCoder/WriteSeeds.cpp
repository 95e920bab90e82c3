#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Tests/Fuzz/SeedFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A seed: two bytes that pick the buffer size and the block's bit count,
// then a coded text.
std::vector<uint8_t> Seed(uint8_t first, uint8_t second, const char* text, int maxChars)
{
    BitBuffer stream;
    TextHuffmanCoder::Get()->Encode(text, maxChars, stream);
    std::vector<uint8_t> bytes = {first, second};
    bytes.insert(bytes.end(), stream.GetData(), stream.GetData() + stream.GetBytesUsed());
    return bytes;
}
} // namespace

// Writes the fuzzer's seed corpus into the folder named on the command line:
// short and long English texts, the empty text and a text cut by its limit.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: TextHuffmanCoderFuzzSeeds <existing folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    TextHuffmanCoder::AddReference();
    const std::string sentence = "The transport codes every procedure name, table name and string value. ";
    std::string longText;
    while (longText.size() < 2000)
        longText += sentence;
    bool written = WriteSeed(folder + "/empty", Seed(0, 4, "", 32));
    written = WriteSeed(folder + "/name", Seed(0, 64, "OnPlayerConnected", 256)) && written;
    written = WriteSeed(folder + "/cut", Seed(1, 15, sentence.c_str(), 32)) && written;
    written = WriteSeed(folder + "/long", Seed(240, 255, longText.c_str(), 4096)) && written;
    TextHuffmanCoder::RemoveReference();
    return written ? 0 : 1;
}
