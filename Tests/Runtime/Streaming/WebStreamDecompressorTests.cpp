/*
 * Checks how an LZMA stream becomes a table of named files. Init reads the stream's header,
 * Decompress takes the bytes received so far, and ParseFileTable then lists the files that are
 * completely there; the calls have to come in that order. The payloads are a big-endian count,
 * then for each file a name ending in a zero byte, an offset from the payload's start and a size,
 * with the file bytes after them.
 */
#include "Runtime/Streaming/WebStreamDecompressor.h"

#include "Tests/Runtime/Streaming/WebArchiveTestData.h"

#include <gtest/gtest.h>

namespace
{
struct Decoded
{
    std::vector<uint8_t> stream;
    WebStreamDecompressor decompressor;

    explicit Decoded(const std::vector<uint8_t>& payload)
        : stream(EncodeLzmaStream(payload, LzmaStreamOptions()))
    {
    }
    // A fresh decoder over the first streamBytes bytes, final when that is
    // the whole stream.
    bool InitAndDecode(size_t streamBytes)
    {
        // A length past the end is cut to the stream's size, which also makes the call final.
        const size_t length = std::min(streamBytes, stream.size());
        // Init is told the size of the whole stream even when only part of it is decoded, and
        // Decompress runs only if Init was ready.
        return decompressor.Init(stream.data(), int64_t(stream.size()), 0x7fffffff) ==
                   WebStreamDecompressor::InitResult::kReady &&
               decompressor.Decompress(stream.data(), int64_t(length), length == stream.size());
    }
};

std::vector<uint8_t> BigEndian(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> bytes;
    for (uint32_t value : values)
    {
        // Highest byte first: 13 becomes 0, 0, 0, 13.
        for (int shift : {24, 16, 8, 0})
            bytes.push_back(uint8_t(value >> shift));
    }
    return bytes;
}

std::vector<uint8_t> Concatenate(std::vector<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
} // namespace

TEST(WebStreamDecompressor, FileEntersTheTableOnceAllItsBytesAreDecompressed)
{
    WebArchiveWriter writer;
    writer.AddFile("small", TextBytes("small file"));
    writer.AddFile("large", NoiseBytes(40000, 3));
    Decoded decoded(writer.BuildPayload());
    const std::vector<uint8_t> largeBytes = NoiseBytes(40000, 3);

    bool sawOnlySmall = false;
    // Starts at 13 because Init needs the whole 13-byte LZMA header. The odd step stops at many
    // places inside the large file, whose noise hardly compresses, but can miss the full length,
    // so that is decoded separately after the loop.
    for (size_t streamBytes = 13; streamBytes <= decoded.stream.size(); streamBytes += 997)
    {
        ASSERT_TRUE(decoded.InitAndDecode(streamBytes));
        // The table itself has not been fully decompressed yet.
        if (!decoded.decompressor.ParseFileTable())
            continue;
        const WebArchiveFileTable& files = decoded.decompressor.GetFiles();
        ASSERT_TRUE(files.count("small"));
        if (files.count("large") == 0)
        {
            sawOnlySmall = true;
            continue;
        }
        EXPECT_EQ(std::vector<uint8_t>(files.at("large").data, files.at("large").data + files.at("large").size),
                  largeBytes);
    }
    EXPECT_TRUE(sawOnlySmall);
    ASSERT_TRUE(decoded.InitAndDecode(decoded.stream.size()));
    ASSERT_TRUE(decoded.decompressor.ParseFileTable());
    EXPECT_EQ(decoded.decompressor.GetFiles().size(), 2u);
}

TEST(WebStreamDecompressor, TableEntriesAreCheckedWithoutWrapping)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> payload;
        bool complete;
        std::vector<std::string> names;
    };
    const std::vector<uint8_t> name = TextBytes(std::string("f") + '\0');
    // With one entry the table takes 4 + 2 + 4 + 4 = 14 bytes, so offset 14 with size 0 is just
    // inside. In the wrapping case 0xfffffff0 + 0x20 gives 16 in 32 bits, which would look valid
    // in a payload of 34 bytes.
    const Case cases[] = {
        {"count 0: complete and empty", BigEndian({0, 77}), true, {}},
        {"count with the top bit: complete and empty", BigEndian({0x80000001u}), true, {}},
        {"count larger than the bytes can hold", Concatenate({BigEndian({1000}), name, BigEndian({0, 0})}), false, {}},
        {"entry cut short", Concatenate({BigEndian({2}), name, BigEndian({13, 1}), name, BigEndian({13})}), false, {}},
        {"offset and size that wrap in 32 bits",
         Concatenate({BigEndian({1}), name, BigEndian({0xfffffff0u, 0x20}), BigEndian({0, 0, 0, 0, 0})}),
         true,
         {}},
        {"size past the end", Concatenate({BigEndian({1}), name, BigEndian({13, 100}), BigEndian({0})}), true, {}},
        {"file of 0 bytes at the very end", Concatenate({BigEndian({1}), name, BigEndian({14, 0})}), true, {"f"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Decoded decoded(c.payload);
        ASSERT_TRUE(decoded.InitAndDecode(decoded.stream.size()));
        // Complete means that the table could be read to its end, not that its entries were
        // accepted; an entry out of range is left out and the result is still true.
        EXPECT_EQ(decoded.decompressor.ParseFileTable(), c.complete);
        std::vector<std::string> names;
        for (const auto& [fileName, file] : decoded.decompressor.GetFiles())
            names.push_back(fileName);
        EXPECT_EQ(names, c.names);
    }
}

TEST(WebStreamDecompressor, LaterEntryOfANameStoredTwiceWins)
{
    const std::vector<uint8_t> name = TextBytes(std::string("f") + '\0');
    // The table takes 4 + 2 * 10 = 24 bytes, so the first entry points at the 7 and the second at
    // the 9.
    Decoded decoded(Concatenate({BigEndian({2}), name, BigEndian({24, 1}), name, BigEndian({25, 1}), {7, 9}}));
    ASSERT_TRUE(decoded.InitAndDecode(decoded.stream.size()));
    ASSERT_TRUE(decoded.decompressor.ParseFileTable());
    EXPECT_EQ(decoded.decompressor.GetFiles().at("f").data[0], 9);
}

TEST(WebStreamDecompressor, InitWaitsForTheWholeLzmaHeader)
{
    Decoded decoded(TextBytes("abc"));
    // One byte short of the 13-byte header, so Init asks for more and there is no output buffer
    // yet.
    EXPECT_EQ(decoded.decompressor.Init(decoded.stream.data(), 12, 0x7fffffff),
              WebStreamDecompressor::InitResult::kNeedsMoreData);
    EXPECT_EQ(decoded.decompressor.GetData(), nullptr);
}
