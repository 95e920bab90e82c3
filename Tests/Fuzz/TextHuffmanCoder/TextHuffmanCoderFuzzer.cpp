// Decodes arbitrary bytes as a coded text (with a buffer size the input
// picks) and as a coded byte block. A decoded text always ends within its
// buffer and codes back to itself; a block never yields more bytes than it
// has bits.
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TextHuffmanCoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Expect(bool condition)
{
    if (!condition)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    TextHuffmanCoder::AddReference();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    TextHuffmanCoder& coder = *TextHuffmanCoder::Get();
    const int maxChars = data[0] * 17 + data[1];
    BitBuffer stream(data + 2, int(size - 2), false);
    std::vector<char> buffer(size_t(maxChars) + 1, '\x7f');
    if (coder.Decode(buffer.data(), maxChars, stream))
    {
        if (maxChars >= 1)
        {
            const char* end = static_cast<const char*>(std::memchr(buffer.data(), 0, size_t(maxChars)));
            Expect(end != nullptr);
            BitBuffer again;
            coder.Encode(buffer.data(), maxChars, again);
            std::vector<char> decoded(size_t(maxChars), '\x7f');
            Expect(coder.Decode(decoded.data(), maxChars, again));
            Expect(std::strcmp(decoded.data(), buffer.data()) == 0);
        }
    }
    Expect(buffer[size_t(maxChars)] == '\x7f');

    const HuffmanTree* tree = coder.GetTree(0);
    const uint32_t bitCount = uint32_t(data[0]) << 8 | data[1];
    BitBuffer out;
    const bool ok = tree->DecodeToStream(data + 2, int64_t(size - 2), bitCount, out);
    Expect(ok == (bitCount <= (size - 2) * 8));
    Expect(out.GetBytesUsed() <= int(bitCount));
    return 0;
}
