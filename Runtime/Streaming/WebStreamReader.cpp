#include "Runtime/Streaming/WebStreamReader.h"

#include "Runtime/Serialize/MetadataCursor.h"
#include "Runtime/Streaming/WebStreamDecompressor.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr char kSignature[] = "KorvaWeb";
constexpr int64_t kLevelEntrySize = 8;
} // namespace

WebStreamReader::WebStreamReader(int64_t maximumSize)
    : m_MaximumSize(maximumSize)
{
}

WebStreamReader::~WebStreamReader() = default;

WebStreamHeaderResult WebStreamReader::ParseHeader(WebStreamHeader& header, const uint8_t* data, int64_t size)
{
    if (data == nullptr || size < 0)
        return WebStreamHeaderResult::kNeedsMoreData;
    // Bytes that already differ from the signature end the question: a
    // download that is no archive is not searched for a terminating zero
    // again with every piece that arrives.
    const size_t signatureBytes = std::min<size_t>(sizeof(kSignature), static_cast<size_t>(size));
    if (std::memcmp(data, kSignature, signatureBytes) != 0)
        return WebStreamHeaderResult::kInvalid;
    const uint8_t* cursor = data;
    // Every number of the header is big-endian.
    MetadataCursor reader(cursor, data + size, true);

    std::string signature;
    if (!reader.ReadZeroTerminated(signature))
        return WebStreamHeaderResult::kNeedsMoreData;
    if (signature != kSignature)
        return WebStreamHeaderResult::kInvalid;

    WebStreamHeader parsed;
    uint32_t levelsNeeded = 0;
    uint32_t levelCount = 0;
    if (!reader.Read(parsed.firstNumber) || !reader.ReadZeroTerminated(parsed.firstText) ||
        !reader.ReadZeroTerminated(parsed.secondText) || !reader.Read(parsed.fourthNumber) ||
        !reader.Read(parsed.headerSize) || !reader.Read(levelsNeeded) || !reader.Read(levelCount))
        return WebStreamHeaderResult::kNeedsMoreData;
    parsed.levelsNeeded = static_cast<int32_t>(levelsNeeded);
    const int32_t signedLevelCount = static_cast<int32_t>(levelCount);
    if (parsed.levelsNeeded < 0 || parsed.levelsNeeded > signedLevelCount)
        return WebStreamHeaderResult::kInvalid;
    // The level entries belong to the header, so they end before the LZMA
    // stream starts: this bounds the count before anything is allocated.
    const int64_t entriesStart = cursor - data;
    if (entriesStart + int64_t(signedLevelCount) * kLevelEntrySize > int64_t(parsed.headerSize))
        return WebStreamHeaderResult::kInvalid;
    if (!reader.Fits(signedLevelCount, kLevelEntrySize))
        return WebStreamHeaderResult::kNeedsMoreData;

    parsed.levels.reserve(static_cast<size_t>(signedLevelCount));
    for (int32_t n = 0; n < signedLevelCount; ++n)
    {
        uint32_t storedNumber = 0;
        uint32_t byteCount = 0;
        reader.Read(storedNumber);
        reader.Read(byteCount);
        WebStreamLevel level{static_cast<int32_t>(storedNumber), static_cast<int32_t>(byteCount)};
        if (level.storedNumber < 0 || level.byteCount < 0)
            return WebStreamHeaderResult::kInvalid;
        parsed.levels.push_back(level);
    }
    parsed.complete = true;
    header = std::move(parsed);
    return WebStreamHeaderResult::kComplete;
}

void WebStreamReader::Fail(const char* message)
{
    m_Error = message;
    ErrorString(message);
}

void WebStreamReader::FeedData(const uint8_t* data, int64_t size, bool final)
{
    if (data == nullptr || size < 1 || HasFailed())
        return;
    if (!m_Header.complete)
    {
        const WebStreamHeaderResult result = ParseHeader(m_Header, data, size);
        if (result == WebStreamHeaderResult::kInvalid)
        {
            Fail(kInvalidWebArchiveMessage);
            return;
        }
        if (result == WebStreamHeaderResult::kNeedsMoreData)
            return;
    }

    // An archive without levels has nothing to wait for. Otherwise the
    // stream is decoded to its end even after the last level is complete, so
    // data that runs on past the declared size is refused however it arrives.
    const int32_t levelCount = static_cast<int32_t>(m_Header.levels.size());
    if (levelCount == 0)
        return;

    // Signed 64-bit: a header size past what has arrived leaves nothing yet.
    const uint8_t* stream = data + std::min<int64_t>(m_Header.headerSize, size);
    const int64_t streamLength = size - int64_t(m_Header.headerSize);
    if (m_Decompressor == nullptr)
    {
        auto decompressor = std::make_unique<WebStreamDecompressor>();
        switch (decompressor->Init(stream, streamLength, m_MaximumSize))
        {
        case WebStreamDecompressor::InitResult::kNeedsMoreData:
            return;
        case WebStreamDecompressor::InitResult::kInvalid:
            Fail(kInvalidWebArchiveMessage);
            return;
        case WebStreamDecompressor::InitResult::kOutOfMemory:
            Fail("Failed to decompress web stream because of insufficent memory.");
            return;
        case WebStreamDecompressor::InitResult::kReady:
            break;
        }
        // A level that needs more bytes than the archive holds could never
        // load.
        for (const WebStreamLevel& level : m_Header.levels)
        {
            if (level.byteCount > decompressor->GetUncompressedSize())
            {
                Fail(kInvalidWebArchiveMessage);
                return;
            }
        }
        m_Decompressor = std::move(decompressor);
    }

    // A decoder error is reported, and the levels already decoded still
    // count.
    if (!m_Decompressor->Decompress(stream, streamLength, final))
        Fail(kInvalidWebArchiveMessage);
    while (m_LevelsComplete < levelCount)
    {
        const WebStreamLevel& level = m_Header.levels[static_cast<size_t>(m_LevelsComplete)];
        if (m_Decompressor->GetOutputPosition() < level.byteCount || !m_Decompressor->ParseFileTable())
            return;
        ++m_LevelsComplete;
    }
}

bool WebStreamReader::IsComplete() const
{
    return !m_Header.levels.empty() && m_LevelsComplete == static_cast<int32_t>(m_Header.levels.size());
}

void WebStreamReader::Retain()
{
    Mutex::AutoLock lock(m_Lock);
    ++m_ReferenceCount;
}

void WebStreamReader::Release()
{
    int32_t count = 0;
    {
        Mutex::AutoLock lock(m_Lock);
        count = --m_ReferenceCount;
    }
    if (count < 1)
        delete this;
}

WebStreamHandle::WebStreamHandle(WebStreamReader* reader)
    : m_Reader(reader)
{
    if (m_Reader != nullptr)
        m_Reader->Retain();
}

WebStreamHandle::WebStreamHandle(const WebStreamHandle& other)
    : WebStreamHandle(other.m_Reader)
{
}

WebStreamHandle& WebStreamHandle::operator=(const WebStreamHandle& other)
{
    if (other.m_Reader != nullptr)
        other.m_Reader->Retain();
    Reset();
    m_Reader = other.m_Reader;
    return *this;
}

WebStreamHandle::~WebStreamHandle()
{
    Reset();
}

void WebStreamHandle::Reset()
{
    if (m_Reader != nullptr)
        m_Reader->Release();
    m_Reader = nullptr;
}
