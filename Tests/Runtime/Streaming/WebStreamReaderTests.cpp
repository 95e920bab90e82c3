#include "Runtime/Streaming/WebStreamReader.h"

#include "Runtime/Streaming/WebStreamDecompressor.h"
#include "Tests/Runtime/Streaming/WebArchiveTestData.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace
{
// A reader held the way a download holds it: retained once, released when
// the test ends.
struct HeldReader
{
    explicit HeldReader(int64_t maximumSize = kLargestWebArchive)
        : handle(new WebStreamReader(maximumSize))
    {
    }
    WebStreamReader& operator*() const { return *handle.Get(); }
    WebStreamReader* operator->() const { return handle.Get(); }

    WebStreamHandle handle;
};

// Feeds the archive as a download delivers it: every call hands over all
// that arrived so far, the last one marked final.
// finalCallApart: as a download feeds it, every piece as it arrives and
// then, once the transfer has ended, everything again in the final call.
void FeedInPieces(WebStreamReader& reader, const std::vector<uint8_t>& archive, size_t pieceSize,
                  const std::function<void(size_t received)>& afterEach = nullptr, bool finalCallApart = false)
{
    std::vector<uint8_t> received;
    for (size_t at = 0; at < archive.size(); at += pieceSize)
    {
        const size_t end = std::min(archive.size(), at + pieceSize);
        received.insert(received.end(), archive.begin() + long(at), archive.begin() + long(end));
        reader.FeedData(received.data(), int64_t(received.size()), end == archive.size() && !finalCallApart);
        if (afterEach)
            afterEach(end);
    }
    if (finalCallApart)
        reader.FeedData(received.data(), int64_t(received.size()), true);
}

// Name -> size and a hash of the bytes: short to print when a test fails.
using FileSummary = std::map<std::string, std::pair<int32_t, uint32_t>>;

uint32_t HashBytes(const uint8_t* bytes, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t n = 0; n < size; ++n)
        hash = (hash ^ bytes[n]) * 16777619u;
    return hash;
}

FileSummary Summary(const std::map<std::string, std::vector<uint8_t>>& files)
{
    FileSummary summary;
    for (const auto& [name, bytes] : files)
        summary[name] = {int32_t(bytes.size()), HashBytes(bytes.data(), bytes.size())};
    return summary;
}

FileSummary FilesOf(const WebStreamReader& reader)
{
    FileSummary summary;
    if (const WebStreamDecompressor* decompressor = reader.GetDecompressor())
    {
        for (const auto& [name, file] : decompressor->GetFiles())
            summary[name] = {file.size, HashBytes(file.data, size_t(file.size))};
    }
    return summary;
}

std::vector<uint8_t> DecompressedBytes(const WebStreamReader& reader)
{
    const WebStreamDecompressor* decompressor = reader.GetDecompressor();
    if (decompressor == nullptr)
        return {};
    return std::vector<uint8_t>(decompressor->GetData(), decompressor->GetData() + decompressor->GetOutputPosition());
}
} // namespace

TEST(WebStreamReader, PiecesOfAnySizeGiveWhatTheWholeArchiveGives)
{
    struct Case
    {
        const char* what;
        LzmaStreamOptions options;
    };
    LzmaStreamOptions withEndMarker;
    withEndMarker.endMarker = true;
    LzmaStreamOptions sizeWithHighHalf;
    sizeWithHighHalf.sizeHighHalf = 0xffffffffu;
    LzmaStreamOptions otherProperties;
    otherProperties.lc = 0;
    otherProperties.lp = 4;
    otherProperties.pb = 4;
    otherProperties.dictionarySize = 0;
    const Case cases[] = {
        {"no end marker", LzmaStreamOptions()},
        {"end marker after the last byte", withEndMarker},
        {"upper half of the stored size set", sizeWithHighHalf},
        {"lc 0, lp 4, pb 4, dictionary size 0", otherProperties},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WebArchiveWriter writer = TwoLevelArchive();
        writer.GetLzmaOptions() = c.options;
        const std::vector<uint8_t> archive = writer.Build();
        ASSERT_FALSE(archive.empty());

        HeldReader whole;
        whole->FeedData(archive.data(), int64_t(archive.size()), true);
        EXPECT_EQ(whole->GetError(), "");
        EXPECT_EQ(whole->GetLevelsComplete(), 2);
        EXPECT_TRUE(DecompressedBytes(*whole) == writer.BuildPayload());
        const FileSummary expected = Summary({
            {"level0", NoiseBytes(3000, 1)},
            {"sharedassets0", TextBytes(std::string(5000, 'a') + "tail")},
            {"Folder/Named File", NoiseBytes(20000, 2)},
        });
        EXPECT_EQ(FilesOf(*whole), expected);

        // The last size brings the whole archive before the final call.
        for (size_t pieceSize : {size_t(1), size_t(7), size_t(4096), archive.size()})
        {
            SCOPED_TRACE(pieceSize);
            HeldReader pieces;
            int32_t levels = 0;
            FeedInPieces(
                *pieces, archive, pieceSize,
                [&](size_t)
                {
                    // Levels only ever complete, and a complete level's files
                    // are there whole.
                    ASSERT_GE(pieces->GetLevelsComplete(), levels);
                    levels = pieces->GetLevelsComplete();
                    if (levels >= 1)
                    {
                        EXPECT_EQ(FilesOf(*pieces).at("level0"), expected.at("level0"));
                    }
                },
                pieceSize == archive.size());
            EXPECT_EQ(pieces->GetError(), "");
            EXPECT_EQ(pieces->GetLevelsComplete(), 2);
            EXPECT_TRUE(DecompressedBytes(*pieces) == DecompressedBytes(*whole));
            EXPECT_EQ(FilesOf(*pieces), expected);
        }
    }
}

TEST(WebStreamReader, FirstLevelLoadsBeforeTheRestHasArrived)
{
    WebArchiveWriter writer = TwoLevelArchive();
    const std::vector<uint8_t> archive = writer.Build();
    HeldReader reader;
    size_t receivedAtFirstLevel = 0;
    FeedInPieces(*reader, archive, 64,
                 [&](size_t received)
                 {
                     if (reader->GetLevelsComplete() == 1 && receivedAtFirstLevel == 0)
                         receivedAtFirstLevel = received;
                 });
    // The noise of the last file codes to about its size, so the first
    // level is ready well before it has arrived.
    EXPECT_GT(receivedAtFirstLevel, 0u);
    EXPECT_LT(receivedAtFirstLevel, archive.size() - 10000);
}

TEST(WebStreamReader, HeaderNeedsMoreDataUntilTheLastLevelEntryHasArrived)
{
    WebArchiveWriter writer;
    writer.AddLevel(1, 10);
    writer.AddLevel(2, 20);
    const std::vector<uint8_t> header = writer.BuildHeader();
    for (size_t size = 0; size < header.size(); ++size)
    {
        WebStreamHeader parsed;
        EXPECT_EQ(WebStreamReader::ParseHeader(parsed, header.data(), int64_t(size)),
                  WebStreamHeaderResult::kNeedsMoreData)
            << size;
        EXPECT_FALSE(parsed.complete);
    }
    WebStreamHeader parsed;
    ASSERT_EQ(WebStreamReader::ParseHeader(parsed, header.data(), int64_t(header.size())),
              WebStreamHeaderResult::kComplete);
    EXPECT_TRUE(parsed.complete);
    EXPECT_EQ(parsed.firstText, "korva tests");
    EXPECT_EQ(parsed.secondText, "1.0");
    EXPECT_EQ(parsed.headerSize, header.size());
    EXPECT_EQ(parsed.levelsNeeded, 2);
    ASSERT_EQ(parsed.levels.size(), 2u);
    EXPECT_EQ(parsed.levels[1].storedNumber, 2);
    EXPECT_EQ(parsed.levels[1].byteCount, 20);
}

TEST(WebStreamReader, ShortSignatureIsRefusedAsSoonAsItEnds)
{
    const uint8_t bytes[] = {'K', 'o', 'r', 'v', 'a', 'W', 'e', 0, 'x'};
    WebStreamHeader parsed;
    EXPECT_EQ(WebStreamReader::ParseHeader(parsed, bytes, 7), WebStreamHeaderResult::kNeedsMoreData);
    EXPECT_EQ(WebStreamReader::ParseHeader(parsed, bytes, 8), WebStreamHeaderResult::kInvalid);
}

// A download that is no archive is told apart by its first bytes, not by a
// search for the signature's end through everything received.
TEST(WebStreamReader, DataThatDiffersFromTheSignatureIsRefusedAtOnce)
{
    const uint8_t page[] = {'<', 'h', 't', 'm', 'l'};
    const uint8_t close[] = {'K', 'o', 'r', 'v', 'b'};
    WebStreamHeader parsed;
    EXPECT_EQ(WebStreamReader::ParseHeader(parsed, page, 1), WebStreamHeaderResult::kInvalid);
    EXPECT_EQ(WebStreamReader::ParseHeader(parsed, close, 4), WebStreamHeaderResult::kNeedsMoreData);
    EXPECT_EQ(WebStreamReader::ParseHeader(parsed, close, 5), WebStreamHeaderResult::kInvalid);
}

namespace
{
// The 13-byte LZMA header of the two-level archive's stream with one byte
// replaced.
std::vector<uint8_t> StreamWithByte(size_t at, uint8_t value)
{
    std::vector<uint8_t> stream = EncodeLzmaStream(TwoLevelArchive().BuildPayload(), LzmaStreamOptions());
    stream[at] = value;
    return stream;
}

std::vector<uint8_t> StreamDeclaring(uint32_t size, bool endMarker)
{
    LzmaStreamOptions options;
    options.endMarker = endMarker;
    std::vector<uint8_t> stream = EncodeLzmaStream(TwoLevelArchive().BuildPayload(), options);
    for (int n = 0; n < 4; ++n)
        stream[size_t(5 + n)] = uint8_t(size >> (8 * n));
    return stream;
}
} // namespace

TEST(WebStreamReader, HostileArchivesAreRefusedAndLeaveNothing)
{
    const uint32_t payloadSize = uint32_t(TwoLevelArchive().BuildPayload().size());
    struct Case
    {
        const char* what;
        std::function<void(WebArchiveWriter&)> change;
        int64_t maximumSize = kLargestWebArchive;
    };
    const Case cases[] = {
        {"other signature", [](WebArchiveWriter& w) { w.SetSignature("KorvaWee"); }},
        {"more levels needed than listed", [](WebArchiveWriter& w) { w.SetLevelsNeeded(3); }},
        {"negative levels needed", [](WebArchiveWriter& w) { w.SetLevelsNeeded(0x80000000u); }},
        {"negative level count",
         [](WebArchiveWriter& w)
         {
             w.SetLevelCount(0xffffffffu);
             w.SetLevelsNeeded(0);
         }},
        {"level count past the header size", [](WebArchiveWriter& w) { w.SetLevelCount(0x7fffffffu); }},
        {"header size inside the header", [](WebArchiveWriter& w) { w.SetHeaderSize(20); }},
        {"negative level byte count", [](WebArchiveWriter& w) { w.AddLevel(3, 0x80000000u); }},
        {"negative stored level number", [](WebArchiveWriter& w) { w.AddLevel(0xfffffffeu, 4); }},
        {"level needing more bytes than the archive holds",
         [=](WebArchiveWriter& w) { w.AddLevel(3, payloadSize + 1); }},
        {"properties byte 225", [](WebArchiveWriter& w) { w.SetStream(StreamWithByte(0, 225)); }},
        // lc 4, lp 1: the byte allows it, the decoder does not.
        {"lc + lp above 4", [](WebArchiveWriter& w) { w.SetStream(StreamWithByte(0, 4 + 9 * 1 + 45 * 2)); }},
        {"negative uncompressed size", [](WebArchiveWriter& w) { w.SetStream(StreamWithByte(8, 0x80)); }},
        {"uncompressed size past the reader's limit", [](WebArchiveWriter&) {}, 1000},
        // The range coder's first byte is always 0.
        {"corrupt coded data", [](WebArchiveWriter& w) { w.SetStream(StreamWithByte(13, 0xff)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WebArchiveWriter writer = TwoLevelArchive();
        c.change(writer);
        const std::vector<uint8_t> archive = writer.Build();
        for (size_t pieceSize : {archive.size(), size_t(1)})
        {
            SCOPED_TRACE(pieceSize);
            LogCapture log;
            HeldReader reader(c.maximumSize);
            FeedInPieces(*reader, archive, pieceSize);
            EXPECT_EQ(reader->GetError(), kInvalidWebArchiveMessage);
            EXPECT_TRUE(log.Contains(kInvalidWebArchiveMessage));
            EXPECT_EQ(reader->GetLevelsComplete(), 0);
            EXPECT_TRUE(FilesOf(*reader).empty());
            // A failed reader ignores what comes after.
            reader->FeedData(archive.data(), int64_t(archive.size()), true);
            EXPECT_EQ(reader->GetLevelsComplete(), 0);
        }
    }
}

// The decoder is told the declared size: data that goes on past it, or ends
// before it, is an error whether it arrives whole or in pieces; levels that
// were complete before the error stay complete. (The file table is read when
// a level completes, so it depends on how far the bytes had come then.)
TEST(WebStreamReader, StreamsThatDisagreeWithTheirDeclaredSizeAreRefused)
{
    const uint32_t payloadSize = uint32_t(TwoLevelArchive().BuildPayload().size());
    struct Case
    {
        const char* what;
        std::vector<uint8_t> stream;
    };
    const Case cases[] = {
        {"coded data past the declared size", StreamDeclaring(payloadSize - 100, false)},
        {"coded data and an end marker past the declared size", StreamDeclaring(payloadSize - 100, true)},
        {"end marker before the declared size", StreamDeclaring(payloadSize + 100, true)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WebArchiveWriter writer;
        writer.AddLevel(1, 0);
        writer.SetStream(c.stream);
        const std::vector<uint8_t> archive = writer.Build();

        LogCapture log;
        HeldReader whole;
        whole->FeedData(archive.data(), int64_t(archive.size()), true);
        EXPECT_EQ(whole->GetError(), kInvalidWebArchiveMessage);
        HeldReader pieces;
        FeedInPieces(*pieces, archive, 1);
        EXPECT_EQ(pieces->GetError(), kInvalidWebArchiveMessage);
        EXPECT_EQ(pieces->GetLevelsComplete(), 1);
        EXPECT_EQ(whole->GetLevelsComplete(), 1);
        EXPECT_LE(whole->GetDecompressor()->GetOutputPosition(), whole->GetDecompressor()->GetUncompressedSize());
    }
}

// The download's thread and the main thread both hold the reader; whichever
// lets go last deletes it, once.
TEST(WebStreamReader, HoldersOnSeveralThreadsReleaseItOnce)
{
    const std::vector<uint8_t> archive = TwoLevelArchive().Build();
    WebStreamHandle reader(new WebStreamReader());
    std::vector<std::thread> threads;
    threads.emplace_back([held = reader, &archive] { FeedInPieces(*held, archive, 4096); });
    for (int n = 0; n < 3; ++n)
    {
        threads.emplace_back(
            [held = reader]
            {
                for (int copy = 0; copy < 1000; ++copy)
                {
                    WebStreamHandle again = held;
                    again.Reset();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(reader->GetLevelsComplete(), 2);
}
