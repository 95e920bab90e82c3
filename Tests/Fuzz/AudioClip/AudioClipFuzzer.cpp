// The first byte picks what the rest is. Even: an Ogg Vorbis file, queried,
// decoded whole under a small bound and decoded as a stream with a seek to
// where the second byte says. Odd: a stored clip (its stream bytes, reversed
// when bit 1 is set), read, checked and, when it holds Ogg Vorbis, taken as a
// downloaded file. The data lives in a buffer of exactly its size, so any
// read past it is caught; no audio library is loaded, so nothing plays.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Streaming/OggVorbisDecoding.h"
#include "Runtime/Audio/Streaming/VorbisMemoryStream.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Enough for seconds of sound; a larger claim is refused before anything is
// reserved, which keeps each run's memory small.
constexpr size_t kMaxDecodedBytes = size_t(8) << 20;
constexpr int kMaxStreamReads = 512;

void DiscardConsole(const char* /*text*/, size_t /*length*/)
{
}

void FuzzOggVorbis(const uint8_t* data, size_t size, uint8_t seekByte)
{
    OggVorbisInfo info;
    const bool known = GetOggVorbisInfo(data, size, info);
    DecodedVorbis decoded;
    if (DecodeOggVorbis(data, size, decoded, kMaxDecodedBytes))
    {
        if (!known || decoded.pcm.size() > kMaxDecodedBytes || decoded.frequency != info.frequency)
            __builtin_trap();
    }
    VorbisMemoryStream stream;
    if (!stream.Open(data, size))
        return;
    stream.Seek(stream.GetTotalTime() * seekByte / 255.0);
    char block[4096];
    for (int read = 0; read < kMaxStreamReads; ++read)
    {
        const long result = stream.Read(block, sizeof(block));
        if (result > long(sizeof(block)))
            __builtin_trap();
        if (result <= 0)
            break;
    }
    stream.GetTime();
}

void FuzzStoredClip(const uint8_t* data, size_t size, bool swapped)
{
    std::unique_ptr<AudioClip> clip(
        static_cast<AudioClip*>(CreateObjectOfClass(AudioClip::kClassID, 0, kCreateObjectUnregistered)));
    MemoryBlockCache cache(data, int(size));
    if (swapped)
    {
        SwappedStreamReadTransfer transfer(kTransferNoOptions);
        transfer.GetStream().BeginRead(cache, 0, int(size));
        clip->ReadFromSwappedStream(transfer);
        transfer.GetStream().End();
    }
    else
    {
        StreamReadTransfer transfer(kTransferNoOptions);
        transfer.GetStream().BeginRead(cache, 0, int(size));
        clip->ReadFromStream(transfer);
        transfer.GetStream().End();
    }
    clip->CheckConsistency();
    if (clip->GetFormat() < AudioClip::kFormatNone || clip->GetFormat() > AudioClip::kFormatOggVorbis)
        __builtin_trap();
    clip->GetStreamMode();
    clip->GetALFormat();
    if (clip->GetFormat() == AudioClip::kFormatOggVorbis)
    {
        const std::vector<uint8_t> file = clip->GetAudioData();
        DecodedVorbis decoded;
        DecodeOggVorbis(file.data(), file.size(), decoded, kMaxDecodedBytes);
        clip->InitFromOggVorbis(file.data(), file.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    RegisterEngineClasses();
    InitializeEngineClasses();
    SetConsoleWriter(DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const std::vector<uint8_t> rest(data + 2, data + size);
    if ((mode & 1) == 0)
        FuzzOggVorbis(rest.data(), rest.size(), data[1]);
    else
        FuzzStoredClip(rest.data(), rest.size(), (mode & 2) != 0);
    return 0;
}
