#include "Runtime/Streaming/WebStreamDecompressor.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <lzma.h>
#include <memory>
#include <vector>

// Decoding a 64 MB web archive as a download delivers it, 16 KB at a time,
// beside liblzma decoding the same LZMA stream in one call into a buffer of
// the same size. The reader's extra work is the header, resuming the decoder
// after every piece and reading the file table when a level completes.

namespace
{
constexpr size_t kArchiveSize = 64u << 20;
constexpr size_t kPieceSize = 16u << 10;
constexpr size_t kFileCount = 16;

// Files of text-like bytes: words from a small vocabulary picked by a linear
// generator, so the stream codes to a realistic fraction of its size.
struct Archive
{
    std::vector<uint8_t> bytes;
    size_t streamStart = 0;
    size_t payloadSize = 0;

    Archive()
    {
        static const char* const kWords[] = {"transform ", "mesh ",   "texture ", "material ", "position ", "rotation ",
                                             "scale ",     "shader ", "0.5 ",     "1024 ",     "level ",    "object ",
                                             "name ",      "\n",      "{ ",       "} "};
        WebArchiveWriter writer;
        uint32_t state = 7;
        for (size_t file = 0; file < kFileCount; ++file)
        {
            std::vector<uint8_t> content;
            content.reserve(kArchiveSize / kFileCount);
            while (content.size() < kArchiveSize / kFileCount)
            {
                state = state * 1664525u + 1013904223u;
                const char* word = kWords[state >> 28];
                content.insert(content.end(), word, word + std::strlen(word));
                content.push_back(uint8_t(state >> 8));
            }
            content.resize(kArchiveSize / kFileCount);
            writer.AddFile("file" + std::to_string(file), content);
            if (file % 4 == 3)
                writer.AddLevelAtFilesSoFar(int32_t(file / 4));
        }
        writer.GetLzmaOptions().preset = 1;
        bytes = writer.Build();
        streamStart = writer.BuildHeader().size();
        payloadSize = writer.BuildPayload().size();
    }
};

const Archive& GetArchive()
{
    static const Archive archive;
    return archive;
}

void WebStreamReaderIn16KBPieces(benchmark::State& state)
{
    const Archive& archive = GetArchive();
    for (auto _ : state)
    {
        WebStreamHandle reader(new WebStreamReader());
        for (size_t received = 0; received < archive.bytes.size();)
        {
            received = std::min(archive.bytes.size(), received + kPieceSize);
            reader->FeedData(archive.bytes.data(), int64_t(received), received == archive.bytes.size());
        }
        if (reader->GetLevelsComplete() != int32_t(reader->GetHeader().levels.size()))
            state.SkipWithError("the archive did not complete");
        benchmark::DoNotOptimize(reader->GetDecompressor()->GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.payloadSize));
}
BENCHMARK(WebStreamReaderIn16KBPieces)->Unit(benchmark::kMillisecond);

void LiblzmaOneShot(benchmark::State& state)
{
    const Archive& archive = GetArchive();
    const uint8_t* stream = archive.bytes.data() + archive.streamStart;
    const size_t streamSize = archive.bytes.size() - archive.streamStart;
    for (auto _ : state)
    {
        std::unique_ptr<uint8_t[]> output(new uint8_t[archive.payloadSize]);
        lzma_stream decoder = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&decoder, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("no decoder");
        decoder.next_in = stream;
        decoder.avail_in = streamSize;
        decoder.next_out = output.get();
        decoder.avail_out = archive.payloadSize;
        const lzma_ret result = lzma_code(&decoder, LZMA_FINISH);
        lzma_end(&decoder);
        if (result != LZMA_STREAM_END)
            state.SkipWithError("the stream did not decode");
        benchmark::DoNotOptimize(output.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.payloadSize));
}
BENCHMARK(LiblzmaOneShot)->Unit(benchmark::kMillisecond);
} // namespace
