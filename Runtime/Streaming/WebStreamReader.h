#pragma once

#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WebStreamDecompressor;

// One level entry of a web archive's header.
struct WebStreamLevel
{
    // Stored, not interpreted.
    int32_t storedNumber = 0;
    // Decompressed bytes that must be there before the level can load.
    int32_t byteCount = 0;
};

// The big-endian header of a web archive: the signature "KorvaWeb", two
// numbers and two texts the player keeps without reading them, the offset of
// the LZMA stream, how many levels a game needs before it starts and the
// level entries.
struct WebStreamHeader
{
    uint32_t firstNumber = 0;
    std::string firstText;
    std::string secondText;
    uint32_t fourthNumber = 0;
    uint32_t headerSize = 0;
    int32_t levelsNeeded = 0;
    std::vector<WebStreamLevel> levels;
    bool complete = false;
};

enum class WebStreamHeaderResult
{
    kComplete = 0,
    kNeedsMoreData = 1,
    kInvalid = 2,
};

// The message of every refused archive.
inline constexpr const char* kInvalidWebArchiveMessage = "Invalid Korva Web File.";
// Archives declare their decompressed size as a signed 32-bit number.
inline constexpr int64_t kLargestWebArchive = 0x7fffffff;

// Reads a web archive while it downloads: the download hands it everything
// received so far after every chunk; it parses the header once it is
// complete, decodes the LZMA stream as it arrives and counts the levels
// whose bytes and file table are complete, so finished files can be used
// while the rest still arrives. A refused archive keeps its error and ignores
// every later call; truncated data is never an error, it waits for more.
//
// Shared between the download and what is made from the archive (an asset
// bundle whose files point into the decompressed bytes): made with a count
// of 0, it deletes itself when Release brings the count below 1. Retain and
// Release may come from any thread; FeedData from one thread at a time, and
// the file table and bytes are read only after the feeding has finished.
class WebStreamReader
{
public:
    // maximumSize bounds the decompressed size an archive may declare.
    explicit WebStreamReader(int64_t maximumSize = kLargestWebArchive);
    WebStreamReader(const WebStreamReader&) = delete;
    WebStreamReader& operator=(const WebStreamReader&) = delete;

    // Reads the header from the start of data: complete, needs more data, or
    // not a web archive (also used on a download's first bytes, with a
    // scratch header, to tell whether it is one). The level list is filled
    // only once all its entries are there.
    static WebStreamHeaderResult ParseHeader(WebStreamHeader& header, const uint8_t* data, int64_t size);

    // data: everything received so far (it may move between calls); final:
    // the download's last call.
    void FeedData(const uint8_t* data, int64_t size, bool final);

    void Retain();
    void Release();

    const WebStreamHeader& GetHeader() const { return m_Header; }
    // Null until the LZMA header has arrived.
    const WebStreamDecompressor* GetDecompressor() const { return m_Decompressor.get(); }
    // Levels whose bytes and file table are complete, in header order.
    int32_t GetLevelsComplete() const { return m_LevelsComplete; }
    // The archive has levels and every one is complete: a game needs nothing
    // more from the download.
    bool IsComplete() const;
    // Empty while all is well.
    const std::string& GetError() const { return m_Error; }
    bool HasFailed() const { return !m_Error.empty(); }

    // The asset bundle made from this archive; 0 until one is.
    InstanceID GetAssetBundle() const { return m_AssetBundle; }
    void SetAssetBundle(InstanceID bundle) { m_AssetBundle = bundle; }

private:
    ~WebStreamReader();
    void Fail(const char* message);

    WebStreamHeader m_Header;
    std::unique_ptr<WebStreamDecompressor> m_Decompressor;
    std::string m_Error;
    int64_t m_MaximumSize;
    int32_t m_LevelsComplete = 0;
    InstanceID m_AssetBundle = 0;
    Mutex m_Lock;
    int32_t m_ReferenceCount = 0;
};

// A counted reference to a reader: retains it when made or copied, releases
// it when dropped.
class WebStreamHandle
{
public:
    WebStreamHandle() = default;
    explicit WebStreamHandle(WebStreamReader* reader);
    WebStreamHandle(const WebStreamHandle& other);
    WebStreamHandle& operator=(const WebStreamHandle& other);
    ~WebStreamHandle();

    WebStreamReader* Get() const { return m_Reader; }
    WebStreamReader& operator*() const { return *m_Reader; }
    WebStreamReader* operator->() const { return m_Reader; }
    explicit operator bool() const { return m_Reader != nullptr; }
    void Reset();

private:
    WebStreamReader* m_Reader = nullptr;
};
