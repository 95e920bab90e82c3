/*
 * Builds an archive in layers: a payload of file table and file bytes, an LZMA stream around it
 * and a big-endian header in front. Build joins BuildHeader's result with either the stream that
 * was set or the encoded result of BuildPayload. The numbers follow from the added files and
 * levels unless an override replaces them. TableSize must match the table BuildPayload writes,
 * since file offsets and level sizes both start from it.
 */
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"

#include <algorithm>
#include <lzma.h>

namespace
{
void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void AppendLittleEndian(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 24));
}

void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    // This closing zero is the extra byte per name that TableSize counts.
    out.push_back(0);
}
} // namespace

std::vector<uint8_t> EncodeLzmaStream(const std::vector<uint8_t>& bytes, const LzmaStreamOptions& options)
{
    lzma_options_lzma lzmaOptions{};
    // The preset fills the whole struct, so it has to run before the options below replace some of
    // its fields. It returns true when it does not know the preset.
    if (lzma_lzma_preset(&lzmaOptions, options.preset))
        return {};
    lzmaOptions.lc = options.lc;
    lzmaOptions.lp = options.lp;
    lzmaOptions.pb = options.pb;
    // The header keeps the size asked for; the encoder takes no dictionary
    // under 4 KB.
    lzmaOptions.dict_size = std::max<uint32_t>(options.dictionarySize, LZMA_DICT_SIZE_MIN);
    lzmaOptions.ext_flags = options.endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzmaOptions.ext_size_low = uint32_t(bytes.size());
    lzmaOptions.ext_size_high = 0;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &lzmaOptions}, {LZMA_VLI_UNKNOWN, nullptr}};

    std::vector<uint8_t> out;
    // The three properties share one byte: the defaults lc 3, lp 0 and pb 2 give (2 * 5 + 0) * 9 +
    // 3 = 93.
    out.push_back(uint8_t((options.pb * 5 + options.lp) * 9 + options.lc));
    AppendLittleEndian(out, options.dictionarySize);
    AppendLittleEndian(out, uint32_t(bytes.size()));
    // A value of 1 makes the header declare 4 GiB more than the data holds.
    AppendLittleEndian(out, options.sizeHighHalf);

    lzma_stream stream = LZMA_STREAM_INIT;
    // The raw encoder writes no header of its own, which is why the bytes above are put together
    // by hand.
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return {};
    const size_t headerSize = out.size();
    // Room for data that does not shrink: 1000 input bytes get 1000 + 500 + 1024 = 2524.
    out.resize(headerSize + bytes.size() + bytes.size() / 2 + 1024);
    stream.next_in = bytes.data();
    stream.avail_in = bytes.size();
    stream.next_out = out.data() + headerSize;
    stream.avail_out = out.size() - headerSize;
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    const size_t written = out.size() - headerSize - stream.avail_out;
    lzma_end(&stream);
    // A single call has to finish the stream; running out of room also ends here, with an empty
    // result.
    if (result != LZMA_STREAM_END)
        return {};
    out.resize(headerSize + written);
    return out;
}

void WebArchiveWriter::AddFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    m_Files.push_back({name, bytes});
}

void WebArchiveWriter::AddLevelAtFilesSoFar(int32_t storedNumber)
{
    // Keeps the number of files instead of a byte count: files added later still enlarge the
    // table, so BuildHeader does the sum.
    m_Levels.push_back({uint32_t(storedNumber), 0, int32_t(m_Files.size())});
}

void WebArchiveWriter::AddLevel(uint32_t storedNumber, uint32_t byteCount)
{
    m_Levels.push_back({storedNumber, byteCount, -1});
}

uint32_t WebArchiveWriter::TableSize() const
{
    // 4 bytes for the count, then each name with its zero and two 4-byte numbers: one file named
    // "a" gives 4 + 1 + 1 + 8 = 14.
    uint32_t size = 4;
    for (const File& file : m_Files)
        size += uint32_t(file.name.size()) + 1 + 8;
    return size;
}

std::vector<uint8_t> WebArchiveWriter::BuildPayload() const
{
    // A payload that was set is returned as it is, without the added files.
    if (m_HasPayload)
        return m_Payload;
    std::vector<uint8_t> out;
    AppendBigEndian(out, uint32_t(m_Files.size()));
    // Offsets count from the start of the decompressed payload, so the first file begins right
    // behind the table.
    uint32_t offset = TableSize();
    for (const File& file : m_Files)
    {
        AppendText(out, file.name);
        AppendBigEndian(out, offset);
        AppendBigEndian(out, uint32_t(file.bytes.size()));
        offset += uint32_t(file.bytes.size());
    }
    for (const File& file : m_Files)
        out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    return out;
}

std::vector<uint8_t> WebArchiveWriter::BuildHeader() const
{
    std::vector<uint8_t> out;
    AppendText(out, m_Signature);
    AppendBigEndian(out, 1);
    AppendText(out, "korva tests");
    AppendText(out, "1.0");
    AppendBigEndian(out, 0);
    const size_t headerSizeAt = out.size();
    // Holds the place of the header size, which is known only after the level entries and is
    // written over these four bytes below.
    AppendBigEndian(out, 0);
    const uint32_t levelCount = m_HasLevelCount ? m_LevelCount : uint32_t(m_Levels.size());
    // Falls back to the count written next, so overriding the level count changes this number too.
    AppendBigEndian(out, m_HasLevelsNeeded ? m_LevelsNeeded : levelCount);
    AppendBigEndian(out, levelCount);
    for (const Level& level : m_Levels)
    {
        uint32_t byteCount = level.byteCount;
        if (level.filesNeeded >= 0)
        {
            // With a 14-byte table and needed files of 10 and 20 bytes the level is complete at 44
            // bytes.
            byteCount = TableSize();
            for (int32_t n = 0; n < level.filesNeeded; ++n)
                byteCount += uint32_t(m_Files[size_t(n)].bytes.size());
        }
        AppendBigEndian(out, level.storedNumber);
        AppendBigEndian(out, byteCount);
    }
    const uint32_t headerSize = m_HasHeaderSize ? m_HeaderSize : uint32_t(out.size());
    out[headerSizeAt] = uint8_t(headerSize >> 24);
    out[headerSizeAt + 1] = uint8_t(headerSize >> 16);
    out[headerSizeAt + 2] = uint8_t(headerSize >> 8);
    out[headerSizeAt + 3] = uint8_t(headerSize);
    return out;
}

std::vector<uint8_t> WebArchiveWriter::Build() const
{
    std::vector<uint8_t> out = BuildHeader();
    const std::vector<uint8_t> stream = m_HasStream ? m_Stream : EncodeLzmaStream(BuildPayload(), m_LzmaOptions);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}
