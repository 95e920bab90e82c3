#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Fuzz/SeedFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A seed: the count of read bytes, the reads, then the stream's bytes.
std::vector<uint8_t> Seed(const std::vector<uint8_t>& reads, const BitBuffer& stream)
{
    std::vector<uint8_t> bytes = {uint8_t(reads.size())};
    bytes.insert(bytes.end(), reads.begin(), reads.end());
    bytes.insert(bytes.end(), stream.GetData(), stream.GetData() + stream.GetBytesUsed());
    return bytes;
}
} // namespace

// Writes the fuzzer's seed corpus into the folder named on the command line:
// packed integers of every width behind odd bits, typed values and a mix.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: BitBufferFuzzSeeds <existing folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool written = true;
    {
        BitBuffer stream;
        stream.WriteOneBit();
        stream.WritePacked(uint32_t(0x100));
        stream.WritePacked(int32_t(-17));
        stream.WritePacked(uint8_t(3));
        stream.WritePacked(int64_t(-300));
        written = WriteSeed(folder + "/packed", Seed({0x0F, 0x09, 0x0A, 0x0B, 0x0C}, stream)) && written;
    }
    {
        BitBuffer stream;
        stream.WriteZeroBit();
        stream.Write(uint16_t(0x1234));
        stream.Write(uint32_t(0xDEADBEEF));
        stream.Write(uint64_t(0x0102030405060708));
        stream.Write(2.5);
        written = WriteSeed(folder + "/typed", Seed({0x0F, 0x05, 0x06, 0x07, 0x08}, stream)) && written;
    }
    {
        BitBuffer stream;
        for (int i = 0; i < 40; ++i)
            stream.Write(uint8_t(i * 37));
        written = WriteSeed(folder + "/mixed", Seed({0x31, 0x20, 0x3D, 0x0E, 0x43, 0x72, 0x04, 0xF0, 0x81}, stream)) &&
                  written;
    }
    return written ? 0 : 1;
}
