#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// One file of a web archive: its bytes inside the decompressed buffer.
struct WebArchiveFile
{
    int32_t size = 0;
    const uint8_t* data = nullptr;
};

// File name -> file, for the files whose bytes are all decompressed.
using WebArchiveFileTable = std::map<std::string, WebArchiveFile>;

// Decodes the LZMA stream of a web archive (the 13-byte header of
// properties, dictionary size and uncompressed size, then the coded data)
// into one buffer allocated once at the declared size, resuming whenever
// more of the stream has arrived, and reads the table of contained files
// from the start of that buffer. The decoder is told the declared size, so
// it never writes past it: a stream that codes more data, or ends early, is
// a decoder error. Used by one thread at a time.
class WebStreamDecompressor
{
public:
    enum class InitResult
    {
        kNeedsMoreData = -1,
        kReady = 0,
        kInvalid = 1,
        kOutOfMemory = 2,
    };

    WebStreamDecompressor();
    ~WebStreamDecompressor();
    WebStreamDecompressor(const WebStreamDecompressor&) = delete;
    WebStreamDecompressor& operator=(const WebStreamDecompressor&) = delete;

    // stream: the first length bytes of the LZMA stream. kInvalid for
    // properties the decoder cannot take (lc + lp above 4 included), a
    // declared size below 0 or above maximumSize, or no memory for the
    // decoder; kOutOfMemory (after printing why) when the output buffer
    // cannot be allocated.
    InitResult Init(const uint8_t* stream, int64_t length, int64_t maximumSize);

    // Decodes what has arrived past the input position; stream is the start
    // of the LZMA stream and length all that is there now (it may move
    // between calls). The last decompressed byte is only produced by the
    // final call, which also checks how the stream ends. Truncated data
    // waits for more, final or not. False on a decoder error; every later
    // call fails too.
    bool Decompress(const uint8_t* stream, int64_t length, bool final);

    // Rebuilds the table from the decompressed bytes: true when every entry
    // could be read (files whose bytes are not all there yet are left out),
    // false (and an empty table) while the table itself is incomplete. A name
    // stored twice keeps its last entry.
    bool ParseFileTable();

    const WebArchiveFileTable& GetFiles() const { return m_Files; }
    // The decompressed bytes: GetOutputPosition() of GetUncompressedSize().
    const uint8_t* GetData() const { return m_Output.get(); }
    int64_t GetOutputPosition() const { return m_OutputPosition; }
    int32_t GetUncompressedSize() const { return m_UncompressedSize; }
    // Bytes of the stream consumed, the 13-byte header included.
    int64_t GetInputPosition() const { return m_InputPosition; }
    // Properties of the stream, for tools that describe it.
    uint32_t GetDictionarySize() const { return m_DictionarySize; }
    uint8_t GetPropertiesByte() const { return m_PropertiesByte; }

private:
    struct Decoder;

    std::unique_ptr<Decoder> m_Decoder;
    std::unique_ptr<uint8_t[]> m_Output;
    WebArchiveFileTable m_Files;
    int64_t m_InputPosition = 0;
    int64_t m_OutputPosition = 0;
    int32_t m_UncompressedSize = 0;
    uint32_t m_DictionarySize = 0;
    uint8_t m_PropertiesByte = 0;
    bool m_Failed = false;
    bool m_Ended = false;
};
