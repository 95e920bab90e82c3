// Reads arbitrary bytes as a web archive, once whole and once in pieces as a
// download delivers them. Both ways must end alike: the same error, the same
// complete levels and the same decompressed bytes, and every file of the
// table must lie inside those bytes.
#include "Runtime/Streaming/WebStreamDecompressor.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Archives may declare up to 2 GB; a fuzzing run keeps to a size whose
// decoding stays fast and whose memory stays well under the run's limit.
constexpr int64_t kFuzzedArchiveLimit = 16 << 20;

void DiscardConsole(const char* /*text*/, size_t /*length*/)
{
}

void CheckTable(const WebStreamReader& reader)
{
    const WebStreamDecompressor* decompressor = reader.GetDecompressor();
    if (decompressor == nullptr)
        return;
    if (decompressor->GetOutputPosition() > decompressor->GetUncompressedSize())
        abort();
    const uint8_t* begin = decompressor->GetData();
    const uint8_t* end = begin + decompressor->GetOutputPosition();
    for (const auto& [name, file] : decompressor->GetFiles())
    {
        if (file.size < 0 || file.data < begin || file.data > end || file.size > end - file.data)
            abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    // Hostile archives log a great deal; the messages are not what is tested.
    SetConsoleWriter(DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 0x7fffffff)
        return 0;
    WebStreamHandle whole(new WebStreamReader(kFuzzedArchiveLimit));
    whole->FeedData(data, int64_t(size), true);
    CheckTable(*whole);

    // Pieces of a size the input itself picks, each call handing over all
    // that arrived so far, in a buffer that moves whenever it grows.
    const size_t pieceSize = 1 + data[size - 1] % 64;
    WebStreamHandle pieces(new WebStreamReader(kFuzzedArchiveLimit));
    std::vector<uint8_t> received;
    for (size_t at = 0; at < size; at += pieceSize)
    {
        const size_t end = at + pieceSize < size ? at + pieceSize : size;
        received.insert(received.end(), data + at, data + end);
        received.shrink_to_fit();
        pieces->FeedData(received.data(), int64_t(received.size()), end == size);
    }
    CheckTable(*pieces);

    if (whole->GetError() != pieces->GetError() || whole->GetLevelsComplete() != pieces->GetLevelsComplete())
        abort();
    const WebStreamDecompressor* a = whole->GetDecompressor();
    const WebStreamDecompressor* b = pieces->GetDecompressor();
    if ((a == nullptr) != (b == nullptr))
        abort();
    if (a != nullptr && (a->GetOutputPosition() != b->GetOutputPosition() ||
                         std::memcmp(a->GetData(), b->GetData(), size_t(a->GetOutputPosition())) != 0))
        abort();
    return 0;
}
