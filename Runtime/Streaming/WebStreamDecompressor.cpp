#include "Runtime/Streaming/WebStreamDecompressor.h"

#include "Runtime/Serialize/MetadataCursor.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <lzma.h>
#include <new>

namespace
{
constexpr int64_t kLzmaHeaderSize = 13;
// Properties bytes from 225 on name no valid lc, lp, pb.
constexpr uint8_t kPropertiesLimit = 225;
// liblzma takes no smaller dictionary.
constexpr uint32_t kSmallestDictionary = 4096;
// Each table entry takes at least an empty name, an offset and a size.
constexpr int64_t kSmallestTableEntry = 1 + 4 + 4;

uint32_t ReadLittleEndianUInt32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
} // namespace

struct WebStreamDecompressor::Decoder
{
    lzma_stream stream = LZMA_STREAM_INIT;

    ~Decoder() { lzma_end(&stream); }
};

WebStreamDecompressor::WebStreamDecompressor() = default;
WebStreamDecompressor::~WebStreamDecompressor() = default;

WebStreamDecompressor::InitResult WebStreamDecompressor::Init(const uint8_t* stream, int64_t length,
                                                              int64_t maximumSize)
{
    if (length < kLzmaHeaderSize)
        return InitResult::kNeedsMoreData;

    const uint8_t properties = stream[0];
    if (properties >= kPropertiesLimit)
        return InitResult::kInvalid;
    lzma_options_lzma options{};
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    // The decoder refuses lc + lp above 4 although the byte can name it.
    if (options.lc + options.lp > LZMA_LCLP_MAX)
        return InitResult::kInvalid;

    // Only the low half of the stored 64-bit size counts.
    const int32_t uncompressedSize = static_cast<int32_t>(ReadLittleEndianUInt32(stream + 5));
    if (uncompressedSize < 0 || uncompressedSize > maximumSize)
        return InitResult::kInvalid;

    // A dictionary larger than the whole output is never used: capping it
    // keeps a hostile header from reserving memory the archive cannot need.
    const uint32_t storedDictionary = std::max<uint32_t>(ReadLittleEndianUInt32(stream + 1), 1);
    options.dict_size =
        std::max(kSmallestDictionary, std::min(storedDictionary, static_cast<uint32_t>(uncompressedSize)));
    // Streams may end with an end marker right after the declared size.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options.ext_size_low = static_cast<uint32_t>(uncompressedSize);
    options.ext_size_high = 0;

    auto decoder = std::make_unique<Decoder>();
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_raw_decoder(&decoder->stream, filters) != LZMA_OK)
        return InitResult::kInvalid;

    // Pages are only touched as bytes are decoded into them.
    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[std::max<size_t>(size_t(uncompressedSize), 1)]);
    if (output == nullptr)
    {
        PrintToConsole("Could not allocate decompress buffer (size %d)\n", uncompressedSize);
        return InitResult::kOutOfMemory;
    }

    m_Decoder = std::move(decoder);
    m_Output = std::move(output);
    m_Files.clear();
    m_InputPosition = kLzmaHeaderSize;
    m_OutputPosition = 0;
    m_UncompressedSize = uncompressedSize;
    m_DictionarySize = storedDictionary;
    m_PropertiesByte = properties;
    m_Failed = false;
    m_Ended = false;
    return InitResult::kReady;
}

bool WebStreamDecompressor::Decompress(const uint8_t* stream, int64_t length, bool final)
{
    if (m_Output == nullptr || m_Decoder == nullptr)
    {
        PrintToConsole("Decompress buffer is null!\n");
        return false;
    }
    if (m_Failed)
        return false;
    // The decoder checks what follows the last byte (an end marker or
    // nothing) in the call that decodes that byte, and liblzma fails that
    // check when the marker is split across calls. So the last byte waits for
    // the download's final call, when all the input is there at once.
    const int64_t outputLimit = final ? m_UncompressedSize : m_UncompressedSize - 1;
    // The final call decodes that byte even when the earlier calls took in
    // every input byte already (a download that arrived in one piece).
    if (m_Ended || (length <= m_InputPosition && !final) || m_OutputPosition >= outputLimit)
        return true;

    lzma_stream& decoder = m_Decoder->stream;
    decoder.next_in = stream + m_InputPosition;
    decoder.avail_in = static_cast<size_t>(length - m_InputPosition);
    decoder.next_out = m_Output.get() + m_OutputPosition;
    decoder.avail_out = static_cast<size_t>(outputLimit - m_OutputPosition);
    // Truncated input is not an error here: the download may go on, or has
    // ended and the caller decides; the decoder never gets a finish request.
    const lzma_ret result = lzma_code(&decoder, LZMA_RUN);
    m_InputPosition = length - static_cast<int64_t>(decoder.avail_in);
    m_OutputPosition = outputLimit - static_cast<int64_t>(decoder.avail_out);
    decoder.next_in = nullptr;
    decoder.next_out = nullptr;
    if (result == LZMA_STREAM_END)
    {
        m_Ended = true;
        return true;
    }
    // No progress is possible until more input or room arrives.
    if (result == LZMA_OK || result == LZMA_BUF_ERROR)
        return true;
    m_Failed = true;
    return false;
}

bool WebStreamDecompressor::ParseFileTable()
{
    m_Files.clear();
    if (m_Output == nullptr || m_OutputPosition < 4)
        return false;

    const uint8_t* cursor = m_Output.get();
    const uint8_t* const end = m_Output.get() + m_OutputPosition;
    // The table is big-endian.
    MetadataCursor reader(cursor, end, true);
    uint32_t count = 0;
    reader.Read(count);
    if (count == 0 || (count & 0x80000000u) != 0)
        return true;
    // Not every entry can be there yet: wait without walking them.
    if (!reader.Fits(count, kSmallestTableEntry))
        return false;

    const uint64_t available = static_cast<uint64_t>(m_OutputPosition);
    WebArchiveFileTable files;
    for (uint32_t n = 0; n < count; ++n)
    {
        std::string name;
        uint32_t offset = 0;
        uint32_t size = 0;
        if (!reader.ReadZeroTerminated(name) || !reader.Read(offset) || !reader.Read(size))
            return false;
        // Unsigned 64-bit, so no offset and size can wrap past the end.
        if (uint64_t(offset) <= available && uint64_t(size) <= available - offset)
            files.insert_or_assign(std::move(name), WebArchiveFile{int32_t(size), m_Output.get() + offset});
    }
    m_Files = std::move(files);
    return true;
}
