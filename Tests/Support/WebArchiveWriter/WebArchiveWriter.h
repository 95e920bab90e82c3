#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the writer codes the LZMA stream.
struct LzmaStreamOptions
{
    // The encoder's preset (0 fastest to 9 smallest), before the fields below.
    uint32_t preset = 6;
    uint32_t lc = 3;
    uint32_t lp = 0;
    uint32_t pb = 2;
    uint32_t dictionarySize = 1u << 16;
    // Ends the coded data with an end marker after the last byte.
    bool endMarker = false;
    // Stored in the upper half of the header's 8-byte size.
    uint32_t sizeHighHalf = 0;
};

// The 13-byte header (properties, dictionary size, 8-byte size) and the raw
// LZMA1 data of bytes; empty when the encoder refuses the options.
std::vector<uint8_t> EncodeLzmaStream(const std::vector<uint8_t>& bytes, const LzmaStreamOptions& options);

// Builds web archives: a big-endian header with its level entries, then one
// LZMA stream of the decompressed data, which starts with the table of
// files (count, then name, offset and size per file) followed by the files'
// bytes in the order they were added. Every field can be set to anything, so
// tests can build hostile archives too.
class WebArchiveWriter
{
public:
    // Adds a file after the ones already added.
    void AddFile(const std::string& name, const std::vector<uint8_t>& bytes);
    // A level that is complete once every file added so far is decompressed.
    void AddLevelAtFilesSoFar(int32_t storedNumber = 1);
    // A level entry with exactly these stored numbers.
    void AddLevel(uint32_t storedNumber, uint32_t byteCount);

    // The decompressed data: table and files.
    std::vector<uint8_t> BuildPayload() const;
    // The header alone; the stream starts right after it unless a header
    // size was set.
    std::vector<uint8_t> BuildHeader() const;
    // Header and stream of BuildPayload(), or of the payload set below.
    std::vector<uint8_t> Build() const;

    // Overrides for hostile archives.
    void SetSignature(const std::string& signature) { m_Signature = signature; }
    void SetHeaderSize(uint32_t size)
    {
        m_HeaderSize = size;
        m_HasHeaderSize = true;
    }
    // Default: the number of level entries, or 0 without any.
    void SetLevelsNeeded(uint32_t count)
    {
        m_LevelsNeeded = count;
        m_HasLevelsNeeded = true;
    }
    void SetLevelCount(uint32_t count)
    {
        m_LevelCount = count;
        m_HasLevelCount = true;
    }
    void SetPayload(const std::vector<uint8_t>& payload)
    {
        m_Payload = payload;
        m_HasPayload = true;
    }
    // Replaces the whole LZMA stream.
    void SetStream(const std::vector<uint8_t>& stream)
    {
        m_Stream = stream;
        m_HasStream = true;
    }
    LzmaStreamOptions& GetLzmaOptions() { return m_LzmaOptions; }

private:
    struct File
    {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    struct Level
    {
        uint32_t storedNumber = 0;
        uint32_t byteCount = 0;
        // Index of the first file not needed, or -1 for a fixed byte count.
        int32_t filesNeeded = -1;
    };

    uint32_t TableSize() const;

    std::vector<File> m_Files;
    std::vector<Level> m_Levels;
    std::string m_Signature = "KorvaWeb";
    uint32_t m_HeaderSize = 0;
    bool m_HasHeaderSize = false;
    uint32_t m_LevelsNeeded = 0;
    bool m_HasLevelsNeeded = false;
    uint32_t m_LevelCount = 0;
    bool m_HasLevelCount = false;
    std::vector<uint8_t> m_Payload;
    bool m_HasPayload = false;
    std::vector<uint8_t> m_Stream;
    bool m_HasStream = false;
    LzmaStreamOptions m_LzmaOptions;
};
